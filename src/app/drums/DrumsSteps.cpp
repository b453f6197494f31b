// Drum steps and drum pattern copies: editing one step of a lane, and copying all eleven
// lanes between the drum patterns (slot 1's ORIGINAL list, never a set).
// Every function here runs with the hub's lock held.
#include "app/drums/Drums.h"

#include <cmath>

#include "app/base/Hub.h"
#include "app/transport/Selection.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

using Lanes = std::array<model::DrumLane, model::kDrumLaneCount>;

// Voices are lane indices 0..kDrumLaneCount-1, so a checked voice number indexes a DrumKit
// directly.
bool isVoice(int v)
{
    return v >= 0 && v < model::kDrumLaneCount;
}

// Steps 0..15 index the sixteen entries of a lane's pattern and velocity.
bool isStep(int s)
{
    return s >= 0 && s < 16;
}

// Takes a double so that truncated editingSeq and selection values are checked before any cast; a
// NaN fails both comparisons and is rejected.
bool isDrumPattern(double p)
{
    return p >= 1 && p <= 16;
}

// The lanes of drum pattern p, or null when p is out of range or the list has no such
// pattern.
model::DrumKit* drumLanes(TavrinSlot& first, double p)
{
    // Only p in 1..16 reaches the cast below, so the conversion to an index is always in range.
    if (!isDrumPattern(p))
        return nullptr;
    // Pattern p lives at index p-1 of the first slot's song; for example, p 3 is song[2].
    const auto i = static_cast<std::size_t>(p) - 1;
    // The song may be shorter than sixteen entries or hold empty ones, and either case gives null.
    if (i >= first.song.size() || !first.song[i])
        return nullptr;
    return &first.song[i]->drums;
}

// A lane that is absent copies as an empty lane.
Lanes copyLanes(const model::DrumKit& kit)
{
    // Lanes start default-built, so a lane that is absent in the kit leaves an empty DrumLane in
    // the copy.
    Lanes out;
    for (std::size_t v = 0; v < out.size(); ++v)
        if (kit[v])
            out[v] = *kit[v];
    return out;
}

void writeLanes(model::DrumKit& kit, const Lanes& lanes)
{
    // Assigning a DrumLane to each optional entry makes every target lane present, even where the
    // source lane was absent.
    for (std::size_t v = 0; v < lanes.size(); ++v)
        kit[v] = lanes[v];
}

} // namespace

// ------ Steps

void Drums::drumToggleStep(int pattern, int voice, int step)
{
    // An absent lane stays absent; drumSetStep and drumClearStep are the operations that create
    // one.
    model::DrumKit* kit = drumLanes(hub.slots[0], pattern);
    if (!kit || !isVoice(voice) || !isStep(step))
        return;
    auto& lane = (*kit)[static_cast<std::size_t>(voice)];
    if (lane)
        lane->pattern[static_cast<std::size_t>(step)] = !lane->pattern[static_cast<std::size_t>(step)];
}

void Drums::drumSetVelocity(int pattern, int voice, int step, double velocity)
{
    // The velocity is stored as given, with no clamp, and only into a lane that is already
    // present.
    model::DrumKit* kit = drumLanes(hub.slots[0], pattern);
    if (!kit || !isVoice(voice) || !isStep(step))
        return;
    auto& lane = (*kit)[static_cast<std::size_t>(voice)];
    if (lane)
        lane->velocity[static_cast<std::size_t>(step)] = velocity;
}

void Drums::drumSetStep(int pattern, int voice, int step, bool on)
{
    model::DrumKit* kit = drumLanes(hub.slots[0], pattern);
    if (!kit || !isVoice(voice) || !isStep(step))
        return;
    // ensureDrumLane creates the lane if it is missing before the step is set.
    model::ensureDrumLane(*kit, voice).pattern[static_cast<std::size_t>(step)] = on;
}

