// Which pattern list a slot plays or shows, where a slot's playhead stands, the random
// source adapter of the step rules, and the bank refreshes.
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

#include <cmath>

#include "app/gen/IdeaState.h"
#include "app/sets/Sets.h"
#include "model/NotePitch.h"

namespace tv8::app {

namespace {

// The step rule of a slot other than the first: stateful directions keep the slot's own
// playhead, the others follow the shared position.
double stepOf(const model::Pattern& p, double slotStep, double n, const seq::Rng& rng)
{
    if (seq::dirIsStateful(p.direction))
        return slotStep != 0 ? slotStep : p.start;
    return seq::computeStepIndex(p.direction, seq::Window{p.start, p.length}, n, rng, std::nullopt);
}

} // namespace

// ------ Pattern lists

model::PatternRow& Tavrin::tv8SetArr(TavrinSlot& slot, const std::string& name)
{
    if (!slot.sets)
        return slot.song;
    if (name == "cap")
        return slot.sets->captured;
    if (name == "build")
        return slot.sets->build;
    return slot.song;
}

model::PatternRow& Tavrin::tv8PlaySong(TavrinSlot& slot)
{
    if (idea->genPreview) {
        const auto i = static_cast<std::size_t>(&slot - slots.data());
        if (i < slots.size())
            return idea->genPreview->songs[i];
    }
    return tv8SetArr(slot, slot.sets ? slot.sets->src : std::string("orig"));
}

model::PatternRow& Tavrin::tv8ViewSong(TavrinSlot& slot)
{
    return tv8SetArr(slot, slot.sets ? slot.sets->view : std::string("orig"));
}

model::PatternRow& Tavrin::tv8DrumArr()
{
    return idea->genPreview ? idea->genPreview->drums : slots[0].song;
}

// ------ Playheads

seq::Rng Tavrin::rngFn()
{
    return [this](double n) { return std::floor(random() * n); };
}

double Tavrin::activeStepAtPlayhead(model::Pattern& pattern)
{
    const seq::Playback pb = engineState ? engineState->playback : seq::Playback{};
    if (activeSlot == 0)
        return pb.currentStepIndex;
    const TavrinSlot& s = slots[static_cast<std::size_t>(activeSlot)];
    return stepOf(pattern, s.step, pb.n, rngFn());
}

double Tavrin::tv8SlotStepAt(int slot)
{
    const seq::Playback pb = engineState ? engineState->playback : seq::Playback{};
    if (slot <= 0 || slot > 3)
        return pb.currentStepIndex;
    TavrinSlot& s = slots[static_cast<std::size_t>(slot)];
    const model::PatternRow& song = tv8PlaySong(s);
    if (!isPatternNumber(song, pb.currentSequenceNumber))
        return s.step;
    return stepOf(*song[static_cast<std::size_t>(pb.currentSequenceNumber) - 1], s.step, pb.n, rngFn());
}

// ------ Bank refreshes

namespace {

// The pattern selection always contains the selected pattern.
void keepSelection(double selected, double& lo, double& hi)
{
    if (selected < lo || selected > hi)
        lo = hi = selected;
}

} // namespace

void Tavrin::updateBankState()
{
    keepSelection(editingSeq, selLo, selHi);
    sets().paintRecGate();
    hooks.updateBankState();
}

void Tavrin::renderBank()
{
    keepSelection(editingSeq, selLo, selHi);
    sets().paintRecGate();
    hooks.updateBankState();
    hooks.renderBank();
}

double Tavrin::drumViewNum() const
{
    return drumSync && engineState ? engineState->playback.currentSequenceNumber : editingSeq;
}

void Tavrin::renderAll()
{
    keepSelection(editingSeq, selLo, selHi);
    sets().paintRecGate();
    hooks.updateBankState();
    keepSelection(editingSeq, selLo, selHi);
    sets().paintRecGate();
    hooks.updateBankState();
    hooks.renderAll();
}

} // namespace tv8::app
