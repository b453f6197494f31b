#pragma once

// Sound core of the "vudid" engine: a six-voice polysynth with one oscillator
// per voice (pulse, saw, sub-octave square, noise), a high-pass, a four-pole
// resonant low-pass, an ADSR, one shared delayed LFO, a three-mode chorus and
// a stereo delay. Voices run at twice the output rate and are decimated.
// Every call comes from the one thread that renders the slot; no locks.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vudid {

// Calibration constants, fixed at construction (defaults, or overrides from
// the environment variable VUDID_CAL).
struct Calib {
    double outGain = 1.03;
    double mixDrive = 0.3;
    double mixKnee = 1.7;
    double mixDrive0 = 0.25;
    double fbSat = 0.0;
    double inSat = 0.4;
    double chorusWet = 0.707;
    double chorusLp = 3000.0;
    double chorusNoiseDb = -82.0;
    double voiceNoiseDb = -73.0;
    double vcaGateMs = 1.0;
    double outLp = 12000.0;
    double decScale = 1.105;
    double relScale = 1.0;
    double f3_09 = 10000.0;
    double f3Top = 50000.0;
    double mixAsym = 0.0;
    double cho3Wet = 0.707;
    double cho3Sign = 1.0;
    double cho3Hp = 0.0;

    // Stores value under an exact key; false (and no change) for any other key.
    bool set(const std::string& key, double value);
};

// Piecewise curve through ascending xs, clamped at both ends; a log curve
// interpolates the logarithms of ys. Fixed capacity so the tables are
// constants and a curve costs no allocation.
struct Curve {
    static constexpr int kMax = 13;
    int n = 0;
    double xs[kMax] = {};
    double ys[kMax] = {};
    bool log = false;

    double operator()(double x) const;
};

extern const Curve kAtk, kDec, kRel, kLfoHz, kLfoPP, kLfoDel, kLfoRise, kHpf, kResK, kResComp,
    kVolDb, kTuneCents;

// The numbers saved in the state text, in order.
inline constexpr int kStateIds[40] = {0,  1,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                      18, 19, 20, 21, 35, 36, 37, 38, 45, 47, 54, 55, 56, 64,
                                      65, 70, 2,  3,  10001, 10002, 10003, 22, 25, 26, 27, 28};

// Gain G = g / (1 + g), g = tan(pi fc / rate), of a one-pole stage in the
// trapezoidal form; the bilinear first-order Butterworth with prewarping.
double stageGain(double fc, double rate);

// One trapezoidal one-pole low-pass step; the high-pass is input minus this.
inline double lowpassStep(double in, double& state, double G)
{
    const double v = (in - state) * G;
    const double out = state + v;
    state = out + v;
    return out;
}

inline constexpr int kDecimTaps = 47;
inline constexpr int kVoices = 6;
inline constexpr double kOutLimit = 3.981;

class Synth {
public:
    struct Voice {
        int32_t note = -1; // after transposition; -1 before first use (pitched as 60)
        int32_t key = -1;  // the note number that started it
        int32_t unisonSide = 0;
        bool gate = false;
        bool sustained = false;
        uint64_t order = 0;
        double phase = 0.0;
        double subFlip = 0.0;
        int32_t stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
        double env = 0.0;
        double releaseFrom = 0.0;
        double vca = 0.0;
        double ladder[4] = {0, 0, 0, 0};
        double hpState = 0.0;
        double age = 0.0;
        double lastInc = 0.0045833333;

        // Memos of the last pitch and cut-off exponents with their results:
        // while an exponent repeats exactly the costly powers and tangent are
        // skipped, with bit-identical results.
        double pitchExp = -1e300, pitchHz = 0.0;
        double cutExp = -1e300, cutG = 0.0, cutA = 0.0;
        int tuneNote = -1000;
        double tuneSemis = 0.0; // the tuning table's cents / 100 for tuneNote
        // The frequency the last phase increment was divided from (NaN: none).
        double incFrom = std::numeric_limits<double>::quiet_NaN();
    };

    explicit Synth(double sampleRate);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Back to the state of a newly made synth at the same rate, keeping the
    // buffers' storage and the calibration, so that it allocates nothing.
    void renew();

