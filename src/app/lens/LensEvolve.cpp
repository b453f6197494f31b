// EVOLVE and CAPTURE: the two-press SURE? confirmation with its 2500 ms timer, developing the
// LOOP range into CAPTURED and the drums with the sets' EVOLVE settings, and CAPTURE.
// The drum pattern list is slot 1's ORIGINAL list, also while a generator preview plays, so
// that the development and its undo step always touch the real drums.
// Every function here runs with the hub's lock held; the confirmation's timer runs on the
// run thread, which holds the same lock while it runs timers.
#include "app/lens/Lens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Hub.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "model/DrumEvolve.h"
#include "model/Energy.h"

namespace tv8::app {

namespace {

// How long an armed SURE? waits for its second press before it quietly disarms.
constexpr double kSureMs = 2500;

// Pattern n of the row, counted from 1, gives its drum kit; n outside 1..row size or an empty
// pattern gives null, so callers skip it instead of indexing past the row.
model::DrumKit* kitOf(model::PatternRow& row, int n)
{
    if (n < 1 || n > static_cast<int>(row.size()) || !row[static_cast<std::size_t>(n) - 1])
        return nullptr;
    return &row[static_cast<std::size_t>(n) - 1]->drums;
}

} // namespace

Lens::Lens(Hub& hub_, Selection& selection_, Edit& edit_, Sets& sets_, Twist& twist_)
    : hub(hub_), selection(selection_), edit(edit_), sets(sets_), twist(twist_) {}

// ------ The SURE? confirmation

bool Lens::armSure(bool evolve)
{
    // Second press of the command that is armed: disarm and return false so the caller goes ahead.
    // Pressing CAPTURE while EVOLVE is armed does not count and arms CAPTURE instead.
    if (sureTimerId != 0 && sureForEvolve == evolve) {
        hub.loop.cancel(sureTimerId);
        sureTimerId = 0;
        return false;
    }
    // Cancelling first keeps at most one confirmation timer alive; a re-arm restarts the full 2500
    // ms.
    hub.loop.cancel(sureTimerId);
    sureForEvolve = evolve;
    sureTimerId = hub.loop.add(
        [this] {
            // Running out only disarms and redraws so the SURE? prompt goes away; nothing is
            // developed or captured.
            sureTimerId = 0;
            hub.hooks.renderAll();
        },
        kSureMs, false);
    hub.hooks.renderAll();
    return true;
}

// ------ Drums

std::string Lens::drumSigOf(int from, int to)
{
    // Always slot 1's pattern list, whichever slot is active.
    model::PatternRow& row = hub.slots[0].song;
    std::string sig;
    bool any = false;
    // The range is clamped to 1..16. Every lane of every pattern adds a '|' even when absent, so
    // hits keep their place; each hit adds step:velocity×1000. Example: one lane with a hit on
    // step 3 at velocity 0.8 adds "|3:800,".
    for (int n = std::max(from, 1); n <= std::min(to, 16); ++n) {
        const model::DrumKit* kit = kitOf(row, n);
        for (std::size_t k = 0; k < model::kDrumLaneCount; ++k) {
            sig += '|';
            if (!kit || !(*kit)[k])
                continue;
            const model::DrumLane& lane = *(*kit)[k];
            for (std::size_t j = 0; j < 16; ++j)
                if (lane.pattern[j]) {
                    any = true;
                    sig += json::jsNumber(static_cast<double>(j)) + ":" +
                           json::jsNumber(seq::energy::roundHalfAway(lane.velocity[j] * 1000)) + ",";
                }
        }
    }
    // Empty when there is no hit at all, so an empty range never counts as someone's drums.
    return any ? sig : std::string();
}

void Lens::tv8EvolveDrums(int from, int to)
{
    model::PatternRow& row = hub.slots[0].song;
    const model::DrumKit* motif = kitOf(row, from);
    // Needs a motif at from, at least one pattern after it, and to within 1..16.
    if (motif && from < to && to <= 16) {
        const Sets& settings = sets;
        const model::DrumKit a = *motif;
        model::DrumKit b = a;
        const int n = to - from;
        // Each step builds on the previous result b, while a stays the motif. Index k is the
        // target pattern's own curve point, mapped 0..100 to -1..1. Example: from 3, to 6 writes
        // patterns 4, 5 and 6 with points 4, 5 and 6.
        for (int h = 1; h <= n; ++h) {
            b = seq::drumevo::step(a, b, settings.developAmount(), settings.developSeed(), h);
            const auto k = static_cast<std::size_t>(from + h - 1);
            const model::DrumKit played =
                seq::drumevo::play(b, a, (settings.developEnergy()[k] - 50) / 50,
                                   (settings.developGroove()[k] - 50) / 50, settings.developSeed(), h, n);
            model::DrumKit* target = kitOf(row, from + h);
            if (!target)
                continue;
            // Every lane exists afterwards: one the development leaves out is emptied.
            for (std::size_t lane = 0; lane < model::kDrumLaneCount; ++lane)
                (*target)[lane] = played[lane] ? played[lane] : std::optional<model::DrumLane>(model::DrumLane{});
        }
    }
    // The signature is stored even when nothing was developed, so the next press compares against
    // what now sits in from + 1..to.
    sets.setDrumSig(drumSigOf(from + 1, to));
}

// ------ EVOLVE and CAPTURE

void Lens::developRangeClick()
{
    const auto [from, to] = loopRange(selection.loopLo(), selection.loopHi());
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    const Sets& settings = sets;

    // Set when this press would overwrite work: a touched CAPTURED pattern in the range, or drums
    // unlike the last development's.
    bool lost = false;
    if (settings.developPattern() && slot.sets)
        for (int i = from; i <= to; ++i) {
            const auto iu = static_cast<std::size_t>(i) - 1;
            if (iu < slot.sets->captured.size() && sets.tv8Touched(slot.sets->captured[iu].get()))
                lost = true;
        }
    // Drums develop only in slot 1 and need the motif plus at least one later pattern.
    const bool drumsPossible = hub.activeSlot == 0 && from < to;
    bool withDrums = false;
    if (settings.developDrums()) {
        if (!settings.developPattern() && !drumsPossible)
            return;
        if (drumsPossible) {
            // Drums that are not the ones the last development wrote are someone's work.
            const std::string s = drumSigOf(from + 1, to);
            if (!s.empty() && s != sets.drumSig())
                lost = true;
            withDrums = true;
        }
    } else if (!settings.developPattern()) {
        return;
    }
    // With work at stake the first press only arms; the second press within 2500 ms falls through.
    if (lost && armSure(true))
        return;
    // Going ahead also clears a confirmation armed by CAPTURE.
    hub.loop.cancel(sureTimerId);
    sureTimerId = 0;

    seq::Sets& slotSets = sets.tv8Sets(slot);
    // Written as !(>= 1) so a NaN seed also gets a fresh one in 1..9999, kept for later presses.
    if (!(sets.developSeed() >= 1))
        sets.putDevelopSeed(std::floor(hub.random() * 9999) + 1);
    std::vector<seq::Segment> segments;
    if (settings.developPattern())
        segments = sets.tv8FormRange(slot, from, to);

    // The snapshot is taken before the new segments and drums are written, so UNDO brings back the
    // state before this press; drums join it only when they will change.
    seq::SetsSnap snap = sets.tv8SetsSnap(slot, false);
    if (withDrums) {
        for (const auto& p : hub.slots[0].song)
            snap.drums.push_back(p ? p->drums : model::DrumKit{});
        snap.drumSig = sets.drumSig();
    }
    seq::pushSetsStep(slotSets, std::move(snap));

    if (settings.developPattern()) {
        slotSets.segments = std::move(segments);
        slotSets.from16 = false;
    }
    if (withDrums)
        tv8EvolveDrums(from, to);
    if (settings.developPattern()) {
        sets.tv8Render(slot, false, false, from - 1, to - 1);
        // Switches an ORIGINAL view to CAPTURED so the developed patterns are what is shown.
        if (slotSets.view == "orig") {
            slotSets.src = "cap";
            sets.setView("cap");
        }
    }
    hub.renderAll();
}

void Lens::captureClick()
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (slot.sets) {
        bool touched = false;
        // Any touched CAPTURED pattern in the slot, not only the LOOP range, asks for SURE?.
        for (const auto& p : slot.sets->captured)
            touched = touched || sets.tv8Touched(p.get());
        if (touched && armSure(false))
            return;
    }
    hub.loop.cancel(sureTimerId);
    sureTimerId = 0;

    seq::Sets& slotSets = sets.tv8Sets(slot);
    const bool filled = std::any_of(slotSets.captured.begin(), slotSets.captured.end(),
                                    [this](const auto& p) { return sets.tv8Filled(p.get()); });
    // An undo step is pushed only when there is something to go back to.
    if (filled || !slotSets.segments.empty())
        seq::pushSetsStep(slotSets, sets.tv8SetsSnap(slot, false));
    if (slotSets.from16) {
        slotSets.segments.clear();
        slotSets.from16 = false;
    }
    sets.tv8Render(slot, true, false, 0, -1);
    if (slotSets.view == "orig") {
        slotSets.src = "cap";
        sets.setView("cap");
    }
    hub.renderAll();
}

} // namespace tv8::app
