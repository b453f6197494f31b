#pragma once
// The slot mix: the four slots' set-up, volume, mute, solo and OFF with the persisted mix, the
// bus gains, HUSH and PANIC, and the sleep of idle synth chains. The mix settings themselves
// live on the slots, which every feature reads; the mix owns what only it keeps: which chains
// sleep and when each slot was last active. Applying the mutes, selecting a slot and whether a
// slot has notes reach features above the slots and stay the hub's (Hub::applyMutes,
// Hub::tv8SlotHasNotes, Tavrin::selectSlot).
// Owned by the hub (Tavrin::mix()); every call runs with the hub's lock held.
#include <array>
#include <cstddef>

namespace tv8::app {

class Hub;
class Panel;
class SlotSounds;
class Transport;

class Mix {
public:
    Mix(Hub& hub, Transport& transport, Panel& panel, SlotSounds& slotSounds);
    Mix(const Mix&) = delete;
    Mix& operator=(const Mix&) = delete;

    // ------ What the views, the runtime and the tests read
    const std::array<bool, 4>& asleep() const { return sleeping; }
    // Engine seconds of each slot's last activity: a note, a post or being selected.
    const std::array<double, 4>& lastActive() const { return activeAt; }

    // ------ Putting state in place as it stands: a new engine whose chains all run, a wake
    // from the engine, and the tests. Nothing is sent.
    void putAsleep(const std::array<bool, 4>& a) { sleeping = a; }
    void putAsleep(int slot, bool a) { sleeping.at(static_cast<std::size_t>(slot)) = a; }
    void putLastActive(int slot, double t) { activeAt.at(static_cast<std::size_t>(slot)) = t; }

    // ------ Set-up, the persisted mix and the bus gains (src/app/slots/Mix.cpp)
    // Slot indexes are 0..3; every operation ignores any other.
    // Role names, default sounds and settings, then the persisted slot mix.
    void initSlots();
    // Slot outputs at full gain and each slot's sound into its host.
    void tv8OnSynthReady();
    // Sends each slot's bus gain once per engine.
    void tv8Route();
    // Bus gain glides (15 ms time constant) to the slot's volume, or to 0 when OFF.
    void setSlotGain(int slot);
    // A volume that is not finite changes nothing.
    void setSlotVol(int slot, double volume);
    void setSlotOff(int slot, bool off);
    void setSlotMute(int slot, bool muted);
    void setSlotSolo(int slot, bool soloed);
    void toggleMute();
    void toggleSolo();
    void saveSlotMix();

    // ------ Chain sleep
    // Routes unrouted slots, then puts idle chains to sleep and wakes active ones.
    void tv8SleepTick();
    // The argument is not used: every slot is checked.
    void tv8SyncChains(std::array<bool, 4> marked);
    void tv8ChainAwake(int slot, bool awake);

    // ------ HUSH and PANIC
    // HUSH: drops what is queued and ends what sounds on one slot.
    void tv8Hush(int slot);
    // PANIC: every slot, the drum echo, the sustain and the pressed keys.
    void tv8Panic();

private:
    Hub& hub;
    Transport& transport;
    Panel& panel;
    SlotSounds& slotSounds;
    std::array<bool, 4> sleeping{};
    std::array<double, 4> activeAt{};
};

} // namespace tv8::app
