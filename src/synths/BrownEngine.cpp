/*
 * Puts one brown::Synth core behind the SynthEngine interface, with a table of named parameters, a
 * stereo delay after the core and an optional split of a block's voices across threads. Rows with
 * a core parameter number are forwarded to the core as they change. The delay rows are only
 * stored, and they are read whenever a block is completed. The core exists only after prepare;
 * until then every call except process does nothing, and process writes silence. When beginParts
 * has been called, process can keep a block instead of rendering it. The block is then completed
 * either by renderPart calls followed by finishParts, or by settle, which every other
 * core-touching call runs first so that nothing reaches the core with a half-rendered block.
 */
#include "synths/BrownEngine.h"

#include "synths/brown/BrownSynth.h"
#include "synths/ulvara/StereoDelay.h"

#include <algorithm>
#include <vector>

namespace tv8::synths {

namespace {

// Core parameters that switch the arpeggiator and the sequencer; no table row
// drives them, and they are held off.
constexpr int kArpEnabled = 49;
constexpr int kSeqEnabled = 52;
constexpr int kSeqRecord = 53;
// Rows handled by the adapter itself (the delay).
constexpr int kOwnRow = -2;

// Fields not set here keep whatever ParamDesc gives them by default.
ParamDesc cont(const char* id, const char* group, const char* label, int engineParam, double def) {
    ParamDesc d;
    d.id = id;
    d.group = group;
    d.label = label;
    d.kind = ParamKind::Continuous;
    d.defaultValue = def;
    d.engineParam = engineParam;
    return d;
}

// Defaults the original instrument stores in single precision.
constexpr double f32(float v) { return static_cast<double>(v); }

// Row position is the index that apply receives. engineParam is the core's parameter number, or
// kOwnRow for rows the core never sees.
std::vector<ParamDesc> brownTable() {
    // Evenly spaced positions for four-way choices: 0, 1/3, 2/3 and 1.
    const double third = 1.0 / 3, twoThirds = 2.0 / 3;
    std::vector<ParamDesc> t;
    t.reserve(55);
    t.push_back(cont("lfo_rate", "LFO", "Rate", 10, 0.5));
    t.push_back(choice("lfo_wave", "LFO", "Wave", 11, 0, {"Triangle", "Square", "Random", "Noise"},
                       {0, third, twoThirds, 1}));
    t.push_back(toggle("lfo_trigger", "LFO", "Trigger", 12, 0, 0, 1));
    t.push_back(toggle("lfo_sync", "LFO", "Tempo Sync", 13, 0, 0, 1));
    t.push_back(toggle("lfo_inv", "LFO", "Invert", 14, 0, 0, 1));
    t.push_back(cont("dco_lfo", "DCO", "LFO", 15, 0));
    t.push_back(toggle("dco_snap", "DCO", "LFO Snap", 19, 0, 0, 1));
    t.push_back(cont("dco_pwm", "DCO", "PWM", 16, 0));
    t.push_back(choice("dco_pwm_src", "DCO", "PWM Source", 17, 0, {"ENV", "MAN", "LFO"}, {0, 0.5, 1}));
    // Widening the float default makes it differ slightly from the double literal 0.3.
    t.push_back(choice("dco_range", "DCO", "Range", 18, f32(0.3f), {"16'", "8'", "4'", "2'"},
                       {0, third, twoThirds, 1}));
    t.push_back(choice("octave", "DCO", "Octave", 3, f32(0.6f), {"Low", "Normal", "High"}, {0, 0.5, 1}));
    t.push_back(cont("mix_pulse", "MIXER", "Pulse", 20, 0));
    t.push_back(cont("mix_saw", "MIXER", "Saw", 21, 1));
    t.push_back(cont("mix_sub", "MIXER", "Sub Osc", 22, 1));
    t.push_back(choice("sub_mode", "MIXER", "Sub Mode", 23, 1, {"-2 oct 25%", "-2 oct", "-1 oct"}, {0, 0.5, 1}));
    t.push_back(cont("mix_noise", "MIXER", "Noise", 24, 0));
    t.push_back(toggle("noise_white", "MIXER", "White Noise", 25, 0, 0, 1));
    t.push_back(cont("vcf_cutoff", "VCF", "Cutoff", 26, 1));
    t.push_back(cont("vcf_res", "VCF", "Resonance", 27, 0));
    t.push_back(cont("vcf_env", "VCF", "Env", 28, 1));
    t.push_back(cont("vcf_mod", "VCF", "Mod", 29, 0));
    t.push_back(cont("vcf_kybd", "VCF", "Kybd", 30, 1));
    t.push_back(toggle("vcf_12db", "VCF", "12 dB", 74, 0, 0, 1));
    t.push_back(toggle("vcf_env_full", "VCF", "Env Full", 31, 0, 0, 1));
    t.push_back(toggle("vcf_vol_comp", "VCF", "Vol Comp", 32, 0, 0, 1));
    t.push_back(choice("vca_mode", "VCA", "Mode", 33, 0, {"GATE", "ENV"}, {0, 1}));
    t.push_back(choice("env_mode", "ENV", "Trigger", 34, 1, {"LFO", "GATE", "GATE+TRIG"}, {0, 0.5, 1}));
    t.push_back(cont("env_a", "ENV", "A", 35, 0));
    t.push_back(cont("env_d", "ENV", "D", 36, 0.5));
    t.push_back(cont("env_s", "ENV", "S", 37, 0));
    t.push_back(cont("env_r", "ENV", "R", 38, 0));
    t.push_back(toggle("fm_pulse", "FM", "Pulse", 61, 0, 0, 1));
    t.push_back(toggle("fm_saw", "FM", "Saw", 62, 0, 0, 1));
    t.push_back(toggle("fm_sub", "FM", "Sub", 63, 0, 0, 1));
    t.push_back(toggle("fm_noise", "FM", "Noise", 64, 0, 0, 1));
    t.push_back(cont("fm_intensity", "FM", "Intensity", 65, 0));
    t.push_back(choice("porta_mode", "GLIDE", "Mode", 4, f32(0.6f), {"Auto", "Off", "On"}, {0, 0.5, 1}));
    t.push_back(cont("porta_amount", "GLIDE", "Time", 5, 0));
    t.push_back(toggle("porta_long", "GLIDE", "Long", 54, 0, 0, 1));
    t.push_back(cont("bend_dco", "BENDER", "DCO", 40, f32(0.1667f)));
    t.push_back(cont("bend_vcf", "BENDER", "VCF", 39, 0));
    t.push_back(cont("bend_mod", "BENDER", "Mod", 41, f32(0.1987f)));
    t.push_back(cont("vel_volume", "VELOCITY", "Volume", 42, 0));
    t.push_back(cont("vel_env", "VELOCITY", "Env", 43, 0));
    t.push_back(toggle("poly", "VOICE", "Poly", 8, 0, 0, 1));
    t.push_back(toggle("declick", "VOICE", "De-Click", 57, 0, 0, 1));
    t.push_back(cont("distortion", "OUT", "Distortion", 73, 0));
    t.push_back(cont("fine_tune", "OUT", "Fine Tune", 2, 0.5));
    t.push_back(cont("volume", "OUT", "Volume", 1, 0.5));
    // kOwnRow rows are skipped by apply and read back by delaySettings for every block.
    t.push_back(toggle("dly_on", "DELAY", "On", kOwnRow, 0, 0, 1));
    // The same default as SlotVoice's delay time.
    t.push_back(cont("dly_time", "DELAY", "Time", kOwnRow, 0.404869556));
    t.push_back(cont("dly_fb", "DELAY", "Feedback", kOwnRow, 0.3));
    t.push_back(cont("dly_stereo", "DELAY", "Stereo", kOwnRow, 0.3));
    t.push_back(cont("dly_mix", "DELAY", "Mix", kOwnRow, 0.3));
    return t;
}

class Brown final : public SynthEngine {
public:
    Brown() {
        init(brownTable());
        // Looked up once here so that delaySettings can read the stored values by index on every
        // block.
        dlyOnIndex = indexOf("dly_on");
        dlyTimeIndex = indexOf("dly_time");
        dlyFbIndex = indexOf("dly_fb");
        dlyStereoIndex = indexOf("dly_stereo");
        dlyMixIndex = indexOf("dly_mix");
    }

