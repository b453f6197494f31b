// The "vudid" engine through the engine interface: its table, its plumbing
// and what it sounds like, rendered offline.

#include "synths/Vudid.h"
#include "synths/vudid/VudidSynth.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tv8::synths;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Stereo {
    std::vector<float> l, r;
};

// Renders in successive blocks of at most block frames, each written at its own offset, so the
// last block can be shorter. For example, 6000 frames in blocks of 37 is 162 full blocks and a
// final block of 6 frames.
Stereo renderEngine(SynthEngine& e, int frames, int block = 128)
{
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        e.render(out.l.data() + at, out.r.data() + at, n);
    }
    return out;
}

// Splits the frames in the same way as renderEngine but calls vudid::Synth::process directly. This
// lets tests set raw parameter numbers and read the synth's fields such as c, voices and the delay
// rings.
Stereo renderCore(vudid::Synth& s, int frames, int block = 128)
{
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        s.process(out.l.data() + at, out.r.data() + at, n);
    }
    return out;
}

// The mean is taken over the samples from index from to the end. from must be less than the size,
// or the divisor is zero.
double rms(const std::vector<float>& x, size_t from = 0)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(x.size() - from));
}

// An empty range returns 0, and any nonzero sample makes the result nonzero, so tests compare it
// with 0.0 to check for exact silence.
double peak(const std::vector<float>& x, size_t from = 0)
{
    double m = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::fabs(double(x[i])));
    return m;
}

// Fundamental of x by maximising the magnitude of its Blackman-Harris windowed
// spectrum near a guess; the window's side lobes keep the harmonics and the
// noise from pulling the peak.
double measureFrequency(const std::vector<float>& x, double rate, double guess)
{
    const size_t n = x.size();
    // w holds the signal already multiplied by the window, so each call to mag below skips the
    // window multiplication.
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        // t runs from 0 to 2π over n-1 steps, so the window is symmetric and both ends equal
        // 0.35875-0.48829+0.14128-0.01168 = 0.00006. n must be at least 2, since n-1 is a divisor.
        const double t = 2.0 * kPi * double(i) / double(n - 1);
        w[i] = x[i] * (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                       0.01168 * std::cos(3 * t));
    }
    // Gives the DFT magnitude at any frequency, not only at bin centres, by summing against a
    // phasor that is multiplied by step once per sample.
    auto mag = [&](double f) {
        // Rotating phasor renormalised now and then keeps the sum accurate.
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f / rate);
        std::complex<double> ph = 1.0, acc = 0.0;
        for (size_t i = 0; i < n; ++i) {
            acc += w[i] * ph;
            ph *= step;
            // Every 1024 samples the phasor is recomputed exactly for sample i+1, so rounding
            // drift from repeated multiplication cannot build up over long tails, such as 96000
            // samples for 2 s at 48 kHz.
            if ((i & 1023) == 1023)
                ph = std::polar(1.0, -2.0 * kPi * f * double(i + 1) / rate);
        }
        return std::abs(acc);
    };
    // Coarse scan over ±3 %, then golden-section search around the best bin.
    double best = guess, bestMag = -1.0;
    const double span = guess * 0.03, stepHz = 0.25;
    // For a guess of 440 Hz the span is 13.2 Hz either side, which is about 106 evaluations at
    // 0.25 Hz spacing.
    for (double f = guess - span; f <= guess + span; f += stepHz) {
        const double m = mag(f);
        if (m > bestMag)
            bestMag = m, best = f;
    }
    // The refined search brackets one coarse step on each side of the best point. This assumes the
    // true peak is the only maximum inside that bracket.
    double lo = best - stepHz, hi = best + stepHz;
    const double gr = (std::sqrt(5.0) - 1.0) / 2.0;
    // The interior points sit at about 0.382 and 0.618 of the bracket. After each shrink, one
    // point lands where the other was, so its magnitude is reused.
    double a = hi - gr * (hi - lo), b = lo + gr * (hi - lo);
    double ma = mag(a), mb = mag(b);
    // Each pass shrinks the bracket by the factor gr and costs one magnitude evaluation. Going
    // from 0.5 Hz to 1e-6 Hz takes about 28 passes.
    while (hi - lo > 1e-6) {
        // When a is louder, the peak lies in [lo, b]. So b becomes the new hi, and the old a and
        // its magnitude become the new b.
        if (ma > mb) {
            hi = b, b = a, mb = ma;
            a = hi - gr * (hi - lo), ma = mag(a);
        } else {
            lo = a, a = b, ma = mb;
            b = lo + gr * (hi - lo), mb = mag(b);
        }
    }
    return (lo + hi) / 2.0;
}

