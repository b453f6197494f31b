#pragma once

// The sound core of the "brown" engine: an analog-modelled synthesizer of six
// voices (mono by default), with one global LFO, a drive stage, an arpeggiator
// and a 96-step sequencer. Plain single-threaded C++: every call comes from the
// owner's rendering thread.

#include "synths/brown/BrownCurve.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace brown {

struct MidiOutEvent {
    int64_t sampleClock = 0;
    bool noteOn = false;
    int32_t channel = 0; // always 0
    int32_t note = 0;
    float velocity = 0.0f; // velocity / 127 for a note on, 0 for a note off
};

// One row of the core's parameter list: name and default (single precision).
struct ParamInfo {
    const char* name;
    float defaultValue;
};

inline constexpr int kNumParams = 76;
extern const ParamInfo kParams[kNumParams];

// Parameter numbers the core reads.
enum Param : int {
    pVolume = 1, pFineTune = 2, pOctave = 3, pPortaMode = 4, pPortaAmount = 5, pPoly = 8,
    pLfoRate = 10, pLfoWave = 11, pLfoTrigger = 12, pLfoSync = 13, pInv = 14, pDcoLfo = 15,
    pDcoPwm = 16, pDcoPwmSource = 17, pDcoRange = 18, pDcoLfoSnap = 19, pPulse = 20, pSaw = 21,
    pSubLevel = 22, pSubMode = 23, pNoise = 24, pNoiseWhite = 25, pCutoff = 26, pResonance = 27,
    pEnvelope = 28, pModulation = 29, pKeyboard = 30, pEnvFull = 31, pVolComp = 32, pVcaMode = 33,
    pAdsrMode = 34, pAttack = 35, pDecay = 36, pSustain = 37, pRelease = 38, pBenderFilter = 39,
    pBenderDco = 40, pBenderMod = 41, pVelVolume = 42, pVelEnvelope = 43, pArpSeqHold = 45,
    pArpSeqSync = 46, pArpSeqTempo = 47, pArpSeqLength = 48, pArpEnabled = 49, pArpMode = 50,
    pSeqEnabled = 52, pSeqRecord = 53, pPortamento = 54, pMainSync = 56, pDeClick = 57,
    pShuffle = 59, pFmPulse = 61, pFmSaw = 62, pFmSub = 63, pFmNoise = 64, pFmIntensity = 65,
    pSeqPauseRecord = 66, pEngineOff = 67, pMpe = 71, pDistortion = 73, pFilter12 = 74, pBypass = 75,
};

// Glide time curves (time to half and to 90 % of the interval), exposed for tests.
extern const Curve kGlideT50;
extern const Curve kGlideT90;

// Two-dimensional read of the fast-decay tables (rows for sustain 0, 0.25, 0.5).
double vcaFastLookup(const double (&table)[3][22], double x, double s);

