// Which pattern list a slot plays or shows. The sets name the list; while the generator's
// preview plays, the slots and the drums play its lists instead. Every feature asks, and the
// answer crosses the sets and the generator, so it lives with the hub's owner; so does
// whether a slot has notes in any of them, which chain sleep asks.
#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"

namespace tv8::app {

namespace {

bool rowHasNotes(const model::PatternRow& row)
{
    for (const auto& p : row)
        if (p && p->part.usesNotes && !p->part.notes.empty())
            return true;
    return false;
}

} // namespace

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
    if (gen().overlay()) {
        const auto i = static_cast<std::size_t>(&slot - slots.data());
        if (i < slots.size())
            return *gen().overlaySong(i);
    }
    return tv8SetArr(slot, slot.sets ? slot.sets->src : std::string("orig"));
}

model::PatternRow& Tavrin::tv8ViewSong(TavrinSlot& slot)
{
    return tv8SetArr(slot, slot.sets ? slot.sets->view : std::string("orig"));
}

model::PatternRow& Tavrin::tv8DrumArr()
{
    model::PatternRow* overlay = gen().overlayDrums();
    return overlay ? *overlay : slots[0].song;
}

bool Tavrin::tv8SlotHasNotes(int slot)
{
    if (static_cast<unsigned>(slot) >= 4u)
        return false;
    const TavrinSlot& s = slots[static_cast<std::size_t>(slot)];
    if (rowHasNotes(s.song))
        return true;
    if (s.sets && (rowHasNotes(s.sets->captured) || rowHasNotes(s.sets->build)))
        return true;
    const auto& overlay = gen().overlay();
    return overlay && rowHasNotes(overlay->songs[static_cast<std::size_t>(slot)]);
}

} // namespace tv8::app
