#pragma once
// Puts the "Init" sound of a fresh "vudid" engine into every slot: an instant attack and a
// held level, for tests that time the first sample of a note or measure its release
// rather than a particular library sound's envelope.
#include <mutex>

#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "synths/Vudid.h"

namespace tv8test {

inline void playInitSounds(tv8::app::Tavrin& hub)
{
    std::lock_guard lock(hub.mutex);
    const tv8::synths::SoundPreset init = tv8::synths::capture(*tv8::synths::makeVudid(), "Init");
    for (int slot = 0; slot < 4; ++slot)
        hub.slotSounds().setSlotSound(slot, init, true);
}

} // namespace tv8test