class Synth {
public:
    // Cache-line aligned, as blockOut's rows: voices render on different
    // threads, and per-sample writes to a line two voices share would bounce
    // it between processors.
    struct alignas(64) Voice {
        bool active = false;
        bool gate = false;
        int32_t note = 60;
        int32_t channel = 0;
        int32_t velocity = 100;
        int64_t startOrder = 0;
        double pitch = 60;
        double glideFrom = 60;
        double glideElapsed = 0;
        bool glideLinear = false;
        double glideTime = 0;
        double glideTau = 0;
        double glideTau1 = 0;
        double oscPhase = 0;
        int32_t subStep = 0;
        double ladderState[4] = {0, 0, 0, 0};
        double inputGain = 1;
        double stageGain[4] = {1, 1, 1, 1};
        double dcState = 0;
        double aaState[4] = {0, 0, 0, 0};
        double noiseLp1 = 0;
        double noiseLp2 = 0;
        // envelope
        int32_t envStage = 0; // 0 idle, 1 attack, 2 decay and sustain, 3 release
        double level = 0;
        double envPhase = 0;
        double releaseLevel = 0;
        double fastRemain = 0;
        double vcaFastRemain = 0;
        double vcaFastAmount = 0;
        double envOut = 0;
        double envOutAtRelease = 0;
        double levelAtRelease = 0;
        double envVca = 0;
        // rendering
        bool fresh = false;
        bool freeRunning = false;
        double pmOffset = 0;
        double fmSmoothed = 1;
        double glideMid = 60;
        double vcaGain = 0;
        double velocityGain = 1;
        // The pitch ratio and the filter coefficients of the last sample, with
        // the inputs they came from; recomputed only when an input changes (bit
        // for bit), so a held note skips its pow, log2 and tan calls. The
        // coefficients come from the clamped cut-off: an exponent that moves
        // while the cut-off stays at its clamp leaves them as they are.
        bool pitchKnown = false;
        double pitchExponent = 0;
        double pitchRatio = 1;
        bool filterKnown = false;
        double filterExponent = 0, filterRes = 0, filterRate = 0, filterDtOs = 0, filterW = 0;
        double filterFc = 0, filterK = 0, filterG = 0, filterHfGain = 0;
    };

    struct SeqStep {
        int32_t note = 60;
        int32_t velocity = 63;
        bool rest = false;
    };

    struct HeldKey {
        int32_t note;
        int32_t channel;
    };

    Synth();

    // Back to the state of a newly made core, keeping the storage of its lists,
    // so that it allocates nothing.
    void renew();
    void reset();
    void setSampleRate(double sampleRate);
    void setParam(int number, double value);
    double param(int number) const { return (number >= 0 && number < kNumParams) ? params[number] : 0.0; }
    void noteOn(int channel, int note, int velocity);
    void noteOff(int channel, int note);
    void pitchBend(int channel, int value);
    void controlChange(int channel, int controller, int value);
    void process(float* left, float* right, int frames);

    // A block of up to kBlock frames with no call in between, rendered voice by
    // voice (on any threads) and then summed: the same samples as process.
    // planBlock works out what the voices share for every frame (LFO, smoothed
    // levels, bend, each voice's noise) and lists the voices that render, in
    // order; each of them is then rendered once with renderBlockVoice, and
    // finishBlock sums them in voice order, frame by frame, then drives.
    static constexpr int kBlock = 128;
    // Whether a block may render apart now: not while the arpeggiator's clock,
    // which starts notes within a block, runs.
    bool rendersApart() const { return polyOn() && !clockRunning; }
    int planBlock(int frames, int* order);
    void renderBlockVoice(int voice);
    // The same for count planned voices in step: the same samples as one at a
    // time, with the voices' independent work side by side.
    void renderBlockVoices(const int* voices, int count);
    void finishBlock(float* left, float* right);

    std::string saveState() const;
    bool loadState(const std::string& text);

    // Step length in samples as the clock would time it now.
    double stepSamples() const;

    // Pieces of the sound, public so that tests can check them directly.
    double cutoffHz(double value) const;
    double kOfRes(double resonance) const;
    double kAdjAt(double resonance) const;
    // Measured cutoff correction in cents for a cutoff in Hz, blended between the
    // 48 kHz and 96 kHz tables by the sample rate.
    double cutoffCorrectionCents(double fcc, double resonance) const;
    double nextNoise();
    double distort(double x);

    // Read-only views for tests and meters.
    const Voice& voice(int i) const { return voices[i]; }
    double sampleRateHz() const { return sampleRate; }
    int64_t clock() const { return sampleClock; }
    bool clockIsRunning() const { return clockRunning; }
    int currentArpNote() const { return currentNote; }
    int recordPosition() const { return recordPos; }
    const SeqStep& seqStep(int i) const { return seqSteps[i]; }
    void setSeqStep(int i, SeqStep step) { seqSteps[i] = step; }
    double lfoPhaseNow() const { return lfoPhase; }
    double lfoValueNow() const { return lfoValue; }
    double bend() const { return bendTarget; }
    double wheel() const { return modWheel; }