    // The core is destroyed before the delay and the base class.
    ~Brown() override {
        synth.reset();
        // delay and the base part follow in member order
    }

    const char* id() const override { return "brown"; }
    const char* name() const override { return "BROWN"; }

    void prepare(double sampleRate, int) override {
        // The core keeps nothing sized by the rate: renewing it in place gives
        // the same fresh state without allocating.
        if (synth)
            synth->renew();
        else
            synth = std::make_unique<brown::Synth>();
        // A renewed core has nothing sounding, so held keys and any kept block are forgotten.
        // Otherwise allNotesOff would release notes the new core never saw, and settle would
        // finish a block into a stale span.
        for (bool& h : held) h = false;
        recording = false;
        recordingParts = false;
        pending = false;
        synth->setSampleRate(sampleRate);
        synth->tempo = tempo;
        // Applied after every renew or creation, since no table row ever sets these.
        synth->setParam(kArpEnabled, 0);
        synth->setParam(kSeqEnabled, 0);
        synth->setParam(kSeqRecord, 0);
        delay.prepare(sampleRate);
        applyAll();
    }

    void noteOn(int note, int velocity) override {
        if (!synth) return;
        settle();
        // Masking keeps the held index in 0..127 for any int, while the core still gets the note
        // unchanged. For example, note 130 marks key 2. A second noteOn for a held key first
        // releases it, so the core sees one release per press.
        const int k = note & 127;
        if (held[k]) synth->noteOff(0, note);
        synth->noteOn(0, note, velocity);
        held[k] = true;
    }

