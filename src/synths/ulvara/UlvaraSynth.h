#pragma once
// One monophonic voice of the "ulvara" engine: three oscillators with
// cross-modulation, hard sync and drift, pink noise, a resonant state-variable
// filter, two envelopes, an LFO with tempo sync and a vibrato. It keeps its
// own held-key list with note priority, retriggered or legato envelopes and
// glide. The voice runs at twice the output rate and decimates with a 47-tap
// windowed-sinc low-pass. No locks, no atomics: one rendering thread drives it.
#include <array>
#include <cstdint>
#include <vector>

namespace ulvara {

constexpr int kNumParams = 93;

// Start values of the 93 parameters, stored as single-precision numbers.
extern const std::array<float, kNumParams> PARAM_DEF;
// A fixed, distinct 32-bit id per parameter index, for setParamId.
extern const std::array<std::uint32_t, kNumParams> PARAM_ID;

// Cache-line aligned: the voices of one engine render on different threads,
// and per-sample writes to a line two voices share would bounce it between
// processors.
class alignas(64) Synth {
public:
    struct Env {
        std::int32_t stage = 0;  // 0 idle, 1 attack, 2 decay/sustain, 3 release
        double level = 0;
        double gap = 0;          // seconds left of a retrigger gap
    };

    explicit Synth(double sampleRate);

    // Back to the state of a new voice at the same rate, keeping the held-key
    // list's storage, so that it allocates nothing.
    void renew();

    void setParam(int index, double v);
    void setParamId(std::uint32_t id, double v);
    double param(int index) const { return (index >= 0 && index < kNumParams) ? p_[index] : 0.0; }

    void noteOn(int note, int velocity);
    void noteOff(int note);
    // value 0..16383, 8192 centre; the range comes from parameter 75.
    void pitchBend(int value);
    void aftertouch(int value);
    // The held note that the priority rule picks, -1 when no key is held.
    int selectNote() const;

    // One sample at the oversampled rate; lfoOut receives the LFO value.
    double sample(double& lfoOut);
    // Overwrites frames samples of both buffers with the voice's output.
    void process(float* left, float* right, int frames);

    // Song tempo in beats per minute, read by the LFO when tempo sync is on.
    double tempo = 120;

    // Read-only views for tests and the adapter.
    int note() const { return note_; }
    int velocity() const { return velocity_; }
    bool gate() const { return gate_; }
    double pitch() const { return pitch_; }
    double bend() const { return bend_; }
    const std::vector<std::int32_t>& held() const { return held_; }
    const Env& env1() const { return env1_; }
    const Env& env2() const { return env2_; }
    double glideDuration() const { return glideDuration_; }
    double lastLfoRate() const { return lfoRate_; }
    double lastCutoff() const { return lastCutoff_; }
    double overRate() const { return overRate_; }
    // The output smoothing low-pass: b0, b1, b2, a1, a2 (a0 normalised to 1).
    std::array<double, 5> smoothingCoefficients() const { return {sb0_, sb1_, sb2_, sa1_, sa2_}; }
    const std::array<double, 47>& decimationCoefficients() const { return fir_; }

private:
    // A new voice; with a donor, it takes over the donor's held-key storage.
    Synth(double sampleRate, Synth* donor);

    // One sample at the oversampled rate in two halves. control() advances
    // everything the sound path only reads (glide, envelopes, LFO, vibrato,
    // oscillator 3, drift, noise, the pitches and the cut-off's exponent);
    // sound() is given the exp2 of its pitches (and of the cut-off when it
    // moved), runs the oscillators, the filter and the output, and gives
    // false when the voice is silent (the sample is 0), else the sample is
    // gain * tanh(arg). Nothing in control() reads what sound() writes, so
    // several samples' controls may run before their sounds.
    struct Control {
        double octaves[2];  // oscillators 1 and 2, octaves from A4
        double exponent;    // the cut-off's log2 Hz, when newCutoff
        double E1p4, w3, pw1, pw2, L1, L2, L3, noise;
        bool newCutoff;
    };
    void control(double& lfoOut, Control& c);
    bool sound(const Control& c, double power1, double power2, double cutoffPower, double& arg, double& gain);
    bool step(double& lfoOut, double& arg, double& gain);
    // process() in the plain build and in one for processors with AVX2.
    void processFrames(float* left, float* right, int frames);
    void processAvx2(float* left, float* right, int frames);
    void startNote(int n, int v, bool retrigger);
    void gateGap();
    void envTick(Env& env, int which, double sustain);
    double lfoValue(double rate);
    bool mono() const { return p_[61] < 0.525; }
    int octave() const;

