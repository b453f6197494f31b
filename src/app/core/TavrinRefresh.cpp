// The bank refreshes every feature calls after a change. They cross the transport (the
// selection), the sets and the input (REC closes on a pattern that cannot be recorded) and
// the views, so they live with the hub's owner, which sees all of them.
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"

namespace tv8::app {

void Tavrin::updateBankState()
{
    transport().keepSelection();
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
    // Twice, as it always has: the views see the same calls as before.
    updateBankState();
    updateBankState();
    hooks.renderAll();
}

} // namespace tv8::app
