#pragma once
// The free helpers of the slot sound settings: the JSON forms of a sound and of the voice,
// CHIP MODE and reverb settings (written into sessions, projects and style files), the pad
// knob ids and the factory pad map of each engine. The readers are forgiving: a member of
// the wrong type keeps its starting value and numbers are clamped. No hub lock is needed;
// the pad map table is built once, on first use, and only read afterwards.
#include <string>

#include "model/Json.h"
#include "sounds/PadMap.h"
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::synths {

// The sound file text parsed into an object value.
json::Value soundToJson(const synths::SoundPreset& sound);
// False, sound unchanged, when the value is not an object; otherwise the sound file reader's
// result on the value's compact text.
bool soundFromJson(const json::Value& value, synths::SoundPreset& sound);

json::Value voiceToJson(const synths::SlotVoice& voice);
// The base with every valid member taken over; the base for a null or non-object value.
synths::SlotVoice voiceFromJson(const json::Value* value, const synths::SlotVoice& base);
json::Value chipToJson(const synths::SlotChip& chip);
synths::SlotChip chipFromJson(const json::Value* value); // starts from the defaults
json::Value reverbToJson(const synths::SlotReverb& reverb);
synths::SlotReverb reverbFromJson(const json::Value* value); // starts from the defaults

// "knobPad" + the pad id capitalised + "X" or "Y"; pad 0..3 ("tone", "space", "motion",
// "shape"), other pads clamp into that range.
std::string padKnobId(int pad, bool yAxis);
// The factory pad map of an engine id; the empty pad map for an unknown id.
const synths::PadMap& padMapOf(const std::string& engineId);

} // namespace tv8::synths
