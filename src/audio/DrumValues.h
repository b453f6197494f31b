#pragma once
// The drums' settings as plain values: the voice parameters, the FM voice's
// state, the kit's chip mode, and the drums' two-letter keys and defaults.
// The kit plays them; the hub keeps, saves and sends them without the graph.
#include <string>

namespace tv8::mix {

constexpr int kDrumCount = 11;
constexpr int kClosedHat = 7;
constexpr int kOpenHat = 8;

struct DrumParams {
    double level = 1;
    double tune = 0;  // semitones
    double tone = 0.5;
    double decay = 0.5;
    double send = 0;  // echo-send gain
};

enum DrumEngine : int { kDrumAnalog = 0, kDrumFm = 1, kDrumHybrid = 2 };

struct DrumFmState {
    DrumEngine engine = kDrumAnalog;
    int algo = 0;
    double pEnv = 0;
    double pTime = 0.01;
    double ratio = 1;
    double fmAmt = 0;
    double fmDec = 0.03;
    double fb = 0;
    double warp = 0;
    double noise = 0;
    double dec = 0.5;
    double drive = 0;
    double blend = 0.5;
};

struct DrumChipState {
    bool on = false;
    double era = 0.5;
    double bits = 0.33;
    double rate = 0.3;
};

// "BD" .. "RD" for 0-10, empty otherwise.
std::string drumKey(int drum);
// 0-10 for a two-letter key, -1 for anything else.
int drumIndex(const std::string& key);
DrumFmState drumFmDefaults(int drum);
double drumSendDefault(int drum);

} // namespace tv8::mix
