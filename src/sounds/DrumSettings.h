#pragma once
// The drum voices' settings as names and JSON: the five sound fields and the FM fields
// addressed by name, the FM knob ranges that stored and kit values are clamped to, the
// stored FM object ("drumFm.v2") and the chip object ("drumChip.v1", styles, projects).
// Plain functions of values, no hub and no lock. The readers never fail: whatever the
// text holds, each voice and each member falls back to its default on its own.
#include <array>
#include <string>

#include "audio/DrumValues.h"
#include "model/Json.h"

namespace tv8::synths {

// One FM knob and the range its stored and kit values are clamped to.
struct DrumFmKnob {
    const char* name;
    double min;
    double max;
};

inline constexpr std::array<DrumFmKnob, 11> DRUM_FM_KNOBS = {{
    {"pEnv", 0, 60},
    {"pTime", 0.001, 0.5},
    {"ratio", 0.25, 12},
    {"fmAmt", 0, 1},
    {"fmDec", 0.002, 3},
    {"fb", 0, 1},
    {"warp", 0, 1},
    {"noise", 0, 1},
    {"dec", 0.015, 4},
    {"drive", 0, 1},
    {"blend", 0, 1},
}};

using DrumFmVoices = std::array<mix::DrumFmState, mix::kDrumCount>;

// "level", "tune", "tone", "decay" or "send"; null for any other name, so that a name
// nobody reads back can never change a voice.
double* paramField(mix::DrumParams& p, const std::string& name);
// One of the eleven DRUM_FM_KNOBS names; null for any other name.
double* fmField(mix::DrumFmState& s, const std::string& name);

// "fm", "hybrid", or "analog" for every other value.
const char* drumEngineName(mix::DrumEngine engine);

// The stored FM object: one member per voice key, each {"engine", "algo", then the knobs}.
json::Value drumFmToJson(const DrumFmVoices& fm);
// The stored FM text read back over each voice's defaults, every voice on engine fm. A
// null text (no stored value), a text that does not parse or that is not an object gives
// the defaults.
DrumFmVoices drumFmFromText(const std::string* text);

json::Value drumChipToJson(const mix::DrumChipState& s);
// The defaults with "on" taken when it is a bool and "era", "bits", "rate" when they are
// finite numbers, clamped to 0..1. A null pointer or a non-object gives the defaults.
mix::DrumChipState drumChipFromJson(const json::Value* v);

} // namespace tv8::synths
