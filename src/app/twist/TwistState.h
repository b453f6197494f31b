#pragma once
// TWIST IT's part of the hub: the sentence under it, the panel's fold, the last preset
// picked and the timer that clears the fresh marks. The pending result and the controls
// live with each pattern. Read and written with the hub's lock held.
#include <cstdint>
#include <string>

namespace tv8::app {

// Owned by the hub as Tavrin::twist.
struct TwistState {
    // ------ TWIST IT on a pattern (src/app/twist/TavrinTwist.cpp); the panel's fold and the
    // last preset with the commands and presets (TavrinTwistCommands.cpp, TavrinPresets.cpp)
    std::string twistMessage;     // the sentence under TWIST IT
    std::int32_t freshTimer = 0;  // clears the fresh marks; shared with the lens clicks
    bool twistOpen = false;       // the TWIST IT panel is unfolded
    int lastPreset = -1;          // the index of the last preset picked
};

} // namespace tv8::app
