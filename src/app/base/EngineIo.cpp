// The slot sound settings of the engine port, once for every port with hosts: the live
// port and the test ports that answer with hosts of their own.
#include "app/base/EngineIo.h"

#include <algorithm>

#include "sounds/PadMap.h"
#include "sounds/SlotSound.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

namespace tv8::app {

namespace {

// The host's engine for an id, or null when the host has none there.
synths::SynthEngine* engineFor(synths::SlotSynth& host, const std::string& engineId)
{
    // An unknown id resolves to index 0 and so to the host's first engine; null comes only when
    // the index lies beyond the host's engines.
    const auto i = static_cast<std::size_t>(engineIndexOf(engineId));
    return i < host.engines.size() ? host.engines[i].get() : nullptr;
}

} // namespace

int engineIndexOf(const std::string& engineId)
{
    const auto& ids = synths::engineIds();
    const auto it = std::find(ids.begin(), ids.end(), engineId);
    // Unknown ids give 0, the index of the first engine id.
    return it == ids.end() ? 0 : static_cast<int>(it - ids.begin());
}

void EngineIo::slotSound(int slot, const synths::SoundPreset& sound, const synths::SlotChip& chip,
                         const synths::SlotReverb& reverb)
{
    synths::SlotSynth* h = host(slot);
    // A slot without a host takes nothing.
    if (!h)
        return;
    h->setChip(chip);
    h->setReverb(reverb);
    if (synths::SynthEngine* engine = engineFor(*h, sound.engine)) {
        synths::applyParams(*engine, sound);
        // Pads are applied only when off centre or overridden.
        if (!synths::atCentre(sound.pads) || !sound.padOverrides.empty())
            synths::applyPads(*engine, sound.params, synths::padMapOf(sound.engine), sound.padOverrides, sound.pads);
    }
    // Tempo is stored before the engine is selected.
    h->tempo.store(tempoNow());
    h->selectEngine(engineIndexOf(sound.engine));
}

void EngineIo::slotReverb(int slot, const synths::SlotReverb& reverb)
{
    if (synths::SlotSynth* h = host(slot))
        h->setReverb(reverb);
}

void EngineIo::slotPads(int slot, const synths::SoundPreset& sound)
{
    synths::SlotSynth* h = host(slot);
    synths::SynthEngine* engine = h ? engineFor(*h, sound.engine) : nullptr;
    if (!engine)
        return;
    const synths::PadMap& map = synths::padMapOf(sound.engine);
    const auto state = synths::padState(*engine, sound.params, map, sound.padOverrides, sound.pads);
    // Each parameter a pad direction is assigned to gets the value padState computed for it;
    // parameters without a state entry are left alone.
    for (int pad = 0; pad < 4; ++pad)
        for (int dir = 0; dir < 4; ++dir)
            for (const synths::PadAssign& a : synths::resolve(map, sound.padOverrides, pad, dir))
                if (const auto it = state.find(a.param); it != state.end())
                    engine->set(a.param, it->second);
}

void EngineIo::slotDelayTime(int slot, const std::string& engineId, double seconds)
{
    synths::SlotSynth* h = host(slot);
    // Only this engine's delay time changes, in seconds.
    if (synths::SynthEngine* engine = h ? engineFor(*h, engineId) : nullptr)
        engine->set("dly_time", seconds);
}

} // namespace tv8::app
