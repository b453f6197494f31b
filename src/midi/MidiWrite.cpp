// Writing a File as format 0 (one track, when asked) or format 1 with a conductor track.
#include "midi/MidiFile.h"
#include "midi/MidiWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv8::midi {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// A negative delta would be written as a five-byte quantity, which readers take as the end
// of the track, losing the rest of it.
std::int64_t notBelowZero(std::int64_t tick)
{
    return tick < 0 ? 0 : tick;
}

std::int64_t addSaturating(std::int64_t a, std::int64_t b)
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kInt64Max : std::numeric_limits<std::int64_t>::min();
    return sum;
}

int clampInt(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

char byte(int v)
{
    return static_cast<char>(v & 0xFF);
}

void appendBigEndian(std::string& out, std::uint32_t v, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// Three bytes hold the microseconds: a tempo below about 3.58 BPM would overflow them, and a
// tempo that is not a positive number has no meaning, so it stands as 120 BPM.
std::uint32_t microsPerQuarter(double bpm)
{
    if (!std::isfinite(bpm) || !(bpm > 0))
        return 500000;
    const double micros = std::round(60000000.0 / bpm);
    if (!(micros < 0xFFFFFF))
        return 0xFFFFFF;
    return micros < 1 ? 1 : static_cast<std::uint32_t>(micros);
}

int powerOfTwo(int denominator)
{
    int power = 0;
    for (int d = denominator; d >= 2; d /= 2)
        ++power;
    return power;
}

Ev channelEvent(std::int64_t tick, int order, int status, int d1, int d2)
{
    return Ev{notBelowZero(tick), order, {byte(status), byte(d1), byte(d2)}};
}

std::vector<Ev> conductorEvents(const File& file, bool named)
{
    std::vector<Ev> evs;
    if (named)
        evs.push_back(meta(0, 0x03, "Tavrin 8"));
    evs.push_back(meta(0, 0x58,
        {byte(file.timeSigNum), byte(powerOfTwo(file.timeSigDen)), byte(24), byte(8)}));
    auto tempo = [&](std::int64_t tick, double bpm) {
        std::string data;
        appendBigEndian(data, microsPerQuarter(bpm), 3);
        evs.push_back(meta(notBelowZero(tick), 0x51, data));
    };
    if (file.tempos.empty())
        tempo(0, 120);
    for (const Tempo& t : file.tempos)
        tempo(t.tick, t.bpm);
    return evs;
}

void appendTrackEvents(std::vector<Ev>& evs, const Track& track)
{
    evs.push_back(meta(0, 0x03, track.name));
    for (const Note& n : track.notes) {
        const int ch = n.channel & 0x0F;
        const std::int64_t on = notBelowZero(n.start);
        std::int64_t off = addSaturating(n.start, std::max<std::int64_t>(n.length, 1));
        // A note that ends before 0 keeps one tick at 0 rather than an off before its on.
        if (off <= on)
            off = on + 1;
        evs.push_back(channelEvent(on, 2, 0x90 | ch, n.pitch & 0x7F, clampInt(n.velocity, 1, 127)));
        evs.push_back(channelEvent(off, 1, 0x80 | ch, n.pitch & 0x7F, 64));
    }
    for (const Cc& c : track.ccs)
        evs.push_back(channelEvent(c.tick, 1, 0xB0 | (c.channel & 0x0F), c.controller & 0x7F,
            clampInt(c.value, 0, 127)));
    for (const Bend& b : track.bends) {
        const int v = clampInt(b.value, 0, 16383);
        evs.push_back(channelEvent(b.tick, 1, 0xE0 | (b.channel & 0x0F), v & 0x7F, v >> 7));
    }
}

} // namespace

void appendVlq(std::string& out, std::uint32_t value)
{
    char groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out += static_cast<char>(groups[--n] | 0x80);
    out += groups[0];
}

Ev meta(std::int64_t tick, int type, const std::string& data)
{
    Ev ev{tick, 0, {}};
    ev.bytes.reserve(data.size() + 6);
    ev.bytes += '\xFF';
    ev.bytes += byte(type);
    appendVlq(ev.bytes, static_cast<std::uint32_t>(data.size()));
    ev.bytes += data;
    return ev;
}

std::string chunk(const std::vector<Ev>& events, std::int64_t endTick)
{
    // Sorting small keys with the list position as the last key is the stable sort by tick and
    // order, without moving the events themselves.
    struct Key {
        std::int64_t tick;
        int order;
        std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        keys.push_back({events[i].tick, events[i].order, static_cast<std::uint32_t>(i)});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    });

    std::string out("MTrk\0\0\0\0", 8); // the length is filled in at the end
    out.reserve(8 + events.size() * 6 + 4);
    std::int64_t last = 0;
    for (const Key& k : keys) {
        const Ev& e = events[k.index];
        appendVlq(out, static_cast<std::uint32_t>(e.tick - last));
        out += e.bytes;
        last = e.tick;
    }
    appendVlq(out, static_cast<std::uint32_t>(std::max<std::int64_t>(0, endTick - last)));
    out += "\xFF\x2F";
    out += '\0';

    std::string length;
    appendBigEndian(length, static_cast<std::uint32_t>(out.size() - 8), 4);
    out.replace(4, 4, length);
    return out;
}

std::string write(const File& file)
{
    std::int64_t songEnd = 0;
    for (const Track& t : file.tracks)
        for (const Note& n : t.notes)
            songEnd = std::max(songEnd, addSaturating(n.start, n.length));

    const bool format1 = file.format != 0 || file.tracks.size() != 1;
    const std::vector<Ev> conductor = conductorEvents(file, format1);

    std::string out = "MThd";
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, format1 ? 1 : 0, 2);
    appendBigEndian(out, static_cast<std::uint32_t>(format1 ? file.tracks.size() + 1 : 1), 2);
    appendBigEndian(out, static_cast<std::uint32_t>(file.division), 2);

    if (format1)
        out += chunk(conductor, songEnd);
    for (const Track& t : file.tracks) {
        std::vector<Ev> evs;
        if (!format1)
            evs = conductor;
        evs.reserve(evs.size() + 1 + 2 * t.notes.size() + t.ccs.size() + t.bends.size());
        appendTrackEvents(evs, t);
        out += chunk(evs, songEnd);
    }
    return out;
}

} // namespace tv8::midi
