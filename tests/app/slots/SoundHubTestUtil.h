#pragma once
// A hub on a recording port that answers with four real slot hosts, and what a slot's
// selected engine should hold, computed from the sound, the voice, CHIP MODE and the pad
// state through fresh engines rather than through the hub's own path.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/TavrinTestUtil.h"
#include "app/slots/SlotSounds.h"
#include "sounds/PadMap.h"
#include "sounds/SlotSound.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"
#include "sounds/VoiceMapping.h"

namespace tv8test {

struct SoundHubRig {
    HubRig rig;
    std::array<std::unique_ptr<tv8::synths::SlotSynth>, 4> hosts;
    tv8::app::Tavrin* hub = nullptr;

    SoundHubRig()
    {
        for (std::size_t i = 0; i < 4; ++i) {
            hosts[i] = std::make_unique<tv8::synths::SlotSynth>(48000.0);
            rig.port.hosts[i] = hosts[i].get();
        }
        hub = &rig.make();
    }

    tv8::synths::SynthEngine& engine(int slot, int index)
    {
        return *hosts[static_cast<std::size_t>(slot)]->engines[static_cast<std::size_t>(index)];
    }
    // The engine the slot's sound plays on.
    tv8::synths::SynthEngine& playing(int slot)
    {
        return engine(slot, hub->slotSounds().engineIndexOf(hub->slots[static_cast<std::size_t>(slot)].sound));
    }
    // A trim value no sound here carries: it survives anything but a full re-apply.
    static constexpr double kMarker = 0.123;
    void mark(int slot) { playing(slot).set("trim", kMarker); }
    bool reapplied(int slot) { return playing(slot).get("trim") != kMarker; }
};

// Every parameter the slot's engine should hold: defaults, then the sound's parameters
// with voice and CHIP written in, then (unless the pads are centred and nothing is
// overridden) the pad state; each value snapped by a fresh engine of the same id.
inline std::map<std::string, double> expectedParams(const tv8::app::TavrinSlot& slot)
{
    using namespace tv8::synths;
    const SoundPreset& sound = slot.sound;
    auto fresh = makeEngine(sound.engine);
    std::map<std::string, double> p = sound.params;
    applyVoice(p, sound.engine, slot.voice);
    applyChip(p, sound.engine, slot.chip);
    if (!atCentre(sound.pads) || !sound.padOverrides.empty())
        p = padState(*fresh, p, tv8::synths::padMapOf(sound.engine), sound.padOverrides, sound.pads);
    for (const auto& [id, v] : p)
        if (fresh->indexOf(id) >= 0)
            fresh->set(id, v);
    std::map<std::string, double> out;
    for (const ParamDesc& row : fresh->params)
        out[row.id] = fresh->get(row.id);
    return out;
}

} // namespace tv8test
