#pragma once
// The General MIDI percussion notes of the eleven drum voices, in tv8::model::kDrumKeys
// order (BD SD LT MT HT RS HC CH OH CY RD), both ways: export writes kGmDrum, import maps
// any percussion note back through drumVoiceOf.
#include <array>

#include "model/Pattern.h"

namespace tv8::midi {

inline constexpr std::array<int, tv8::model::kDrumLaneCount> kGmDrum = {
    36, 38, 45, 47, 50, 37, 39, 42, 46, 49, 51};

// The drum voice 0-10 that plays a General MIDI percussion note, or -1 (every note outside
// 35-59, and tambourine, cowbell and vibraslap within it).
int drumVoiceOf(int note);

} // namespace tv8::midi