    void noteOff(int note) override {
        if (!synth) return;
        settle();
        synth->noteOff(0, note);
        held[note & 127] = false;
    }

    void pitchBend(int value) override {
        if (!synth) return;
        settle();
        synth->pitchBend(0, value);
    }

    void allNotesOff() override {
        if (!synth) return;
        settle();
        // Controller 64 is the MIDI sustain pedal. It is lifted first so that the releases below
        // actually end the notes.
        synth->controlChange(0, 64, 0);
        for (int k = 0; k < 128; ++k) {
            if (held[k]) {
                synth->noteOff(0, k);
                held[k] = false;
            }
        }
    }

    void setTempo(double bpm) override {
        // Stored even without a core, so that prepare can hand it on.
        tempo = bpm;
        if (!synth) return;
        settle();
        synth->tempo = bpm;
    }

    void apply(int index, double value01) override {
        // index is not range-checked; it must be a row of the table. A negative engineParam (a
        // delay row) leaves the core alone, but the stored value still reaches delaySettings.
        const int n = params[static_cast<std::size_t>(index)].engineParam;
        if (!synth || n < 0) return;
        settle();
        synth->setParam(n, value01);
    }

    void process(float* left, float* right, int frames) override {
        if (!synth) {
            for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.0f;
            return;
        }
        settle();
        // A block is kept only while a parts round is open, its length fits one core block
        // (1..kBlock) and the core can render voices apart. Otherwise it renders whole here, and
        // the trim is applied only during a round.
        if (recording && frames > 0 && frames <= brown::Synth::kBlock && synth->rendersApart()) {
            // Kept for the parts: nothing may reach the core until it is done.
            pending = true;
            // Delay settings and trim are captured now, so the kept block finishes with this
            // call's values even if parameters change before it completes.
            span = {left, right, frames, delaySettings(), trimGain};
            // Fills order with the voices to render and returns how many there are.
            voiceCount = synth->planBlock(frames, order);
            return;
        }
        synth->process(left, right, frames);
        complete(left, right, frames, delaySettings());
        if (recording)
            applyTrim(left, right, frames, trimGain);
    }

    // A poly block with nothing in between renders voice by voice on any
    // threads; SynthEngine describes the protocol. A call that reaches the
    // core after the block, or another block, first completes it here.
    bool partsWanted() const override { return synth && synth->rendersApart(); }

    bool beginParts() override {
        if (!partsWanted()) return false;
        recording = true;
        recordingParts = true;
        return true;
    }

