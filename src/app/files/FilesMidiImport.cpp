// MIDI import: a Standard MIDI File's melodic parts become note lists in the ORIGINAL
// patterns of the four slots, its drum parts the drum lanes, cut into 16-step patterns at
// the hub's clock division; what the work cannot hold is counted in short lines.
// Every function here runs with the hub's lock held.
#include "app/files/Files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Tavrin.h"
#include "app/input/Input.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "midi/GmDrum.h"
#include "midi/MidiFile.h"
#include "model/Energy.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// 16 patterns of 16 steps.
constexpr double kSteps = 256;

// One track's notes on one channel.
struct Part {
    std::string name;
    std::vector<midi::Note> notes;
    bool drum = false;
    int slot = -1;
};

// Rounds to three decimals with halves away from zero, so positions and lengths come out as short
// decimals; for example 0.0625 becomes 62.5, rounds to 63 and gives 0.063.
double r3(double x)
{
    return seq::energy::roundHalfAway(x * 1000) / 1000;
}

// Only the bytes A to Z change, so any other byte, including those of UTF-8 names, passes through
// unchanged.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Track by track in file order, channel by channel within a track.
std::vector<Part> makeParts(const midi::File& file)
{
    std::vector<Part> parts;
    for (const midi::Track& track : file.tracks) {
        // The map keeps channels in ascending order, which gives the channel order of parts within
        // a track.
        std::map<int, std::vector<midi::Note>> byChannel;
        for (const midi::Note& n : track.notes)
            byChannel[n.channel].push_back(n);
        const std::string lower = lowerAscii(track.name);
        // The name test covers the whole track, so a track named "Percussion" makes every one of
        // its channels a drum part, whatever the channel.
        const bool named = lower.find("drum") != std::string::npos
            || lower.find("perc") != std::string::npos;
        for (auto& [channel, notes] : byChannel) {
            Part p;
            // Channels are zero-based here, so an unnamed track's channel 0 is named "channel 1".
            p.name = track.name.empty() ? "channel " + std::to_string(channel + 1) : track.name;
            p.notes = std::move(notes);
            // Channel 9 is the General MIDI drum channel, shown to users as channel 10.
            p.drum = channel == 9 || named;
            parts.push_back(std::move(p));
        }
    }
    return parts;
}

// Tracks named as the export names them ("SLOT 3 LEAD") return to their slots first; the
// other melodic parts take the lowest free slot, and those left over are reported.
void giveSlots(std::vector<Part>& parts, std::vector<std::string>& lines)
{
    std::array<bool, 4> taken{};
    for (Part& p : parts) {
        if (p.drum)
            continue;
        const std::string up = upperAscii(p.name);
        // Only the single character after "SLOT " is read, so "SLOT 12 BASS" claims slot 1.
        if (up.size() < 6 || up.compare(0, 5, "SLOT ") != 0)
            continue;
        const int n = up[5] - '0';
        // A second part naming a slot that is already taken is not placed here; it falls to the
        // second pass like any unnamed part.
        if (n >= 1 && n <= 4 && !taken[static_cast<std::size_t>(n - 1)]) {
            p.slot = n - 1;
            taken[static_cast<std::size_t>(n - 1)] = true;
        }
    }
    for (Part& p : parts) {
        if (p.drum || p.slot >= 0)
            continue;
        // The loop stops at the first free slot, so parts fill slots 0 to 3 in the order of the
        // parts list.
        for (int s = 0; s < 4 && p.slot < 0; ++s) {
            if (!taken[static_cast<std::size_t>(s)]) {
                p.slot = s;
                taken[static_cast<std::size_t>(s)] = true;
            }
        }
        // A melodic part is reported here only once all four slots are taken.
        if (p.slot < 0)
            lines.push_back("\"" + p.name + "\" left out (Tavrin has 4 slots)");
    }
}