    std::vector<MidiOutEvent> midiOut;
    double tempo = 120;

    static constexpr int kVoices = 6;
    static constexpr int kSeqSteps = 96;

private:
    // A new core; with a donor, it takes over the donor's list storage.
    explicit Synth(Synth* donor);

    bool polyOn() const { return params[pPoly] > 0.0; }
    bool playsDirectly() const;
    int seqLength() const;
    void startNote(Voice& v, int note, int velocity, int channel, bool legato, bool returnToHeld);
    void releaseVoice(Voice& v);
    void emitMidi(bool on, int note, int velocity);
    static double gainVolume(double v);
    void resetVoice(Voice& v);
    void glideTick(Voice& v, double dt);

    // What the voices share at one frame.
    struct Frame {
        double lfo = 0, lfoPhase = 0, lfoSin = 0, lfoValue2 = 0, cutoffLog2 = 0, bend = 0;
        double pulse = 0, saw = 0, sub = 0, noise = 0, volume = 0;
        bool retrigger = false;
    };
    // The constants of one process call or block.
    struct Step {
        double dt, aVol, aCut, aBend, slew, volumeTarget;
    };
    Step beginStep();
    // Advances the shared state by one frame.
    Frame frameStep(const Step& st);
    // The smoothed controls' step of one frame; false when it left every one as it was,
    // bit for bit, so that further steps with the same targets leave them too.
    bool smootherStep(const Step& st);
    // One step of the smoothed controls (volume, cut-off, levels, bend); frameStep's and
    // smootherStep's.
    void stepSmoothers(const Step& st);
    // Frames with no voice to render and none that can start (no clock): the shared state
    // moves on as frameStep moves it, and the output is the drive's answer to +0.
    void restFrames(const Step& st, float* left, float* right, int frames);
    // log2 of the smoothed cutoff in Hz, worked out again only when it moved.
    double cutoffLog2Now();
    // What one voice holds still through one frame.
    struct VoiceFrame {
        double g, k, hfGain, inGain, seedGain, duty, inc;
        int os;
        bool fresh; // the voice's first frame: its first step takes the seed
    };
    double renderVoice(Voice& v, const Frame& f, double dt, uint32_t& noiseGen);
    // renderVoice in three parts: the frame's values, one oversampled step's
    // filter input, and the amplifier after the last step.
    VoiceFrame prepareVoice(Voice& v, const Frame& f, double dt);
    // prepareVoice's coefficients for a new clamped cut-off fc, stored in the voice.
    void filterCoefficients(Voice& v, double fc, double res, double dtOs, double w);
    // prepareVoice without the filter's values (g, k, hfGain, inGain, seedGain),
    // and the exponent of the frame's cut-off; filterValues fills them in.
    VoiceFrame prepareControls(Voice& v, const Frame& f, double dt, double& fcExponent);
    void filterValues(VoiceFrame& vf, double fc, double k, double g, double hfGain) const;
    // The filter's values of a run of a voice's frames, as prepareVoice gives them.
    void filterRun(Voice& v, VoiceFrame* vf, const double* fcExponent, int count);
    // What filterInput reads of the parameters and rate constants, which hold
    // through a call or block.
    struct InputConsts {
        double gd, ga, a1, a2, I, subMode;
        bool whiteNoise, fmPulse, fmSaw, fmSub, fmNoise;
    };
    InputConsts inputConsts() const;
    double filterInput(Voice& v, const VoiceFrame& vf, const Frame& f, int step, uint32_t& noiseGen,
                       const InputConsts& ic);
    // filterInput of pairs of voices side by side (voices 2q and 2q + 1),
    // each pair that needs no FM and no edge's correction in this step in
    // lanes, the others one at a time; x[i] for voice i.
    void inputPairs(Voice* const* vs, const VoiceFrame* const* vf, int pairs, const Frame& f, int step,
                    uint32_t* noise, const InputConsts& ic, double* x);
    // A frame's oversampled steps through the ladder: its output before the
    // amplifier (the 12 dB tap where chosen). filterFrames runs two to six
    // voices in step, each with its own noise, with the samples of filterFrame;
    // ladderFrames is its ladder part, given the steps' inputs [step][voice].
    double filterFrame(Voice& v, const VoiceFrame& vf, const Frame& f, uint32_t& noiseGen);
    void filterFrames(Voice* const* vs, const VoiceFrame* const* vf, int count, const Frame& f, uint32_t* noise,
                      double* y);
    void ladderFrames(Voice* const* vs, const VoiceFrame* const* vf, int count, const double (*x)[kVoices], double* y);
    double amplify(Voice& v, double y, double dt);
    // amplify's gain for the frame, without the sample.
    void vcaStep(Voice& v, double dt);
    // A planned block's frames in runs: first the controls of a run's frames
    // (glide, envelope, pitch, cut-off chain, amplifier gain), which never
    // wait for the sound, so that their long calls of one frame overlap the
    // next frame's; then the sound of those frames. Every voice's values come
    // in the same order as frame by frame, so the samples are the same.
    static constexpr int kRun = 16;
    void controlRun(Voice& v, int first, int count, VoiceFrame* vf, double* vca);
    // The filter inputs of a run's frames and steps, x[frame][step][voice],
    // for count planned voices of the given ranks: they never wait for a
    // ladder, so they are worked out ahead of the ladders, the voices' chains
    // side by side.
    void inputRun(Voice* const* vs, int count, const int* rank, int first, int runLength,
                  const VoiceFrame (*vf)[kRun], double (*x)[2][kVoices]);
    double ladderStep(Voice& v, double x, double g, double k, double hfGain, double& y2out);

