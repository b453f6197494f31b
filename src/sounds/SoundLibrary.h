#pragma once
// The process-wide sound library: the factory sounds and the user's sound folder.
#include <string>

#include "sounds/SoundPreset.h"

namespace tv8::app {

// The default sound of a slot role ("BASS", "CHORDS", "LEAD", "PAD").
tv8::synths::SoundPreset defaultSoundFor(const std::string& role);

} // namespace tv8::app
