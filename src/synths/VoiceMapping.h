#pragma once
// The translation between a slot's voice settings and each engine's own parameters.
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::synths {

// The slot voice settings held in a sound's parameters.
SlotVoice voiceOf(const SoundPreset& sound);

} // namespace tv8::synths