    void triggerEnv(Voice& v);
    void envTick(Voice& v, double dt);
    double lfoTick(double dt);
    // lfoTick in two: the state's step, and the output worked out from the state alone
    // (a run of steps needs the output only after its last).
    void lfoAdvance(double dt);
    double lfoShape();
    double lfoRandom();

    void recordNote(int note, int velocity);
    void handOverKey(int channel, int note, int velocity);
    void releaseHandedKey(int note);
    void arpTick();
    void playSeqOrArpNote(int note, int velocity);
    void stopSeqArpNote();
    uint32_t arpRandom();

    double sampleRate = 48000;
    double invSampleRate = 1.0 / 48000;
    double params[kNumParams] = {};
    int64_t sampleClock = 0;
    int64_t voiceCounter = 0;
    std::vector<HeldKey> heldKeys;
    std::vector<int32_t> heldVelocities;
    bool sustainDown = false;
    std::vector<HeldKey> sustainedKeys;
    double bendTarget = 0;
    double bendSmoothed = 0;
    double channelBend[16] = {};
    double modWheel = 0;
    double lastPitch = 60;
    bool hasLastPitch = false;
    Voice voices[kVoices];

    // LFO
    double lfoPhase = 0;
    double lfoValue = 0;
    double lfoHold = 0;
    double lfoNoiseSlow = 0;
    double lfoNoiseFast = 0;
    double lfoValue2 = 0;
    bool lfoCycleStart = false;

    // drive history, newest first
    double driveIn[6] = {};
    double driveClip[21] = {};

    uint32_t noiseState = 0x12345678u;
    uint32_t lfoRandomState = 0x9E3779B9u;
    uint32_t arpRandomState = 0x2545F491u;

