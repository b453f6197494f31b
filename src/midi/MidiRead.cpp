// Reading Standard MIDI Files, formats 0-2, bare or inside a RIFF "RMID" file. Damaged track
// data ends its track where the damage begins; only the header and an absence of tracks fail.
#include "midi/MidiFile.h"

#include <algorithm>
#include <cstddef>

namespace tv8::midi {

namespace {

const char* const kNotMidi = "not a MIDI file";

std::uint32_t bigEndian(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// A key is channel * 128 + first data byte, which may have its top bit set in damaged data
// (and may then share a key with a note of the next channel).
constexpr int kKeys = 16 * 128 + 256;

struct Pending {
    std::int64_t tick;
    int channel;
    int pitch;
    int velocity;
};

// Note-ons waiting for their note-off, oldest first from `head`.
struct Queue {
    std::vector<Pending> items;
    std::size_t head = 0;
};

// The queues of every key, kept across the tracks of one read so that a file of many short
// tracks costs no more than one of few long ones; a track leaves them empty.
struct NoteQueues {
    std::vector<Queue> byKey = std::vector<Queue>(kKeys);
    std::vector<int> used; // keys queued under in this track, perhaps more than once
};

// Reads one track chunk's events from [pos, end) of the data.
class TrackReader {
public:
    TrackReader(const std::string& data, std::size_t pos, std::size_t end, File& file,
        bool& timeSigSeen, NoteQueues& queues)
        : s(data), pos(pos), end(end), file(file), timeSigSeen(timeSigSeen), queues(queues)
    {
    }

    Track run()
    {
        Track track;
        while (event(track)) {
        }
        closePending(track);
        std::stable_sort(track.notes.begin(), track.notes.end(), [](const Note& a, const Note& b) {
            return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
        });
        return track;
    }

private:
    // A variable-length quantity of at most four bytes. False when it is cut by the chunk's
    // end or still continues in its fourth byte; `value` then holds the bits read.
    bool vlq(std::uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= end)
                return false;
            const auto b = static_cast<unsigned char>(s[pos++]);
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    // One event; false when the track ends.
    bool event(Track& track)
    {
        if (pos >= end)
            return false;
        std::uint32_t delta;
        const bool whole = vlq(delta);
        tick += delta;
        if (!whole || pos >= end)
            return false;

        int status = static_cast<unsigned char>(s[pos]);
        if (status & 0x80)
            ++pos;
        else if (running != 0)
            status = running;
        else
            return false;

        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length;
            if (!vlq(length))
                return false;
            pos += std::min<std::size_t>(length, end - pos);
            return true;
        }
        if (status == 0xFF)
            return metaEvent(track);
        return channelMessage(track, status);
    }

    bool metaEvent(Track& track)
    {
        if (pos >= end)
            return false;
        const int type = static_cast<unsigned char>(s[pos++]);
        std::uint32_t length;
        if (!vlq(length) || length > end - pos)
            return false;
        const std::size_t at = pos;
        pos += length;
        switch (type) {
        case 0x03:
            if (track.name.empty())
                track.name = s.substr(at, length);
            break;
        case 0x2F:
            return false;
        case 0x51:
            if (length == 3) {
                const std::uint32_t micros = bigEndian(s, at, 3);
                if (micros != 0)
                    file.tempos.push_back({tick, 60000000.0 / micros});
            }
            break;
        case 0x58:
            if (length >= 2 && !timeSigSeen) {
                timeSigSeen = true;
                file.timeSigNum = static_cast<unsigned char>(s[at]);
                file.timeSigDen = 1 << std::min(static_cast<int>(static_cast<unsigned char>(s[at + 1])), 6);
            }
            break;
        default:
            break;
        }
        return true;
    }

    bool channelMessage(Track& track, int status)
    {
        const std::size_t size = (status & 0xE0) == 0xC0 ? 1 : 2;
        if (end - pos < size)
            return false;
        const int d1 = static_cast<unsigned char>(s[pos]);
        const int d2 = size == 2 ? static_cast<unsigned char>(s[pos + 1]) : 0;
        pos += size;
        running = status;

        const int n = status & 0x0F;
        switch (status & 0xF0) {
        case 0xB0:
            track.ccs.push_back({tick, n, d1, d2});
            break;
        case 0xE0:
            track.bends.push_back({tick, n, d2 * 128 + d1});
            break;
        case 0x90:
            if (d2 > 0) {
                Queue& q = queues.byKey[static_cast<std::size_t>(n * 128 + d1)];
                if (q.items.empty())
                    queues.used.push_back(n * 128 + d1);
                q.items.push_back({tick, n, d1, d2});
                break;
            }
            [[fallthrough]];
        case 0x80: {
            Queue& q = queues.byKey[static_cast<std::size_t>(n * 128 + d1)];
            if (q.head < q.items.size()) {
                const Pending p = q.items[q.head++];
                if (q.head == q.items.size()) {
                    q.items.clear();
                    q.head = 0;
                }
                track.notes.push_back({p.tick, std::max<std::int64_t>(tick - p.tick, 1), n, d1, p.velocity});
            }
            break;
        }
        default:
            break;
        }
        return true;
    }

    // Note-ons never ended last to the track's last tick, in ascending key order.
    void closePending(Track& track)
    {
        std::sort(queues.used.begin(), queues.used.end());
        queues.used.erase(std::unique(queues.used.begin(), queues.used.end()), queues.used.end());
        for (int key : queues.used) {
            Queue& q = queues.byKey[static_cast<std::size_t>(key)];
            for (std::size_t i = q.head; i < q.items.size(); ++i) {
                const Pending& p = q.items[i];
                track.notes.push_back({p.tick, std::max<std::int64_t>(tick - p.tick, 1), p.channel,
                    p.pitch, p.velocity});
            }
            q.items.clear();
            q.head = 0;
        }
        queues.used.clear();
    }

    const std::string& s;
    std::size_t pos;
    const std::size_t end;
    File& file;
    bool& timeSigSeen;
    std::int64_t tick = 0;
    int running = 0;
    NoteQueues& queues;
};

} // namespace

bool read(const std::string& bytes, File& out, std::string& error)
{
    out = File{};
    const std::size_t size = bytes.size();
    if (size < 14) {
        error = kNotMidi;
        return false;
    }
    std::size_t header = 0;
    if (size >= 20 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "RMID") == 0) {
        header = bytes.find("MThd");
        if (header == std::string::npos) {
            error = kNotMidi;
            return false;
        }
    }
    if (size - header < 14 || bytes.compare(header, 4, "MThd") != 0) {
        error = kNotMidi;
        return false;
    }

