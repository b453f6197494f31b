// The MIDI export's file made of what the private hub played: notes closed per slot and
// pitch, drum hits of one step each, and automation as controllers and pitch bend.
#include "midi/ExportRecording.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "midi/ExportControllers.h"
#include "midi/GmDrum.h"

namespace tv8::midi {

namespace {

// Ticks per quarter note: the file's division, the scale of every tick below, and the divisor for
// the bar count.
constexpr int kPpq = 480;

// Whether the time gives a tick an int64 holds; llround is defined only then.
bool tickable(double t, double t0, double bpm)
{
    // For example, 0.5 s after the first step at 120 BPM gives 0.5 × 120 / 60 × 480 = 480 ticks,
    // one quarter note.
    const double x = (t - t0) * bpm / 60 * kPpq;
    return std::isfinite(x) && std::fabs(x) < 9e18;
}

// Only the bytes a-z change, so bytes of 0x80 and above, including multibyte UTF-8, pass through
// unchanged.
std::string upperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// lround of a velocity limited to 1..127; a value that is not a number plays softest.
int velocityOf(double v)
{
    if (!std::isfinite(v))
        return 1;
    // For example, 0.4 is clamped to 1 and 126.6 rounds to 127.
    return static_cast<int>(std::lround(std::clamp(v, 1.0, 127.0)));
}

// Per-slot state built in one pass over the sorted events. `open` keeps note-ons still held, and
// is emptied by the end of the pass. The slot index is also the MIDI channel, 0-3.
struct SlotTrack {
    Track track;
    std::map<int, std::deque<std::pair<std::int64_t, int>>> open; // note -> (start, velocity)
    struct Auto {
        std::int64_t tick;
        std::string id;
        double value;
    };
    std::vector<Auto> automation;
    std::vector<std::string> knobs;              // in order of first appearance
    std::map<std::string, double> loopStart;     // a knob's value at the song's end
};

} // namespace

std::int64_t exportTick(double t, double t0, double bpm)
{
    // For example, 2 s after t0 at 90 BPM gives 2 × 90 / 60 × 480 = 1440 ticks.
    return std::llround((t - t0) * bpm / 60 * kPpq);
}

bool exportFile(const Recording& rec, const std::map<std::string, tv8::model::AutoParam>& params,
                const std::vector<std::string>& paramOrder, File& out, MidiExportInfo& info)
{
    // Resetting first means a failed export reports no counts left over from an earlier one.
    info = MidiExportInfo{};
    if (rec.stepStarts.empty()) {
        info.error = "nothing played";
        return false;
    }
    const double t0 = rec.stepStarts.front().time;
    const double end = rec.end >= 0 ? rec.end : rec.stopTime;
    const double bpm = rec.bpm;
    if (!tickable(end, t0, bpm)) {
        info.error = "nothing played";
        return false;
    }
    const auto tick = [t0, bpm](double t) { return exportTick(t, t0, bpm); };
    // L is the pass length in ticks. Note-ons, drum hits and automation at or after L are dropped,
    // and note ends are cut to L.
    const std::int64_t L = tick(end);

    // A time with no tick has no place in the file (and llround of it no defined value).
    std::vector<PlayedEvent> events;
    for (const PlayedEvent& e : rec.events)
        if (tickable(e.time, t0, bpm))
            events.push_back(e);
    // A stable sort keeps the reported order among events of equal time, so a note-off and a
    // note-on at the same tick are handled in the order they were played.
    std::stable_sort(events.begin(), events.end(),
                     [](const PlayedEvent& a, const PlayedEvent& b) { return a.time < b.time; });
    // For example, a division of 6 gives 6 × 480 / 24 = 120 ticks per drum hit, a sixteenth note.
    // A zero division still gets 10 ticks.
    const double div = std::isfinite(rec.clockDiv) ? std::clamp(rec.clockDiv, 0.0, 1e6) : 6;
    const std::int64_t drumLength = std::max<std::int64_t>(10, std::llround(div * kPpq / 24));

    std::array<SlotTrack, 4> tracks;
    Track drumTrack;
    drumTrack.name = "DRUMS";
    // Ends the oldest held note of that pitch, clamping its end to L and keeping it at least one
    // tick long. For example, start 100 and end 100 give length 1. Closing an unheld pitch does
    // nothing.
    const auto close = [L](SlotTrack& st, int channel, int note, std::int64_t e) {
        auto it = st.open.find(note);
        if (it == st.open.end() || it->second.empty())
            return;
        const auto [s, v] = it->second.front();
        it->second.pop_front();
        if (it->second.empty())
            st.open.erase(it);
        st.track.notes.push_back({s, std::max(s + 1, std::min(L, e)) - s, channel, note, v});
    };

    for (const PlayedEvent& e : events) {
        const std::int64_t t = tick(e.time);
        if (e.kind == PlayedEvent::DrumHit) {
            // Hits outside the pass or on an unknown voice are skipped. Channel 9 is the General
            // MIDI percussion channel. The hit is cut so it ends by L, and its value is scaled by
            // 127 before the velocity clamp.
            if (t >= 0 && t < L && e.slot >= 0 && e.slot < model::kDrumLaneCount)
                drumTrack.notes.push_back({t, std::min(L - t, drumLength), 9,
                                           kGmDrum[static_cast<std::size_t>(e.slot)],
                                           velocityOf(e.value * 127)});
            continue;
        }
        if (e.slot < 0 || e.slot > 3)
            continue;
        SlotTrack& st = tracks[static_cast<std::size_t>(e.slot)];
        if (e.kind == PlayedEvent::AllNotesOff) {
            while (!st.open.empty())
                close(st, e.slot, st.open.begin()->first, t);
        } else if (e.kind == PlayedEvent::NoteOff) {
            close(st, e.slot, std::clamp(e.note, 0, 127), t);
        } else if (e.kind == PlayedEvent::NoteOn) {
            if (t < 0 || t >= L)
                continue;
            const int note = std::clamp(e.note, 0, 127);
            // Retriggering a held pitch ends the earlier note at t, so a pitch never has more than
            // one open note.
            if (st.open.count(note))
                close(st, e.slot, note, t);
            st.open[note].push_back({t, velocityOf(e.value)});
        } else if (e.kind == PlayedEvent::AutomationValue) {
            if (!std::isfinite(e.value))
                continue;
            // The first value seen exactly at L is kept per knob, even though it is not written at
            // that tick.
            if (t == L && !st.loopStart.count(e.text))
                st.loopStart[e.text] = e.value;
            if (t < 0 || t >= L)
                continue;
            st.automation.push_back({t, e.text, e.value});
            if (std::find(st.knobs.begin(), st.knobs.end(), e.text) == st.knobs.end())
                st.knobs.push_back(e.text);
        }
    }

    for (int s = 0; s < 4; ++s) {
        SlotTrack& st = tracks[static_cast<std::size_t>(s)];
        // Notes still held at the end of the pass are closed at L.
        while (!st.open.empty())
            close(st, s, st.open.begin()->first, L);
        const std::string& role = rec.roles[static_cast<std::size_t>(s)];
        st.track.name = "SLOT " + std::to_string(s + 1) + (role.empty() ? "" : " " + upperAscii(role));
        if (st.knobs.empty())
            continue;

        const CcPlan plan = planControllers(s + 1, st.knobs, params, paramOrder);
        info.lines.insert(info.lines.end(), plan.lines.begin(), plan.lines.end());
        // A knob with no value at tick 0 but one at L gets that value at tick 0, so the exported
        // pass starts where the loop left it.
        for (const std::string& id : st.knobs) {
            const auto ls = st.loopStart.find(id);
            const bool atZero = std::any_of(st.automation.begin(), st.automation.end(),
                                            [&id](const SlotTrack::Auto& a) { return a.tick == 0 && a.id == id; });
            if (ls != st.loopStart.end() && !atZero)
                st.automation.push_back({0, id, ls->second});
        }
        std::stable_sort(st.automation.begin(), st.automation.end(),
                         [](const SlotTrack::Auto& a, const SlotTrack::Auto& b) { return a.tick < b.tick; });
        std::map<std::string, int> last;
        for (const SlotTrack::Auto& a : st.automation) {
            const int number = plan.number.at(a.id);
            if (number == kNoCc)
                continue;
            const double v = std::clamp(a.value, 0.0, 1.0);
            // For example, v = 0.5 gives bend 8192, the centre, or CC 64 (lround of 63.5); v = 1
            // gives 16384, capped to 16383.
            const int value = number == kPitchBendCc
                ? static_cast<int>(std::min<long>(std::lround(v * 16384), 16383))
                : static_cast<int>(std::lround(v * 127));
            const auto seen = last.find(a.id);
            // Only changes of the value written per knob become events, so repeated values are
            // dropped.
            if (seen != last.end() && seen->second == value)
                continue;
            last[a.id] = value;
            if (number == kPitchBendCc)
                st.track.bends.push_back({a.tick, s, value});
            else
                st.track.ccs.push_back({a.tick, s, number, value});
            ++info.ccEvents;
        }
    }

    File& file = out;
    file = File{};
    file.division = kPpq;
    // One tempo at tick 0 and 4/4 time. Format 1 makes write add a conductor track ahead of the
    // five tracks.
    file.tempos = {{0, bpm}};
    file.timeSigNum = 4;
    file.timeSigDen = 4;
    file.format = 1;
    // Orders notes by start, then by pitch for notes that start together.
    const auto byStart = [](const Note& a, const Note& b) {
        return a.start < b.start || (a.start == b.start && a.pitch < b.pitch);
    };
    for (int s = 0; s < 4; ++s) {
        Track& t = tracks[static_cast<std::size_t>(s)].track;
        std::stable_sort(t.notes.begin(), t.notes.end(), byStart);
        info.notes[static_cast<std::size_t>(s)] = static_cast<int>(t.notes.size());
        file.tracks.push_back(std::move(t));
    }
    std::stable_sort(drumTrack.notes.begin(), drumTrack.notes.end(), byStart);
    info.drumHits = static_cast<int>(drumTrack.notes.size());
    file.tracks.push_back(std::move(drumTrack));
    info.seconds = end - t0;
    // Assumes four quarter notes per bar: for example, L = 7680 gives 7680 / 480 / 4 = 4 bars.
    info.bars = static_cast<double>(L) / kPpq * 0.25;
    return true;
}

} // namespace tv8::midi
