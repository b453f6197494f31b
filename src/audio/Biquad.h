#pragma once
// One channel of a second-order IIR filter on the Web Audio biquad formulas
// (lowpass and highpass Q in dB), with up to one coefficient set per frame of
// a quantum.
#include "audio/Graph.h"

namespace tv8::wa {

enum class BiquadType : int {
    Lowpass = 0,
    Highpass = 1,
    Bandpass = 2,
    Lowshelf = 3,
    Highshelf = 4,
    Peaking = 5,
    Notch = 6,
    Allpass = 7,
};

class Biquad {
public:
    // Longest stretch filtered at once on the constant-coefficient path.
    static constexpr int kSliceFrames = 1024;

    // A new filter is the identity.
    Biquad();

    // Coefficient set `index` (0..127) for a normalised frequency (1 = Nyquist).
    void setParams(BiquadType type, int index, double frequency, double Q, double gainDb);
    // Stores a set divided by a0.
    void setNormalized(int index, double b0, double b1, double b2, double a0, double a1, double a2);

    // Filters n frames; source and destination may be the same buffer. Uses
    // one set per frame when hasSampleAccurateValues, else set 0 throughout.
    void process(const float* source, float* destination, int frames);

    // Frames after which the impulse response of set `index` stays below 2^-15.
    double tailFrame(int index, double maxFrame) const;

    // Clears the filter memory (not the coefficients).
    void reset();

    double b0[kQuantum];
    double b1[kQuantum];
    double b2[kQuantum];
    double a1[kQuantum];
    double a2[kQuantum];
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    bool hasSampleAccurateValues = false;
    double inputBuffer[kSliceFrames + 2];
    double outputBuffer[kSliceFrames + 2];
};

} // namespace tv8::wa
