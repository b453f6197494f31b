// Stand-in for the voice mapping and the slot sound settings until they land: the default
// voice, no pad knobs, and a host that only gets the tempo and the first engine.
// Delete this file when the real operations exist.
#include "app/Tavrin.h"
#include "synths/SlotSynth.h"
#include "synths/VoiceMapping.h"

namespace tv8::synths {

SlotVoice voiceOf(const SoundPreset&)
{
    return SlotVoice{};
}

} // namespace tv8::synths

namespace tv8::app {

void Tavrin::initSoundKnobs() {}
void Tavrin::syncPadKnobs() {}
void Tavrin::delaySyncFollow() {}

void Tavrin::slotSoundApply(int slot)
{
    synths::SlotSynth* host = port.slotSynth(slot);
    if (!host)
        return;
    host->tempo.store(bpm);
    host->selectEngine(0);
}

} // namespace tv8::app