// There are 1200 cents per octave. For example, 441 Hz against 440 Hz is about +3.93 cents.
double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

// One expected parameter description. labels and values stay empty for Continuous parameters and
// list the allowed settings for Choice and Toggle.
struct TableRow {
    const char* id;
    const char* group;
    const char* label;
    ParamKind kind;
    double def;
    int engineParam;
    std::vector<std::string> labels;
    std::vector<double> values;
};

} // namespace

TEST(VudidEngine, Table)
{
    using K = ParamKind;
    const std::vector<std::string> offOn = {"Off", "On"};
    const std::vector<double> zeroOne = {0.0, 1.0};
    // The rows are compared with e->params by index, so their order must match the engine's
    // parameter order exactly.
    const TableRow rows[] = {
        {"lfo_rate", "LFO", "Rate", K::Continuous, 0.66625905, 45, {}, {}},
        {"lfo_delay", "LFO", "Delay", K::Continuous, 0, 47, {}, {}},
        {"dco_lfo", "DCO", "LFO", K::Continuous, 0, 6, {}, {}},
        {"dco_pwm", "DCO", "PWM", K::Continuous, 0, 7, {}, {}},
        {"dco_pwm_mode", "DCO", "PWM Mod", K::Choice, 0.5, 8, {"ENV", "MAN", "LFO"}, {0, 0.5, 1}},
        {"dco_range", "DCO", "Range", K::Choice, 0.5, 10001, {"16'", "8'", "4'"}, {0, 0.5, 1}},
        {"dco_pulse", "DCO", "Pulse", K::Toggle, 1, 9, offOn, zeroOne},
        {"dco_saw", "DCO", "Saw", K::Toggle, 0, 10, offOn, zeroOne},
        {"dco_sub", "DCO", "Sub", K::Continuous, 0, 12, {}, {}},
        {"dco_noise", "DCO", "Noise", K::Continuous, 0, 13, {}, {}},
        {"hpf", "HPF", "Freq", K::Continuous, 0, 20, {}, {}},
        {"vcf_freq", "VCF", "Freq", K::Continuous, 1, 14, {}, {}},
        {"vcf_res", "VCF", "Res", K::Continuous, 0, 15, {}, {}},
        {"vcf_env_pol", "VCF", "Env Polarity", K::Choice, 0, 16, {"+", "-"}, {0, 1}},
        {"vcf_env", "VCF", "Env", K::Continuous, 0, 17, {}, {}},
        {"vcf_lfo", "VCF", "LFO", K::Continuous, 0, 18, {}, {}},
        {"vcf_kybd", "VCF", "Kybd", K::Continuous, 0, 19, {}, {}},
        {"vca_mode", "VCA", "Mode", K::Choice, 0, 21, {"ENV", "GATE"}, {0, 0.5}},
        {"env_a", "ENV", "A", K::Continuous, 0, 35, {}, {}},
        {"env_d", "ENV", "D", K::Continuous, 0, 36, {}, {}},
        {"env_s", "ENV", "S", K::Continuous, 1, 37, {}, {}},
        {"env_r", "ENV", "R", K::Continuous, 0.0144777624, 38, {}, {}},
        {"chorus_on", "CHORUS", "Chorus", K::Toggle, 0, 54, offOn, zeroOne},
        {"chorus_mode", "CHORUS", "Mode", K::Choice, 1.0 / 3, 55, {"I", "II", "I+II"},
         {1.0 / 3, 2.0 / 3, 1}},
        {"chorus_noise", "CHORUS", "Noise", K::Toggle, 0, 56, offOn, zeroOne},
        {"unison", "UNISON", "Unison", K::Toggle, 0, 2, offOn, zeroOne},
        {"unison_detune", "UNISON", "Detune", K::Continuous, 0.473684192, 3, {}, {}},
        {"dly_on", "DELAY", "On", K::Toggle, 0, 22, offOn, zeroOne},
        {"dly_time", "DELAY", "Time", K::Continuous, 0.404869556, 25, {}, {}},
        {"dly_fb", "DELAY", "Feedback", K::Continuous, 0.3, 26, {}, {}},
        {"dly_stereo", "DELAY", "Stereo", K::Continuous, 0.3, 27, {}, {}},
        {"dly_mix", "DELAY", "Mix", K::Continuous, 0.3, 28, {}, {}},
        {"bend_dco", "BENDER", "DCO", K::Continuous, 0.166666672, 64, {}, {}},
        {"bend_vcf", "BENDER", "VCF", K::Continuous, 0, 65, {}, {}},
        {"volume", "OUT", "Volume", K::Continuous, 0.415696025, 0, {}, {}},
        {"tune", "OUT", "Tune", K::Continuous, 0.5, 1, {}, {}},
        {"trim", "OUT", "Trim", K::Continuous, 0.5, -900, {}, {}},
    };
    auto e = makeVudid();
    EXPECT_STREQ(e->id(), "vudid");
    EXPECT_STREQ(e->name(), "VUDID");
    // This is an ASSERT so that a size mismatch stops the test before the loop indexes past
    // e->params.
    ASSERT_EQ(e->params.size(), std::size(rows));
    // There are 37 rows and trim is the last one, so its index is 36.
    EXPECT_EQ(e->trimIndex, 36);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ParamDesc& p = e->params[i];
        const TableRow& w = rows[i];
        SCOPED_TRACE(w.id);
        EXPECT_EQ(p.id, w.id);
        EXPECT_EQ(p.group, w.group);
        EXPECT_EQ(p.label, w.label);
        EXPECT_EQ(p.kind, w.kind);
        // Defaults are compared with exact equality, so the engine's stored default must equal the
        // row's literal bit for bit.
        EXPECT_EQ(p.defaultValue, w.def);
        EXPECT_EQ(p.engineParam, w.engineParam);
        EXPECT_EQ(p.choiceLabels, w.labels);
        EXPECT_EQ(p.choiceValues, w.values);
        // Before prepare is called, get must already return each default.
        EXPECT_EQ(e->get(w.id), w.def);
    }
    // Defaults stay after prepare and come back with resetToDefaults.
    e->prepare(48000.0, 128);
    // Two values are moved away from their defaults so that resetToDefaults has something to
    // restore.
    e->set("volume", 0.9);
    e->set("chorus_mode", 1.0);
    e->resetToDefaults();
    for (const TableRow& w : rows)
        EXPECT_EQ(e->get(w.id), w.def) << w.id;
}

