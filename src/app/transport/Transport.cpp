// Where a slot's playhead stands, and the drum pattern shown.
// Every function here runs with the hub's lock held.
#include "app/transport/Transport.h"

#include <cmath>

#include "app/base/Hub.h"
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

Transport::Transport(Hub& hub_) : hub(hub_) {}

// ------ Playheads

double Transport::activeStepAtPlayhead(model::Pattern& pattern)
{
    const seq::Playback pb = st.engineState ? st.engineState->playback : seq::Playback{};
    if (hub.activeSlot == 0)
        return pb.currentStepIndex;
    const TavrinSlot& s = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    return stepOf(pattern, s.step, pb.n, hub.rngFn());
}

double Transport::tv8SlotStepAt(int slot)
{
    const seq::Playback pb = st.engineState ? st.engineState->playback : seq::Playback{};
    if (slot <= 0 || slot > 3)
        return pb.currentStepIndex;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    const model::PatternRow& song = hub.tv8PlaySong(s);
    if (!model::isPatternNumber(song, pb.currentSequenceNumber))
        return s.step;
    return stepOf(*song[static_cast<std::size_t>(pb.currentSequenceNumber) - 1], s.step, pb.n, hub.rngFn());
}

double Transport::drumViewNum() const
{
    return st.drumSync && st.engineState ? st.engineState->playback.currentSequenceNumber : hub.editingSeq;
}

} // namespace tv8::app
