// Stand-in for the sets of a slot until they land: sets are made on first use, and the
// REC gate, the shown set and the roll follow the simple rules of a slot that shows
// ORIGINAL. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

seq::Sets& Tavrin::tv8Sets(TavrinSlot& slot)
{
    if (!slot.sets) {
        slot.sets.emplace();
        slot.sets->captured = model::freshSet();
        slot.sets->build = model::freshSet();
    }
    return *slot.sets;
}

bool Tavrin::tv8Filled(const model::Pattern* p)
{
    return p && (p->tv8Filled || !p->part.notes.empty());
}

bool Tavrin::setView(const std::string& set)
{
    TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    seq::Sets& sets = tv8Sets(slot);
    if (sets.view == set)
        return false;
    sets.view = set;
    viewSong = set == "cap" ? &sets.captured : set == "build" ? &sets.build : &slot.song;
    return true;
}

void Tavrin::paintRecGate()
{
    const TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    if (recArmed && slot.sets && slot.sets->view != "orig")
        recArmed = false;
}

bool Tavrin::readOnlyView()
{
    const TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    return slot.sets && slot.sets->view == "cap";
}

void Tavrin::doItHeard()
{
    tv8Sets(slots[static_cast<std::size_t>(activeSlot)]).src = "cap";
}

double Tavrin::rollViewNum()
{
    return editingSeq;
}

} // namespace tv8::app