TEST(VudidEngine, ChoiceSnapping)
{
    auto e = makeVudid();
    struct Case { const char* id; double in; double stored; };
    // Each case is traced against the table's choice values, so the nearest allowed value is
    // stored. vca_mode {0, 0.5} takes 1.0 to 0.5 and 0.25 to 0. dco_range {0, 0.5, 1} takes 0.3 to
    // 0.5. vcf_env_pol {0, 1} takes 0.5 to 0. So exact ties (0.25 and 0.5) go to the lower value.
    const Case cases[] = {
        {"vca_mode", 1.0, 0.5},         {"vca_mode", 0.2, 0.0},     {"vca_mode", 0.25, 0.0},
        {"chorus_mode", 0.0, 1.0 / 3},  {"chorus_mode", 0.6, 2.0 / 3},
        {"dco_range", 0.3, 0.5},        {"dco_pulse", 0.4, 0.0},    {"vcf_env_pol", 0.5, 0.0},
    };
    // A single engine serves every case. Each set replaces the stored value, so earlier cases do
    // not affect later ones.
    for (const Case& k : cases) {
        e->set(k.id, k.in);
        EXPECT_EQ(e->get(k.id), k.stored) << k.id << " " << k.in;
    }
}

TEST(VudidEngine, SilentAndDeafBeforePrepare)
{
    auto e = makeVudid();
    e->noteOn(60, 100);
    e->allNotesOff();
    e->pitchBend(0);
    // The buffers are prefilled with 7.0 and are longer than the 32 frames rendered. This makes
    // any write beyond the requested frames, or any skipped frame, visible.
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    e->render(l.data(), r.data(), 32);
    EXPECT_TRUE(std::all_of(l.begin(), l.begin() + 32, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(r.begin(), r.begin() + 32, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(l[32], 7.0f); // exactly frames samples
    EXPECT_EQ(r[63], 7.0f);

    // The note before prepare was not kept: a prepared engine starts silent.
    e->prepare(48000.0, 128);
    const Stereo s = renderEngine(*e, 256);
    EXPECT_EQ(peak(s.l), 0.0);
}

// Note 69 at the centre of "tune", with no LFO depth and no bend, sounds at
// 440 x 2^(kTuneCents(69)/1200); range, tune and bend move it as stated.
TEST(VudidEngine, Pitch)
{
    const double rate = 48000.0;
    struct Case {
        const char* what;
        int note;
        double range, tune;
        int bend;
        double expected;
    };
    // tc is shorthand for the per-note cent offset that every expected frequency includes.
    const auto tc = [](int n) { return vudid::kTuneCents(n); };
    // 16' plays note 69 an octave down, so its expected value uses 220 Hz and note 57's offset. 4'
    // on note 60 sounds as note 72, which is 440·2^(3/12) ≈ 523.25 Hz plus that note's offset.
    // Bend 16383 and bend 0 move ±2 semitones, and 8192 is the centre.
    const Case cases[] = {
        {"A4", 69, 0.5, 0.5, 8192, 440.0 * std::exp2(tc(69) / 1200.0)},
        {"16'", 69, 0.0, 0.5, 8192, 220.0 * std::exp2(tc(57) / 1200.0)},
        {"4'", 60, 1.0, 0.5, 8192, 440.0 * std::exp2((3.0 + tc(72) / 100.0) / 12.0)},
        {"tune top", 69, 0.5, 1.0, 8192, 480.0 * std::exp2(tc(69) / 1200.0)},
        {"tune bottom", 57, 0.5, 0.0, 8192, 200.0 * std::exp2(tc(57) / 1200.0)},
        {"bend up", 69, 0.5, 0.5, 16383, 440.0 * std::exp2((2.0 + tc(69) / 100.0) / 12.0)},
        {"bend down", 69, 0.5, 0.5, 0, 440.0 * std::exp2((-2.0 + tc(69) / 100.0) / 12.0)},
    };
    // With kTuneCents(69), A4 lands at about 439.88 Hz, which is roughly −0.47 cents from 440.
    EXPECT_NEAR(cases[0].expected, 439.88, 0.005);
    for (const Case& k : cases) {
        // Each case gets a fresh engine, so no held note, bend or setting carries over from the
        // previous case.
        auto e = makeVudid();
        e->prepare(rate, 128);
        // Set after prepare: the values reach the synth at the next render.
        e->set("dco_range", k.range);
        e->set("tune", k.tune);
        e->pitchBend(k.bend);
        e->noteOn(k.note, 100);
        const Stereo s = renderEngine(*e, int(rate * 2.5));
        // The first 0.5 s is dropped and 2 s is analysed, so the note's onset does not pull the
        // measured pitch. The tolerance is 0.2 cents.
        const std::vector<float> tail(s.l.begin() + int(rate * 0.5), s.l.end());
        const double f = measureFrequency(tail, rate, k.expected);
        EXPECT_NEAR(cents(f, k.expected), 0.0, 0.2) << k.what << ": " << f << " Hz, want " << k.expected;
    }
}

TEST(VudidEngine, VolumeLaw)
{
    // The same notes in fresh engines give the same voices, so the output
    // level ratio is the ratio of the volume gains alone.
    auto level = [](double volume) {
        auto e = makeVudid();
        e->set("volume", volume);
        e->set("dco_saw", 1);
        e->set("dco_noise", 0.5);
        e->set("chorus_on", 1);
        e->set("chorus_noise", 1);
        e->set("dly_on", 1);
        e->prepare(48000.0, 128);
        e->noteOn(48, 100);
        e->noteOn(55, 100);
        return renderEngine(*e, 9600);
    };
    const Stereo ref = level(0.4157); // -22.23 dB
    struct Case { double volume; double dB; };
    // For volume 0.1, the expected level is −22.7·ln(2.5) − 33.91 ≈ −54.71 dB. Relative to the
    // reference this is −54.71 + 22.23 = −32.48 dB. So below 0.25 the level falls with the log of
    // 0.25/volume.
    const Case cases[] = {{0.1, -22.7 * std::log(2.5) - 33.91}, {0.25, -33.91}, {0.5, -18.17},
                          {1.0, -7.22}};
    for (const Case& k : cases) {
        const Stereo s = level(k.volume);
        // Only the left channel is compared, with a tolerance of 1e-3 dB.
        EXPECT_NEAR(20.0 * std::log10(rms(s.l) / rms(ref.l)), k.dB + 22.23, 1e-3) << k.volume;
    }
    // Volume 0 must give exact silence in both channels, even with the oscillator, chorus and
    // noise sources and the delay switched on.
    const Stereo silent = level(0.0);
    EXPECT_EQ(peak(silent.l), 0.0);
    EXPECT_EQ(peak(silent.r), 0.0);
}

TEST(VudidEngine, OutputStaysWithinLimit)
{
    vudid::Synth s(48000.0);
    // The raw numbers are the engineParam column of the table. Here 0 is volume, 10 is saw, 12 is
    // sub, 13 is noise, 15 is res, 17 is the VCF envelope and 2 is unison. Also 22 is delay on, 26
    // is feedback, 28 is mix, 54 is chorus on, 55 is chorus mode (1 = I+II) and 10001 is range (0
    // = 16').
    const std::pair<int, double> loud[] = {{0, 1.0},  {10, 1.0}, {12, 1.0}, {13, 1.0}, {15, 1.0},
                                           {17, 1.0}, {2, 1.0},  {22, 1.0}, {26, 1.0}, {28, 0.5},
                                           {54, 1.0}, {55, 1.0}, {10001, 0.0}};
    for (const auto& [n, v] : loud)
        s.setParam(n, v);
    for (int n : {24, 31, 36})
        s.noteOn(n, 127);
    const Stereo out = renderCore(s, 48000);
    EXPECT_LE(peak(out.l), 3.981f);
    EXPECT_LE(peak(out.r), 3.981f);
    // The lower bound makes sure this setting really drives the output to the ceiling, so the
    // upper bounds are testing the limit rather than a quiet signal.
    EXPECT_GE(peak(out.l), 3.98f); // it does reach the limit here

    // With a generous trim the engine output is scaled after the limit.
    auto e = makeVudid();
    e->set("volume", 1);
    e->set("dco_saw", 1);
    e->set("dco_sub", 1);
    e->set("trim", 1.0);
    e->prepare(48000.0, 128);
    e->noteOn(36, 100);
    const Stereo t = renderEngine(*e, 4800);
    // Peaks above 3.981 but under 3.981·15.84894 show that trim gain is applied after the ceiling
    // rather than before it.
    EXPECT_LE(peak(t.l), 3.981 * 15.84894);
    EXPECT_GT(peak(t.l), 3.981);
}

TEST(VudidEngine, FiltersMatchReferenceDesign)
{
    // Lines starting with firwin list the decimator taps. Every other line holds a type, cut-off,
    // rate and the coefficients b0 b1 a1 of a first-order reference filter.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/synths/vudid_filters.txt");
    ASSERT_TRUE(in.good());
    vudid::Synth s(48000.0);
    std::string line;
    int butters = 0;
    bool sawFir = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "firwin") {
            sawFir = true;
            for (int i = 0; i < vudid::kDecimTaps; ++i) {
                double want = 0.0;
                ASSERT_TRUE(ls >> want);
                EXPECT_NEAR(s.decimCoefs()[i], want, 1e-15) << i;
            }
            continue;
        }
        std::string btype;
        double fc = 0, fs = 0, b0 = 0, b1 = 0, a1 = 0;
        ASSERT_TRUE(ls >> btype >> fc >> fs >> b0 >> b1 >> a1) << line;
        ++butters;
        // A trapezoidal one-pole with gain G is H_lp = G (1 + z^-1) / (1 + (2G - 1) z^-1)
        // and the high-pass is 1 - H_lp: compare the impulse responses.
        const double G = vudid::stageGain(fc, fs);
        double state = 0.0, x1 = 0.0, y1 = 0.0;
        // A 64-sample impulse response is compared. x1 and y1 carry the previous input and output
        // of the reference recursion y = b0·x + b1·x[-1] − a1·y[-1].
        for (int i = 0; i < 64; ++i) {
            const double x = i == 0 ? 1.0 : 0.0;
            const double lp = vudid::lowpassStep(x, state, G);
            const double got = btype == "highpass" ? x - lp : lp;
            const double want = b0 * x + b1 * x1 - a1 * y1;
            x1 = x, y1 = want;
            ASSERT_NEAR(got, want, 1e-13) << line << " sample " << i;
        }
    }
    EXPECT_TRUE(sawFir);
    // Requiring at least 10 filter lines makes a truncated or empty data file fail the test rather
    // than pass vacuously.
    EXPECT_GE(butters, 10);

    // The engine's high-pass gain for a setting is the reference one at that
    // cut-off and the oversampled rate.
    const std::pair<double, double> hp[] = {{0.0, 17.0}, {0.05, 96.5}, {0.2, 401.5},
                                            {0.5, 1362.0}, {1.0, 2687.0}};
    for (const auto& [setting, hz] : hp) {
        vudid::Synth t(48000.0);
        // Each setting gets a fresh synth, and one frame is processed so the coefficients are
        // derived before c.gHp is read. 96000 is twice the 48 kHz rate the synth was built with.
        t.setParam(20, setting);
        float l[1], r[1];
        t.process(l, r, 1);
        EXPECT_DOUBLE_EQ(t.c.gHp, vudid::stageGain(hz, 96000.0)) << setting;
    }
}

TEST(VudidEngine, BackgroundNoiseWithAllWaveformsOff)
{
    auto e = makeVudid();
    // By the table's defaults, saw is off and sub and noise are 0, so turning off pulse leaves no
    // waveform selected.
    e->set("dco_pulse", 0);
    e->prepare(48000.0, 128);
    const Stereo before = renderEngine(*e, 1024);
    EXPECT_EQ(peak(before.l), 0.0); // idle voices add nothing
    e->noteOn(60, 100);
    const Stereo held = renderEngine(*e, 4800);
    // The first 1000 samples are skipped, and the held note must still give a small but nonzero
    // RMS between 1e-5 and 1e-2.
    const double level = rms(held.l, 1000);
    EXPECT_GT(level, 1e-5);
    EXPECT_LT(level, 1e-2);
}

TEST(VudidEngine, ReleaseAndAllNotesOff)
{
    auto e = makeVudid();
    e->prepare(48000.0, 128);
    e->noteOn(60, 100);
    e->noteOn(64, 100);
    const Stereo on = renderEngine(*e, 4800);
    EXPECT_GT(rms(on.l, 2400), 0.01);
    e->allNotesOff();
    const Stereo off = renderEngine(*e, 24000);
    // Only the second half of the 0.5 s after release is checked, which gives the release and the
    // delay line time to decay below 1e-6.
    EXPECT_LT(peak(off.l, 12000), 1e-6); // short default release

    // Hard stop: 120 leaves nothing once the decimator and output filter drain.
    vudid::Synth s(48000.0);
    s.noteOn(60, 100);
    renderCore(s, 4800);
    s.controlChange(120, 0);
    const Stereo cut = renderCore(s, 256);
    // The first 64 samples may still carry what was already queued before controller 120 took
    // effect.
    EXPECT_LT(peak(cut.l, 64), 1e-9);
}

TEST(VudidEngine, ChorusModes)
{
    auto run = [](double mode) {
        vudid::Synth s(48000.0);
        s.setParam(54, 1.0);
        s.setParam(55, mode);
        s.setParam(56, 1.0);
        s.setParam(10, 1.0);
        s.noteOn(57, 100);
        return renderCore(s, 9600);
    };
    const Stereo both = run(1.0);
    EXPECT_EQ(both.l, both.r);
    EXPECT_GT(rms(both.l), 0.01);
    for (double mode : {1.0 / 3, 2.0 / 3}) {
        const Stereo s = run(mode);
        EXPECT_NE(s.l, s.r) << mode;
    }
}

TEST(VudidEngine, DelayRingAndFadeOut)
{
    vudid::Synth s(44100.0);
    // At 44.1 kHz each ring holds 88208 samples, which is enough for the longest time of 88200
    // samples, or 2.0 s.
    EXPECT_EQ(s.dlyL.size(), 88208u);
    s.setParam(25, 1.0);
    s.setParam(22, 1.0);
    // A single frame is rendered so the parameter values are turned into c.dlyTime and the delay
    // starts running.
    renderCore(s, 1);
    EXPECT_DOUBLE_EQ(s.c.dlyTime, 88200.0); // 2000 ms
    EXPECT_TRUE(s.dlyRunning);

    // Short echoes: a note, then the delay switched off. The echoes fade, and
    // once a whole ring of silence has passed the rings are cleared.
    vudid::Synth t(48000.0);
    t.setParam(22, 1.0);
    t.setParam(25, 0.1);
    t.setParam(26, 0.5);
    t.noteOn(60, 100);
    renderCore(t, 4800);
    t.noteOff(60);
    renderCore(t, 4800);
    t.setParam(22, 0.0);
    const Stereo tail = renderCore(t, 4800);
    // Just after the delay is switched off, dlyRunning stays true while echoes remain. Four more
    // seconds of rendering then clear the rings and reset dlyPos to 0.
    EXPECT_TRUE(t.dlyRunning);
    EXPECT_GT(peak(tail.l), 1e-4); // echoes still audible
    renderCore(t, 48000 * 4);
    EXPECT_FALSE(t.dlyRunning);
    EXPECT_TRUE(std::all_of(t.dlyL.begin(), t.dlyL.end(), [](double v) { return v == 0.0; }));
    EXPECT_EQ(t.dlyPos, 0);
}

TEST(VudidEngine, NoteOnKeepsOscillatorPhase)
{
    vudid::Synth s(48000.0);
    // The 100 frames rendered with no note move voice 0's phase away from 0, so the check below
    // can tell a kept phase from a reset one.
    renderCore(s, 100);
    const double phase = s.voices[0].phase;
    EXPECT_NE(phase, 0.0);
    s.noteOn(60, 100);
    EXPECT_EQ(s.voices[0].phase, phase);
}

TEST(VudidEngine, BlockSizeDoesNotChangeTheSound)
{
    // Coefficients are derived per block; with fixed settings any split of
    // the frames gives the same samples.
    auto run = [](int block) {
        auto e = makeVudid();
        e->set("chorus_on", 1);
        e->set("dly_on", 1);
        e->set("dco_lfo", 0.5);
        e->prepare(48000.0, 128);
        e->noteOn(60, 100);
        return renderEngine(*e, 6000, block);
    };
    // Blocks of 128 and 37 split the 6000 frames at different points, and the samples must still
    // match exactly. This holds with chorus, delay and LFO depth all active.
    const Stereo a = run(128), b = run(37);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
}

TEST(VudidEngine, RenderAllocatesNothingAfterPrepare)
{
    auto e = makeVudid();
    e->set("chorus_on", 1);
    e->set("chorus_noise", 1);
    e->set("dly_on", 1);
    e->set("unison", 1);
    e->prepare(48000.0, 128);
    std::vector<float> l(128), r(128);

    tv8test::startCountingAllocations();
    // The loop mixes note-ons, note-offs, parameter writes, bends and renders of 57 or 128 frames,
    // all within the prepared block size of 128. For q = 0, (q − 20) % 24 is −20 in C++, so the
    // first noteOff is for note 28.
    for (int q = 0; q < 2000; ++q) {
        if (q % 50 == 0)
            e->noteOn(48 + q % 24, 100);
        if (q % 70 == 0)
            e->noteOff(48 + (q - 20) % 24);
        if (q == 300)
            e->set("dly_on", 0); // echoes fade and the rings are cleared
        // Indices 0 to 35 are cycled through, which is every parameter except trim at 36. The
        // values step through 0, 1/6, … up to 1.
        e->setIndex(q % 36, (q % 7) / 6.0);
        e->pitchBend(q * 8 % 16384);
        e->render(l.data(), r.data(), q % 2 ? 128 : 57);
    }
    // The final note-off and render must also allocate nothing before the count is read.
    e->allNotesOff();
    e->render(l.data(), r.data(), 128);
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}
