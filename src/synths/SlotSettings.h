#pragma once

// A slot's engine-independent sound settings that the slot host consumes.

namespace tv8::synths {

// The slot reverb as the user sets it.
struct SlotReverb {
    bool on = false;
    double size = 0.6;
    double decay = 0.4;
    double mix = 0.25;
};

// CHIP MODE as the user sets it. The slot host reads on, arp, speed, vibrato,
// bits, rate, steps and width; wave and era reach the sound elsewhere.
struct SlotChip {
    bool on = false;
    int wave = 1;       // 0 "12.5%", 1 "25%", 2 "50%", 3 "TRI", 4 "NOISE"
    int arp = 0;        // 0 "OFF", 1 "UP", 2 "DOWN", 3 "UP/DN"
    double speed = 0.6;
    double vibrato = 0.0;
    double bits = 0.33;
    double rate = 0.3;
    double steps = 0.6;
    double width = 0.6;
    double era = 0.5;
};

} // namespace tv8::synths