    double sampleRate_, overRate_, dt_;
    std::array<double, kNumParams> p_{};

    std::vector<std::int32_t> held_;
    std::int32_t note_ = -1;
    std::int32_t velocity_ = 100;
    bool gate_ = false;
    double pitch_ = 6000;

    double glideTarget_ = 6000, glideElapsed_ = 0, glideDuration_ = 0;
    double glideStartRatio_ = 1, glideTargetRatio_ = 1;

    double bend_ = 0;
    std::int32_t pressure_ = 0;

    Env env1_, env2_;
    double lfoPhase_ = 0, lfoHeld_ = 0, lfoAge_ = 1e9, lfoRate_ = 0;
    double vibPhase_ = 0;

    double phase1_ = 0, phase2_ = 0, phase3_ = 0;
    double drift1_ = 0, drift2_ = 0;
    double pink_[7] = {0, 0, 0, 0, 0, 0, 0};
    double s1_ = 0, s2_ = 0;
    double lp1_ = 0, lp2_ = 0, y1_ = 0, y2_ = 0;  // smoothing biquad memories
    double bpPrev1_ = 0, bpPrev2_ = 0;            // band output of the last two samples
    double lastCutoff_ = 0;

    std::uint32_t genDrift1_ = 11, genDrift2_ = 23, genNoise_ = 12345, genLfo_ = 777;

    double sb0_ = 0, sb1_ = 0, sb2_ = 0, sa1_ = 0, sa2_ = 0;
    double cutoffTop_ = 0;
    double driftScale_ = 0;

    std::array<double, 47> fir_{};
    // The decimation rings, one frame's two samples per position: the even
    // (first) and the odd (second) samples of the last kRing frames, each
    // stored twice over so that the windows of four neighbouring frames are
    // always contiguous.
    static constexpr int kRing = 32;
    std::array<double, 2 * kRing> ringEven_{}, ringOdd_{};
    int ringPos_ = 0;  // next frame's position

    // Caches of pitch-only calibration lookups (recomputed when the key changes).
    double lvlKey_[3] = {1e300, 1e300, 1e300};
    double lvlGain_[3] = {1, 1, 1};
    double tuneKey_[2] = {1e300, 1e300};
    double tuneOffset_[2] = {0, 0};
    double mapKey_ = 1e300, mapLog_ = 0;  // cut-off control to log2 Hz
    double f3Key_ = 1e300, f3Hz_ = 0;     // oscillator 3's pitch to its frequency

    // Quantities that change only with a parameter, the note, its velocity or
    // the pressure; refresh() recomputes them when one of those changed.
    void refresh();
    bool dirty_ = true;
    int oct_ = 0;
    double tuneCents_ = 0;
    double attackCoef_[2] = {0, 0};
    double decayMul_[2] = {0, 0};
    double c3Velocity_ = 0;
    double fmScale_[2] = {0, 0};
    double g1_ = 1, g2_ = 1, g3_ = 1;
    double env2Vcf_ = 0;
    double cutOctaves_ = 0;
    double resonance_ = 0;
    double mode_ = 0;
    double outGain_ = 0;
    // Parameter-only parts of the per-sample sums, each the very double the
    // sum used to compute in its place.
    double octCents_ = 0;                // 1200 * oct_
    double oscOffset_[3] = {0, 0, 0};    // (p - 0.5) * 4800 of oscillators 1, 2 and 3
    double vibInc_ = 0, vibDepth_ = 0;   // vibrato phase step and depth
    double introTime_ = 0;               // 10 * p39, the LFO's fade-in
    double sawAmount_[2] = {0, 0}, pulseAmount_[2] = {0, 0};
    bool pwMod_[2] = {false, false};     // the pulse width follows its source
    double pwBase_[2] = {0, 0}, pwDepth_[2] = {0, 0}, pwFixed_[2] = {0, 0};
    double mix3_ = 0;                    // g3 * oscillator 3's mix amount
    double noiseAmount_ = 0;
    double oneMinusMode_ = 1;
    double cutoffFixed_ = 0;             // the cut-off control when no source moves it
    bool cutoffMoves_ = true;
    // The LFO rate for the parameters and the tempo it was computed at.
    void updateRate();
    double rateTempo_ = 0;
    double bendCents_ = 0;               // 100 * bend_
    // The filter coefficients for the last cut-off exponent (the key moves
    // in control(), the coefficients in sound()).
    double filterKey_ = 1e300;
    double fc_ = 0, g_ = 0, k_ = 0, denom_ = 1;
};

} // namespace ulvara
