#pragma once

// A slot's engine-independent sound settings: the voice and delay, the reverb and CHIP MODE.

namespace tv8::synths {

// The VOICE & DELAY settings of a slot, expressed through each engine's own parameters.
struct SlotVoice {
    bool poly = true;           // engines "ulvara" and "brown"
    bool unison = false;        // engines "vudid" and "ulvara"
    bool delay = false;
    double time = 0.404869556;  // on the delay-time scale, about 250 ms
    double feedback = 0.3;
    double stereo = 0.3;
    double mix = 0.3;
    bool sync = false;          // the delay time follows the tempo
    int div = 7;                // synced division index, "1/8."

    bool operator==(const SlotVoice&) const = default;
};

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

    // ERA sets bits, rate, steps and width together from one 0..1 value (clamped). A value
    // that is not finite changes nothing: it would otherwise make all four NaN.
    void setEra(double value);
};

} // namespace tv8::synths