void Drums::drumClearStep(int pattern, int voice, int step)
{
    model::DrumKit* kit = drumLanes(hub.slots[0], pattern);
    if (!kit || !isVoice(voice) || !isStep(step))
        return;
    model::DrumLane& lane = model::ensureDrumLane(*kit, voice);
    lane.pattern[static_cast<std::size_t>(step)] = false;
    // Clearing also resets the velocity to 1.0, the same value drumStepState reports for an absent
    // lane.
    lane.velocity[static_cast<std::size_t>(step)] = 1.0;
}

std::pair<bool, double> Drums::drumStepState(int pattern, int voice, int step)
{
    model::DrumKit* kit = drumLanes(hub.slots[0], pattern);
    if (!kit || !isVoice(voice) || !isStep(step))
        return {false, 1.0};
    const auto& lane = (*kit)[static_cast<std::size_t>(voice)];
    if (!lane)
        return {false, 1.0};
    return {lane->pattern[static_cast<std::size_t>(step)], lane->velocity[static_cast<std::size_t>(step)]};
}

// ------ Pattern copies

double Drums::drumCopy()
{
    // The value is returned even when no such pattern exists and the clipboard was left unchanged.
    const double selected = std::trunc(hub.editingSeq);
    if (const model::DrumKit* kit = drumLanes(hub.slots[0], selected)) {
        state.drumClipboard = copyLanes(*kit);
        // Kept beside the lanes; nothing in this file reads it back.
        state.drumClipboardFrom = selected;
    }
    return selected;
}

void Drums::drumPaste()
{
    // With no prior copy, the paste does nothing, not even a redraw.
    if (!state.drumClipboard)
        return;
    // Each selected number is truncated; numbers outside 1..16, or those without a pattern, are
    // skipped, and a duplicate writes the same lanes again.
    for (const double p : selection.patternSelection())
        if (model::DrumKit* kit = drumLanes(hub.slots[0], std::trunc(p)))
            writeLanes(*kit, *state.drumClipboard);
    hub.hooks.renderDrumGrid();
}

void Drums::drumCopyToAll()
{
    const double selected = std::trunc(hub.editingSeq);
    const model::DrumKit* source = drumLanes(hub.slots[0], selected);
    if (!source)
        return;
    // The source lanes are copied once, before any target is written.
    const Lanes lanes = copyLanes(*source);
    // The int p is compared with the truncated selected, so the source pattern is never
    // overwritten.
    for (int p = 1; p <= 16; ++p)
        if (p != selected)
            if (model::DrumKit* kit = drumLanes(hub.slots[0], p))
                writeLanes(*kit, lanes);
    hub.hooks.renderDrumGrid();
}

void Drums::drumCopyPattern(int from, int to)
{
    // A copy onto itself returns before the lookups, so no redraw happens either.
    if (from == to)
        return;
    const model::DrumKit* source = drumLanes(hub.slots[0], from);
    model::DrumKit* target = drumLanes(hub.slots[0], to);
    if (!source || !target)
        return;
    writeLanes(*target, copyLanes(*source));
    hub.hooks.renderDrumGrid();
}

int Drums::drumCopyToRange()
{
    // The bounds are ordered, truncated and clamped to 1..16; for example, loopLo 14.6 and loopHi
    // 3.2 give lo 3 and hi 14.
    const double lo = model::jsMax(1, std::trunc(model::jsMin(selection.loopLo(), selection.loopHi())));
    const double hi = model::jsMin(16, std::trunc(model::jsMax(selection.loopLo(), selection.loopHi())));
    const double selected = std::trunc(hub.editingSeq);
    int count = 0;
    // NaN bounds give an empty span; the numbers are 1..16 inside the loop.
    for (double p = lo; p <= hi; p += 1)
        if (p != selected && isDrumPattern(selected)) {
            // The count grows even when drumCopyPattern skips a target that has no pattern, and
            // each call also redraws the grid.
            drumCopyPattern(static_cast<int>(selected), static_cast<int>(p));
            ++count;
        }
    // The grid is redrawn even when the span was empty.
    hub.hooks.renderDrumGrid();
    return count;
}

} // namespace tv8::app