    const std::uint32_t headerLength = bigEndian(bytes, header + 4, 4);
    const std::uint32_t format = bigEndian(bytes, header + 8, 2);
    const std::uint32_t trackCount = bigEndian(bytes, header + 10, 2);
    const std::uint32_t division = bigEndian(bytes, header + 12, 2);
    out.format = static_cast<int>(format);
    if (division & 0x8000) {
        error = "SMPTE time (not bars and beats) is not supported";
        return false;
    }
    if (format >= 3) {
        error = "unknown MIDI file format " + std::to_string(format);
        return false;
    }
    out.division = division == 0 ? 480 : static_cast<int>(division);

    bool timeSigSeen = false;
    NoteQueues queues;
    std::size_t pos = header + 8 + headerLength;
    std::uint32_t tracksRead = 0;
    while (tracksRead < trackCount && pos < size && size - pos >= 8) {
        const std::uint64_t length = bigEndian(bytes, pos + 4, 4);
        const std::size_t body = pos + 8;
        if (bytes.compare(pos, 4, "MTrk") == 0) {
            const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(body + length, size));
            out.tracks.push_back(TrackReader(bytes, body, end, out, timeSigSeen, queues).run());
            ++tracksRead;
        }
        pos = static_cast<std::size_t>(body + length);
    }

    std::stable_sort(out.tempos.begin(), out.tempos.end(),
        [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    if (out.tracks.empty()) {
        error = "the MIDI file has no tracks";
        return false;
    }
    return true;
}

} // namespace tv8::midi