    void setParam(int number, double v);
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void pitchBend(int value);
    void controlChange(int number, int value);
    void releaseHeld();
    bool programChange(int program);
    static const char* presetName(int program);
    void process(float* left, float* right, int frames);

    static const std::vector<int>& stateIds();
    static std::string formatState(const std::vector<std::pair<int, double>>& pairs);
    std::string saveState() const;
    static bool parseState(const std::string& text, std::vector<std::pair<int, double>>& pairs);
    bool loadState(const std::string& text);

    // The decimation low-pass, normalised to unit sum.
    const double* decimCoefs() const { return fir.data(); }

    Calib calib;
    double sampleRate;
    double overRate;
    double params[128];
    double ext[4];
    bool pedal = false;
    Voice voices[kVoices];
    uint64_t serial = 0;
    double bend = 0.0;
    double lfoPhase = 0.0;
    uint32_t noiseSeed = 0x01234567u;
    uint32_t chorusSeed = 0x0089ABCDu;

    // Coefficients derived once per block.
    struct Coefs {
        double tune = 0, detune = 0;
        int octave = 0;
        double attack = 0, decay = 0, release = 0, gateSmooth = 0, sustain = 0;
        double lfoDelay = 0, lfoRise = 0, lfoInc = 0, lfoDepth = 0, bendRange = 0;
        double subLevel = 0, noiseLevel = 0, bgLevel = 0;
        double gHp = 0;
        double base = 0, k = 0, comp = 0;
        double outFactor = 0;
        double dlyTime = 0, dlyFb = 0, dlyCross = 0, dlyWet = 0, dlyDry = 1, dlyIn = 0;
        double dlySlow = 0, dlyFast = 0, dlyFbLp = 0, dly60 = 0;
        double aOut = 0, aCho = 0, choNoise = 0, aHp = 0;
    };

    Coefs c;
    Curve f3Map;

    std::vector<double> fir;
    std::vector<double> firRing;
    int firPos = 0;
    // How many of the ring's newest entries are zero, up to its length: a ring of zeros
    // filters to +0 (the sum starts at +0), so an idle engine skips the taps.
    int firZeros = 0;

    std::vector<double> chorusRing;
    int chorusPos = 0;
    double chorusPhase = 0.0;
    double choLpL = 0.0, choLpR = 0.0, choHp = 0.0;

    std::vector<double> dlyL, dlyR;
    int dlyPos = 0;
    bool dlyRunning = false;
    long dlySilence = 0;
    double dlyTimeS = 0.0, dlyInS = 0.0, dlyDryS = 1.0, dlyWetS = 0.0;
    double dlyLpL = 0.0, dlyLpR = 0.0, dlyHpL = 0.0, dlyHpR = 0.0;

    double outState = 0.0;

private:
    // A new synth; with a donor, it takes over the donor's buffers and
    // calibration instead of reading the environment.
    Synth(double sampleRate, Synth* donor);
    Synth& operator=(Synth&&) = default;

    // Values of a block's parameters alone, each taken once per block as the
    // same operation on the same numbers a voice's sample used to repeat.
    struct BlockValues {
        double lfoRise = 0;   // max(1e-4, rise)
        double bendCents = 0; // bend range x bend
        double pwDepth = 0;   // 0.4555 x width
        double cutBase = 0, cutLfo = 0, cutEnv = 0;
        double inSatScale = 0;
        bool inSat = false;
        double unison[kVoices] = {};
        double cutKey[kVoices] = {};
    };
    BlockValues h;

    void updateCoefs(double dt);
    void updateBlockValues();
    void envTick(Voice& v);
    // A voice's sample in three stages, so that the sounding voices' tanhs run
    // side by side between them: up to the mixer's drive, from the drive to
    // the ladder's input drive, and the ladder with the amplifier.
    // The front gives the voice's mix and its LFO after delay and rise (u).
    double voiceFront(Voice& v, double& u, double lfo, double dt, double unison);
    double voiceMiddle(Voice& v, double u, double mix, double cutKey);
    double voiceBack(Voice& v, double e);
    double delayRead(const std::vector<double>& ring, double delay) const;
    void delayTick(double& left, double& right);
    void chorusTick(double y, double& left, double& right);

    void startVoice(Voice& v, int key);
    static void releaseVoice(Voice& v);
    int chooseVoice() const;
};

} // namespace vudid
