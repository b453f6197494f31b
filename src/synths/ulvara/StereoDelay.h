#pragma once
// Mono-in, stereo-out feedback delay shared by the "ulvara" and "brown" engines.
// The feedback path is band-limited (about 60 Hz .. 6 kHz) and saturated; the
// delay time glides (60 ms), the input, dry and wet levels fade (10 ms), and the
// delay goes to sleep once it is off, faded out and silent for a line length.
#include <vector>

namespace ulvarap {

// Delay time in seconds for a normalised 0..1 value: 2 ms at 0, 250 ms at
// 0.40486956, 2000 ms at 1, exponential in between. Both engines fill
// Settings::time with it.
double delayTimeSeconds(double value01);

struct StereoDelay {
    struct Settings {
        bool on = false;
        double time = 0.375;   // seconds
        double feedback = 0.35;
        double stereo = 0.0;   // 0 two equal echoes, 1 ping-pong
        double mix = 0.25;
    };

    double sampleRate = 48000;
    double delaySamples = 0;   // smoothed
    double inputGain = 0;      // smoothed
    double dry = 1.0;          // smoothed
    double wet = 0;            // smoothed
    double slowCoef = 0, fastCoef = 0, lowpassCoef = 0, highpassCoef = 0;
    double lowpassLeft = 0, lowpassRight = 0, highpassLeft = 0, highpassRight = 0;
    std::vector<double> lineLeft, lineRight;
    unsigned writeIndex = 0;
    unsigned silentSamples = 0;
    bool running = false;

    // Sizes the lines for two seconds (plus a margin) and clears every state.
    // Allocates only when the lines must grow, so preparing again at the same
    // rate allocates nothing; call from the engine's prepare.
    void prepare(double rate);

    // Mixes the echo into both buffers in place. Allocates nothing. Before
    // prepare the buffers pass unchanged.
    void process(float* left, float* right, int frames, const Settings& settings);
};

} // namespace ulvarap