// Empty note lists played as notes, in the part's own pitch, forward over 16 steps, with
// no lens or variation state left from before.
void prepareForNotes(model::Pattern& p)
{
    p.part.notes.clear();
    p.part.usesNotes = true;
    p.part.scale = 0;
    p.part.noteOffset = 0;
    p.start = 1;
    p.length = 16;
    p.loop = 0;
    p.direction = 3;
    p.xf.reset();
    p.chaos.reset();
    p.divView.reset();
}

} // namespace

Files::MidiImportInfo Files::midiImport(const std::string& bytes)
{
    MidiImportInfo info;
    midi::File file;
    // The reader writes its own error text into info, and ok stays false.
    if (!midi::read(bytes, file, info.error))
        return info;
    std::vector<Part> parts = makeParts(file);
    if (parts.empty()) {
        info.error = "the MIDI file has no notes";
        return info;
    }

    giveSlots(parts, info.lines);
    // Ticks per step: for example, with a division of 480 ticks per quarter and a clock division
    // of 6, 480 * 6 / 24 gives 120 ticks, so four steps make a quarter.
    const double tps = file.division * hub.tempo().clockDiv() / 24;

    // The sequencer is stopped and recording disarmed before the clear, so nothing advances or
    // records while the patterns are rewritten.
    if (hub.transport().seqRunning())
        hub.stopSequencer();
    if (hub.input().recArmed())
        hub.input().setRecArmed(false);
    ClearWhat what;
    what.original = what.captured = what.build = what.drumPatterns = what.allSlots = true;
    clearSome(what);

    int highest = 0; // 1-based pattern number
    // Counts notes of both melodic and drum parts that fall before step 0 or at step 256 or later.
    long long after = 0;
    for (int s = 0; s < 4; ++s) {
        // Only the first part found for a slot is used; giveSlots gives each slot to at most one
        // part.
        const auto it = std::find_if(parts.begin(), parts.end(),
                                     [s](const Part& p) { return !p.drum && p.slot == s; });
        if (it == parts.end())
            continue;
        model::PatternRow& song = hub.slots[static_cast<std::size_t>(s)].song;
        // Every pattern of the slot is reset, including those that get no notes, so no earlier
        // notes remain.
        for (auto& p : song)
            prepareForNotes(*p);
        for (const midi::Note& n : it->notes) {
            // For example, a note at tick 4500 with 120 ticks per step lands at step 37.5.
            const double p = r3(static_cast<double>(n.start) / tps);
            // Compared on the double, so that ticks no int could hold are simply late.
            if (!(p < kSteps) || p < 0) {
                ++after;
                continue;
            }
            // Step 37.5 gives pattern index 2 (the third pattern) and a start of 5.5 within it.
            const int k = static_cast<int>(std::floor(p / 16));
            // Notes in patterns the slot's song does not have are dropped without being counted.
            if (static_cast<std::size_t>(k) >= song.size())
                continue;
            const double start = r3(p - 16 * k);
            auto note = std::make_shared<model::Note>();
            note->s = start;
            // The length is cut at the end of the pattern and held to at least a quarter step; for
            // example, a 4-step note starting at 14 keeps 2 steps.
            note->l = r3(std::max(std::min(static_cast<double>(n.length) / tps, 16 - start), 0.25));
            note->p = n.pitch;
            // MIDI velocity 0 to 127 becomes 0 to 1; 127 gives exactly 1.
            note->v = r3(std::min(n.velocity / 127.0, 1.0));
            song[static_cast<std::size_t>(k)]->part.notes.push_back(std::move(note));
            highest = std::max(highest, k + 1);
        }
        // Notes arrive in file order; the sort orders each pattern by start, then by pitch for
        // equal starts.
        for (auto& p : song)
            std::stable_sort(p->part.notes.begin(), p->part.notes.end(),
                             [](const auto& a, const auto& b) {
                                 return a->s < b->s || (a->s == b->s && a->p < b->p);
                             });
        // The count covers every note of the part, including any that were left out above.
        info.lines.push_back("SLOT " + std::to_string(s + 1) + ": \"" + it->name + "\", "
                             + std::to_string(it->notes.size()) + " notes");
    }

    if (std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.drum; })) {
        // The drum lanes live in slot 0's patterns.
        model::PatternRow& drumSong = hub.slots[0].song;
        // Every lane of every pattern is emptied before any hit is placed, so only hits from this
        // file remain.
        for (auto& p : drumSong)
            for (int v = 0; v < model::kDrumLaneCount; ++v)
                model::ensureDrumLane(p->drums, v) = model::DrumLane{};
        long long hits = 0;
        long long voiceless = 0;
        for (const Part& part : parts) {
            if (!part.drum)
                continue;
            for (const midi::Note& n : part.notes) {
                const int voice = midi::drumVoiceOf(n.pitch);
                if (voice < 0) {
                    ++voiceless;
                    continue;
                }
                // Drum hits snap to whole steps rather than three decimals; for example, 130 ticks
                // at 120 ticks per step gives 1.083, which rounds to step 1.
                const double step = seq::energy::roundHalfAway(static_cast<double>(n.start) / tps);
                if (!(step < kSteps) || step < 0) {
                    ++after;
                    continue;
                }
                const int S = static_cast<int>(step);
                const auto k = static_cast<std::size_t>(S / 16);
                if (k >= drumSong.size())
                    continue;
                // Two hits on the same voice and step leave one hit, with the later hit's
                // velocity.
                model::DrumLane& lane = *drumSong[k]->drums[static_cast<std::size_t>(voice)];
                lane.pattern[static_cast<std::size_t>(S % 16)] = true;
                lane.velocity[static_cast<std::size_t>(S % 16)] = r3(std::min(n.velocity / 127.0, 1.0));
                ++hits;
                highest = std::max(highest, static_cast<int>(k) + 1);
            }
        }
        info.lines.push_back("DRUMS: " + std::to_string(hits) + " hits");
        if (voiceless > 0)
            info.lines.push_back(std::to_string(voiceless) + " drum notes with no Tavrin voice left out");
    }

    if (after > 0)
        info.lines.push_back(std::to_string(after) + " notes after pattern 16 left out");
    // Control changes and bends are only counted, for the report line.
    std::size_t ccs = 0;
    std::size_t bends = 0;
    for (const midi::Track& t : file.tracks) {
        ccs += t.ccs.size();
        bends += t.bends.size();
    }
    if (ccs + bends > 0)
        info.lines.push_back(std::to_string(ccs) + " control changes and " + std::to_string(bends)
                             + " pitch bends left out (automation is not imported)");
    if (!file.tempos.empty()) {
        // Only the first tempo is used: rounded, then held between 20 and 300 BPM.
        hub.tempo().setTempo(model::jsMax(20, model::jsMin(300, model::jsRound(file.tempos.front().bpm))));
        if (file.tempos.size() > 1)
            info.lines.push_back("tempo changes left out: " + json::jsNumber(hub.tempo().bpm()) + " BPM throughout");
    }

    info.tempo = hub.tempo().bpm();
    // A file whose notes all fell out still reports one pattern.
    info.patterns = std::max(highest, 1);
    hub.editingSeq = 1;
    hub.selection().setPatternSelection(1, 1);
    // When the engine has a state, playback is moved to the start of pattern 1.
    if (hub.transport().engineState())
        hub.transport().putPlayback(hub.input().enterSequenceAtStart(1));
    // The loop spans the imported patterns, and the chain is turned on when there is more than
    // one, so the whole import plays through.
    hub.selection().setLoopRange(1, info.patterns);
    if (info.patterns > 1 && !hub.selection().nextChain())
        hub.selection().toggleChain();
    // The view song is taken again for the active slot, so the editor shows the newly written
    // notes.
    hub.viewSong = &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    hub.renderAll();
    info.ok = true;
    return info;
}

} // namespace tv8::app