    double volumeGain = 0;
    double cutoffSmoothed = 0;
    // A value worked out from one input and kept with that input, bit for bit, so that it is
    // worked out again only when the input moves: the same bits as working it out each time.
    struct Kept {
        bool known = false;
        double from = 0;
        double value = 0;
        template <class Work>
        double get(double x, Work work)
        {
            if (!known || std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(from)) {
                known = true;
                from = x;
                value = work(x);
            }
            return value;
        }
    };
    // log2 of cutoffHz(cutoffSmoothed); the LFO's rate in Hz and the drive's gain, curves with
    // a log and an exp per look, asked every frame while their parameters hold still.
    Kept cutoffLog2Kept;
    Kept lfoHzKept;
    Kept driveGainKept;
    double pulseLevel = 0;
    double sawLevel = 0;
    double subLevel = 0;
    double noiseLevel = 0;
    bool needsInit = true;

    // Factors that depend only on the sample rate, computed at the start of each
    // process call (same expressions as per frame, so the same bits).
    struct RateConsts {
        double gateFall = 0, gateRiseDeclick = 0, gateFallDeclick = 0, envFollow = 0, envFallDeclick = 0;
        double fastDecay = 0, lfoSlow = 0, lfoFast = 0;
        double w = 0, gd = 0, ga = 0, a1 = 0, a2 = 0;
        // The cutoff's fixed shift of 1.2 cents and the blend of the two
        // cutoff correction tables.
        double centsShift = 1, tableBlend = 0;
    } rc;
    void updateRateConsts();
    // What every voice works out from the parameters alone, which hold still
    // through one call or planned block: worked out once at its start, with
    // the voice's own expressions, so with the same bits.
    struct ParamConsts {
        double vibCents = 0, envDepth = 0, modPP = 0;
        double k = 0;
        bool resAdjusts = false;
        double resAdjust = 1;
        double decayFactor = 1, vcaFastFactor = 1;
    } pc;
    void updateParamConsts(double dt);
    void updateEnvConsts(double dt);
    // The step's factors are a pure function of the sample rate, and the parameter
    // constants of the parameters and dt (updateParamConsts reads nothing else): each
    // set is kept with its inputs, bit for bit, and worked out again only when one moves.
    struct StepKept {
        bool known = false;
        double rate = 0, dt = 0;
        double aVol = 0, aCut = 0, aBend = 0, slew = 0;
    } stepKept;
    struct ParamsKept {
        bool known = false;
        double dt = 0;
        double params[kNumParams] = {};
    } paramsKept;
    Kept volumeTargetKept;
    // True while the drive's history holds only +0, where distort(+0) leaves it so and
    // gives the same value each frame.
    bool driveAtRest() const;
    // distort(sum) over a run of frames. With no voice every sum is +0: once the drive has
    // taken a +0 from a history of +0 and kept that history, each further such frame gives
    // the same value and history, so the value is repeated without the call.
    struct SteadyDrive {
        bool steady = false;
        double y = 0;
    };
    double distortSteady(double sum, bool noVoice, SteadyDrive& d);
    // cutoffCorrectionCents from log2(max(fcc, 1)) and the table blend.
    double correctionCents(double log2Fcc, double resonance, double blend) const;

    // The planned block.
    int blockFrames = 0;
    int blockVoices = 0;
    int blockOrder[kVoices] = {};
    double blockDt = 0;
    Frame blockFrame[kBlock];
    uint32_t blockNoise[kBlock][kVoices] = {};
    alignas(64) double blockOut[kVoices][kBlock] = {};

    // arpeggiator and sequencer
    SeqStep seqSteps[kSeqSteps];
    int32_t recordPos = 0;
    bool clockRunning = false;
    double clockPhase = 0;
    double nextTick = 0;
    bool clockInBeats = false;
    int32_t arpIndex = -1;
    int64_t stepCount = 0;
    int32_t currentNote = -1;
    std::vector<int32_t> arpNotes;
    std::vector<int32_t> arpOrder; // scratch for one step's order
    bool latchNewChord = false;
    int32_t playPos = 0;
    int32_t transposeKey = 60;
};

} // namespace brown
