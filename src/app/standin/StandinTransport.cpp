// Stand-in for the transport, note playing and pattern steps until they land: nothing
// plays, every slot shows ORIGINAL. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::tv8ConvertAllSteps() {}
void Tavrin::tv8SilenceSlotEngines(int) {}
void Tavrin::stopSequencer() {}

void Tavrin::renderAll()
{
    hooks.renderAll();
}

model::PatternRow& Tavrin::tv8ViewSong(TavrinSlot& slot)
{
    return slot.song;
}

} // namespace tv8::app
