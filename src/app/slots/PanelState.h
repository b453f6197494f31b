#pragma once
// The hub's panel state: the pedal, bend and wheel, the master level, the pressed
// keys and the note display's timer. Owned by the hub through Tavrin::panel and touched only
// with the hub's lock held (the MIDI callback takes it too).
#include <cstdint>
#include <set>

namespace tv8::app {

struct PanelState {
    // Panel knobs and live input (src/app/slots/TavrinPanel.cpp, src/app/input/TavrinInput.cpp).
    bool sustain = false;
    double pitchBend = 0;
    double modWheelPercent = 0;     // 0..100, whole numbers
    double instrumentMaster = 100;  // percent
    std::set<int> highlightedKeys;  // the pressed keys, 0..127

    // Live input (src/app/input/TavrinInput.cpp).
    std::int32_t noteDisplayTimer = 0;
};

} // namespace tv8::app
