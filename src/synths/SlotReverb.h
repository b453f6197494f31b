#pragma once

// The reverb inside every slot host: pre-delay, four allpass diffusers and a
// feedback network of eight modulated, damped delay lines mixed through an
// 8 x 8 Hadamard matrix, blended with the dry signal at equal power. Single
// precision throughout except the sample rate and the buffer sizes.

#include <vector>

namespace tv8::synths::fx {

class Reverb {
public:
    struct Params {
        float mix, size, decay, damping, preDelay;
    };
    struct Line {
        std::vector<float> samples;
        int writeIndex = 0;
        float damped = 0.0f;
    };
    struct Diffuser {
        std::vector<float> samples;
        int index = 0;
    };
    struct PreDelay {
        std::vector<float> samples;
        int index = 0;
    };

    // 60 dB decay time in seconds of a decay setting: 0.3 s at 0, 20 s at 1.
    static float decaySeconds(float decay);

    // Sizes and clears every buffer for the rate; allocates. Current values
    // jump to the targets.
    void prepare(double sampleRate);
    // Clears every buffer, index and low-pass state; phases and parameters stay.
    void reset();
    void updateCoefficients();
    static float readFrac(const std::vector<float>& buf, int index, float delay);
    // In place; a null right means a mono input and output.
    void process(float* left, float* right, int count);

    double sampleRate = 48000.0;
    Params target{0.0f, 0.6f, 0.5f, 0.6f, 0.1f};
    Params current{0.0f, 0.6f, 0.5f, 0.6f, 0.1f};
    bool active = false;
    Line lines[8];
    float lineLength[8] = {};
    float lineGain[8] = {};
    float lfoPhase[8] = {};
    Diffuser diffusers[4];
    int diffuserDelay[4] = {};
    PreDelay preDelay;
    float dampCoef = 0.0f;
};

} // namespace tv8::synths::fx