    // Returns 0 when no block was kept, which means process already rendered it whole. Otherwise
    // it returns the part count, clamped to 1..pairs(). For example, 5 voices give 3 pairs, so
    // maxParts 8 gives 3 parts and maxParts 0 gives 1.
    int endParts(int maxParts) override {
        recording = false;
        recordingParts = false;
        if (!pending) return 0;
        // Whole pairs to a part: two voices render together for little more
        // than one, so a part of one voice beside parts of two would only add
        // work, not shorten the longest part.
        parts = std::min(pairs(), std::max(maxParts, 1));
        return parts;
    }

    void renderPart(int part) override {
        // Part k takes pairs k*P/parts up to (k+1)*P/parts, doubled to voice positions, with the
        // end clipped for an odd count. For example, with 5 voices and 2 parts, part 0 renders
        // voices 0-1 and part 1 renders voices 2-4.
        const int first = 2 * (part * pairs() / parts);
        const int end = std::min(2 * ((part + 1) * pairs() / parts), voiceCount);
        synth->renderBlockVoices(order + first, end - first);
    }

    // Runs after every renderPart of the round; it mixes the voices into the kept span, then
    // applies the delay and the trim.
    void finishParts() override {
        if (!pending) return;
        pending = false;
        synth->finishBlock(span.left, span.right);
        complete(span.left, span.right, span.frames, span.delay);
        applyTrim(span.left, span.right, span.frames, span.trim);
    }

    const brown::Synth* core() const { return synth.get(); }

private:
    // Rounds up, so that an odd last voice forms a pair of its own: 5 voices give 3 pairs.
    int pairs() const { return (voiceCount + 1) / 2; }

    ulvarap::StereoDelay::Settings delaySettings() const {
        ulvarap::StereoDelay::Settings s;
        // The toggle counts as on from 0.5 upward.
        s.on = values[dlyOnIndex].load() >= 0.5;
        s.time = ulvarap::delayTimeSeconds(values[dlyTimeIndex].load());
        s.feedback = values[dlyFbIndex].load();
        s.stereo = values[dlyStereoIndex].load();
        s.mix = values[dlyMixIndex].load();
        return s;
    }

    // What follows the core's samples.
    void complete(float* left, float* right, int frames, const ulvarap::StereoDelay::Settings& s) {
        // Drops whatever the core put in midiOut for this block.
        synth->midiOut.clear();
        delay.process(left, right, frames, s);
    }

    // Renders a kept block on this thread, before anything else reaches the core.
    void settle() {
        if (!pending) return;
        // Renders every kept voice on the calling thread, in one call.
        synth->renderBlockVoices(order, voiceCount);
        pending = false;
        synth->finishBlock(span.left, span.right);
        complete(span.left, span.right, span.frames, span.delay);
        applyTrim(span.left, span.right, span.frames, span.trim);
    }

    // What a kept block needs in order to finish later. The output pointers must stay valid until
    // finishParts or settle runs.
    struct Span {
        float* left;
        float* right;
        int frames;
        ulvarap::StereoDelay::Settings delay;
        float trim;
    };
    bool recording = false;
    bool pending = false;
    Span span{};
    int voiceCount = 0;
    int parts = 1;
    // Written by planBlock; the first voiceCount entries are the voices of the kept block.
    int order[brown::Synth::kVoices] = {};

    int dlyOnIndex = -1, dlyTimeIndex = -1, dlyFbIndex = -1, dlyStereoIndex = -1, dlyMixIndex = -1;
    ulvarap::StereoDelay delay;
    std::unique_ptr<brown::Synth> synth;
    // Indexed by note & 127.
    bool held[128] = {};
    double tempo = 120;
};

} // namespace

// The engine has no core until its first prepare.
std::unique_ptr<SynthEngine> makeBrown() { return std::make_unique<Brown>(); }

const brown::Synth* brownCore(const SynthEngine& engine) {
    // Null for any other engine type; core() is also null before the first prepare.
    const auto* b = dynamic_cast<const Brown*>(&engine);
    return b ? b->core() : nullptr;
}

} // namespace tv8::synths
