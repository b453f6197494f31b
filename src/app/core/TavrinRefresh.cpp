// The bank refreshes every feature calls after a change. They cross the pattern
// selection, the sets and the input (REC closes on a pattern that cannot be recorded) and
// the views, so they live with the hub's owner, which sees all of them.
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"

namespace tv8::app {

void Tavrin::updateBankState()
{
    selection().keepSelection();
    sets().paintRecGate();
    hooks.updateBankState();
}

void Tavrin::renderBank()
{
    updateBankState();
    hooks.renderBank();
}

void Tavrin::renderAll()
{
    // The whole refresh twice, as the design orders it: between the passes it sets the drum
    // view's number, which here is a query (Transport::drumViewNum) and needs no step.
    updateBankState();
    updateBankState();
    hooks.renderAll();
}

} // namespace tv8::app
