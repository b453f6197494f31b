/*
 * Tests ulvara::Synth, a single voice whose sample() steps run at twice the host rate, 96000 a
 * second at 48 kHz as the envelope timings show. process() returns host-rate frames through a
 * 47-tap decimation filter, clamped to ±4. Parameters are set by number with setParam; notes,
 * bend, pressure and tempo have their own calls. Tests read envelopes, pitch, bend, LFO rate and
 * cut-off through accessors. Fixed coefficients and four scripted scenes are checked against
 * numbers read from text files in the test data directory. The last two tests pin process() to the
 * one-step path and to fixed output hashes in both trig builds.
 */
#include "synths/ulvara/UlvaraSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/GlibcTrig.h"
#include "support/AllocCounter.h"
#include "synths/UlvaraTestUtil.h"

using ulvara::Synth;

namespace {

// Splits the render into 128-frame calls and returns only the left channel.
std::vector<float> render(Synth& s, int frames)
{
    std::vector<float> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
    for (int done = 0; done < frames; done += 128) {
        const int n = std::min(128, frames - done);
        s.process(l.data() + done, r.data() + done, n);
    }
    return l;
}

// Oversampled steps, for envelope timing.
void step(Synth& s, int samples)
{
    // sample() reports the LFO value through this out-argument; here it is thrown away.
    double lfo;
    for (int i = 0; i < samples; ++i)
        s.sample(lfo);
}

// 6900 cents is A4 at 440 Hz and 1200 cents is an octave, so 7200 gives about 523.25 Hz.
double freqOfCents(double cents) { return 440.0 * std::exp2((cents - 6900.0) / 1200.0); }

// Returns the numbers after the first line whose first word equals key. If no line matches or the
// file does not open, the result is empty, so callers assert on its size.
std::vector<double> readNumbers(const std::string& key, const char* file = "ulvara_filters.txt")
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/synths/" + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        ls >> name;
        if (name != key)
            continue;
        std::vector<double> v;
        double x;
        while (ls >> x)
            v.push_back(x);
        return v;
    }
    return {};
}

} // namespace

TEST(UlvaraSynth, FixedFiltersMatchTheirDesign)
{
    // The same reference numbers serve every rate, so the coefficients must not depend on it.
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        Synth s(rate);
        const auto ref = readNumbers("smoothing");
        ASSERT_EQ(ref.size(), 5u);
        const auto c = s.smoothingCoefficients();
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(c[i], ref[i], 1e-8) << i;  // the design's sqrt(2) has 9 digits
        const auto taps = readNumbers("decimation");
        ASSERT_EQ(taps.size(), 47u);
        for (std::size_t i = 0; i < 47; ++i)
            EXPECT_NEAR(s.decimationCoefficients()[i], taps[i], 1e-15) << i;
    }
}

TEST(UlvaraSynth, NotePriority)
{
    struct Case {
        double priority;
        std::vector<int> keys;
        int expected;
    };
    // Param 62 picks the rule: 0.0 and 0.27 take the lowest key, 0.5 the last pressed, and 0.73
    // and 1.0 the highest.
    const Case cases[] = {
        {0.0, {60, 48, 72}, 48},  {0.5, {60, 48, 72}, 72}, {0.5, {60, 72, 48}, 48},
        {1.0, {60, 48, 72}, 72},  {1.0, {72, 60}, 72},     {0.27, {50, 40}, 40},
        {0.73, {50, 40}, 50},     {0.5, {50, 40, 50}, 50}, // re-pressing moves a key to the end
    };
    for (const auto& c : cases) {
        Synth s(48000);
        s.setParam(62, c.priority);
        for (int k : c.keys)
            s.noteOn(k, 100);
        EXPECT_EQ(s.selectNote(), c.expected) << c.priority;
        EXPECT_EQ(s.note(), c.expected);
    }
}

TEST(UlvaraSynth, HeldListKeepsEachKeyOnce)
{
    Synth s(48000);
    s.noteOn(60, 100);
    // A repeated key is not added twice.
    s.noteOn(60, 90);
    EXPECT_EQ(s.held(), std::vector<std::int32_t>{60});
    s.noteOff(61);  // not held: nothing changes
    EXPECT_TRUE(s.gate());
    s.noteOn(60, 0);  // velocity 0 releases
    EXPECT_TRUE(s.held().empty());
    EXPECT_FALSE(s.gate());
    // The envelope goes to stage 3, release, and with nothing held selectNote gives -1.
    EXPECT_EQ(s.env1().stage, 3);
    EXPECT_EQ(s.selectNote(), -1);
}

TEST(UlvaraSynth, MonoRetriggersWithAGapAndLegatoDoesNot)
{
    // Mono: a second key releases both envelopes for 3.7 ms, then they attack
    // again from the level reached.
    Synth s(48000);
    s.noteOn(60, 100);
    // 4800 steps is 50 ms, enough to leave the attack.
    step(s, 4800);
    ASSERT_EQ(s.env1().stage, 2);
    s.noteOn(64, 100);
    EXPECT_EQ(s.note(), 64);
    EXPECT_EQ(s.env1().stage, 3);
    EXPECT_EQ(s.env2().stage, 3);
    EXPECT_DOUBLE_EQ(s.env1().gap, 0.0037);
    step(s, 355);  // 355 / 96000 s < 3.7 ms
    EXPECT_EQ(s.env1().stage, 3);
    // One more step, 356/96000 s ≈ 3.708 ms, passes the gap, and both envelopes re-enter stage 1.
    step(s, 1);
    EXPECT_EQ(s.env1().stage, 1);
    EXPECT_EQ(s.env2().stage, 1);
    // The attack restarts from the level the short release reached, so it sits below full but
    // above half.
    EXPECT_LT(s.env1().level, 1.0);
    EXPECT_GT(s.env1().level, 0.5);

    // Releasing the latest of two keys returns to the first, retriggered.
    step(s, 4800);
    s.noteOff(64);
    EXPECT_EQ(s.note(), 60);
    EXPECT_EQ(s.env1().stage, 3);
    // Falling back to 60 opens a gap before the re-attack too.
    EXPECT_GT(s.env1().gap, 0.0);

    // Legato: only the pitch moves.
    Synth g(48000);
    // Param 61 at 1.0 selects legato.
    g.setParam(61, 1.0);
    g.noteOn(60, 100);
    step(g, 4800);
    g.noteOn(64, 100);
    EXPECT_EQ(g.env1().stage, 2);
    step(g, 1);
    // With no portamento the pitch reaches the new key's 6400 cents after one step.
    EXPECT_DOUBLE_EQ(g.pitch(), 6400.0);
    g.noteOff(64);
    EXPECT_EQ(g.note(), 60);
    EXPECT_EQ(g.env1().stage, 2);
}

TEST(UlvaraSynth, GlideIsLinearInFrequencyAndScaledByPitch)
{
    struct Case {
        double porta;
        double t90;
    };
    // Porta 0.4 and 1.0 share one t90 here, while 0.1 gives a shorter one.
    const Case cases[] = {{0.4, 2.0338029467543173}, {1.0, 2.0338029467543173}, {0.1, 0.5054692366}};
    for (const auto& c : cases) {
        Synth s(48000);
        s.setParam(64, c.porta);
        s.noteOn(48, 100);
        step(s, 2);
        s.noteOff(48);
        s.noteOn(72, 100);
        // The target is C5, about 523.25 Hz, so the pitch factor is (523.25/261.63)^-0.115 ≈
        // 0.923; glides to higher notes are shorter.
        const double f = freqOfCents(7200);
        const double expected = c.t90 / 0.8660659830736148 * std::pow(f / 261.63, -0.115);
        EXPECT_NEAR(s.glideDuration(), expected, 1e-12) << c.porta;
    }
    // With no portamento the pitch jumps.
    Synth j(48000);
    j.noteOn(48, 100);
    j.noteOn(72, 100);
    step(j, 1);
    EXPECT_DOUBLE_EQ(j.pitch(), 7200.0);

    // Half way through, the frequency (not the pitch) is half way.
    Synth s(48000);
    s.setParam(64, 0.2);
    s.noteOn(60, 100);
    step(s, 1);
    const double from = s.pitch();
    s.noteOn(72, 100);
    // glideDuration is in seconds; times 96000 gives steps, and half of that is the midpoint.
    const int half = static_cast<int>(std::lround(s.glideDuration() * 96000 / 2));
    step(s, half);
    // The expected midpoint is the average of the two frequencies, written as exp2(cents/1200) so
    // the 440 Hz scale cancels.
    const double mid = 0.5 * (std::exp2(from / 1200) + std::exp2(7200.0 / 1200));
    EXPECT_NEAR(std::exp2(s.pitch() / 1200), mid, mid * 1e-4);
    step(s, half + 10);
    // Once the glide ends, the pitch sits exactly on the target.
    EXPECT_DOUBLE_EQ(s.pitch(), 7200.0);
}

TEST(UlvaraSynth, BendRange)
{
    struct Case {
        double range;
        int value;
        double semitones;
    };
    // Bend is centred at 8192. Range 0.05 gives ±2 semitones at the ends and 0.1 gives 5 up. 12288
    // is 4096 steps up, 4096/8191 × 48 ≈ 24.003 semitones, below the 36 limit, so it is not cut.
    const Case cases[] = {
        {1.0, 16383, 36.0},  // 48 up is limited to 36
        {1.0, 0, -48.0},     // down is not limited
        {0.75, 16383, 36.0}, {0.05, 16383, 2.0}, {0.05, 0, -2.0},
        {0.1, 8192, 0.0},    {0.1, 16383, 5.0},  {0.0, 16383, 0.0},
        {1.0, 12288, 4096.0 / 8191.0 * 48.0 > 36 ? 36.0 : 4096.0 / 8191.0 * 48.0},
    };
    for (const auto& c : cases) {
        Synth s(48000);
        s.setParam(75, c.range);
        s.pitchBend(c.value);
        EXPECT_NEAR(s.bend(), c.semitones, 1e-12) << c.range << " " << c.value;
    }
}

TEST(UlvaraSynth, LfoRate)
{
    struct Case {
        double sync, syncRate, freeRate, tempo;
        double hz;
    };
    // 120 BPM is 2 beats a second. 1/32 lasts 0.125 beats, giving 16 Hz; 16/4 lasts 16 beats,
    // giving 0.125 Hz; 1/8T lasts a third of a beat, giving 6 Hz. The free rate's ends are 0.1 Hz
    // and 12 Hz.
    const Case cases[] = {
        {1, 1.0, 0, 120, 16.0},     // 1/32: one cycle per 0.125 beats
        {1, 0.0, 0, 120, 0.125},    // 16/4: one cycle per 16 beats
        {1, 0.65, 0, 90, 1.5},      // 1/4 at 90 BPM
        {1, 0.85, 0, 120, 6.00000002400000},  // 1/8T
        {0, 0.65, 0.0, 120, 0.1},
        {0, 0.65, 1.0, 120, 12.0},
    };
    for (const auto& c : cases) {
        Synth s(48000);
        s.setParam(25, c.sync);
        s.setParam(26, c.syncRate);
        s.setParam(24, c.freeRate);
        s.tempo = c.tempo;
        // The rate is worked out on a step, so one step runs before it is read.
        step(s, 1);
        EXPECT_NEAR(s.lastLfoRate(), c.hz, 1e-6) << c.syncRate;
    }
    // Pressure moves the rate towards 12 Hz (or 0.1 Hz) by the amount.
    Synth s(48000);
    // Param 58 at full with pressure 127 takes the rate all the way to its 12 Hz end.
    s.setParam(58, 1.0);
    s.aftertouch(127);
    step(s, 1);
    EXPECT_NEAR(s.lastLfoRate(), 12.0, 1e-12);
}

TEST(UlvaraSynth, SampleAndHoldStaysInItsRange)
{
    Synth s(48000);
    s.setParam(37, 1.0);
    s.setParam(24, 1.0);
    double lo = 1, hi = -1, lfo = 0;
    // Twenty seconds of steps with param 24 at its 12 Hz rate.
    for (int i = 0; i < 96000 * 20; ++i) {
        s.sample(lfo);
        lo = std::min(lo, lfo);
        hi = std::max(hi, lfo);
    }
    EXPECT_GE(lo, -0.444);
    EXPECT_LE(hi, 0.072);
    EXPECT_LT(lo, -0.38);  // about 240 draws spread over the range
    EXPECT_GT(hi, 0.0);
}

TEST(UlvaraSynth, CutoffStaysWithinItsLimits)
{
    struct Case {
        double rate, cutoff, track;
        int note, velocity;
        double velCut, atVcf;
        int pressure;
        double envDepth;
        double low, high;  // the cut-off expected when equal, within 1e-9
    };
    // The ceiling depends on the rate: at 96 kHz it is 2^0.16 times higher, about 18720 Hz. The
    // floor is 20 Hz at both.
    const double top48 = 16750.0;
    const double top96 = std::pow(2.0, 0.16) * 16750.0;
    // The first two cases push every upward source to full and expect the ceiling; the next two
    // pull down and expect the 20 Hz floor; the last moves between and is only bounded.
    const Case cases[] = {
        {48000, 1.0, 1.0, 127, 127, 1.0, 1.0, 127, 1.0, top48, top48},
        {96000, 1.0, 1.0, 127, 127, 1.0, 1.0, 127, 1.0, top96, top96},
        {48000, 0.0, 0.0, 96, 100, 0.5, 0.5, 0, 0.5, 20.0, 20.0},  // 9.7 octaves down, held at the floor
        {48000, 0.0, 0.5, 60, 1, 0.0, 0.0, 127, 0.0, 20.0, 20.0},
        {48000, 0.7, 0.5, 60, 100, 0.5, 0.5, 0, 1.0, 20.0, top48},
    };
    for (const auto& c : cases) {
        Synth s(c.rate);
        // Param 4 at 0.0 is oscillator 1's saw, so the note sounds.
        s.setParam(4, 0.0);
        s.setParam(12, c.cutoff);
        s.setParam(59, c.track);
        s.setParam(41, c.velCut);
        s.setParam(54, c.atVcf);
        s.setParam(16, c.envDepth);
        s.aftertouch(c.pressure);
        s.noteOn(c.note, c.velocity);
        double lo = 1e9, hi = 0, lfo;
        for (int i = 0; i < 20000; ++i) {
            s.sample(lfo);
            lo = std::min(lo, s.lastCutoff());
            hi = std::max(hi, s.lastCutoff());
        }
        EXPECT_GE(lo, 20.0);
        EXPECT_LE(hi, c.rate == 48000 ? top48 : top96);
        if (c.low == c.high) {
            EXPECT_NEAR(lo, c.low, 1e-9);
            EXPECT_NEAR(hi, c.high, 1e-9);
        }
    }
}

TEST(UlvaraSynth, MixSettingsOfOneHalfSilenceTheSources)
{
    Synth s(48000);  // every mix starts at 0.5
    // With the sources at their mid setting the output must be exactly zero, not merely quiet.
    s.setParam(6, 0.5);
    s.noteOn(60, 127);
    for (float v : render(s, 4800))
        ASSERT_EQ(v, 0.0f);
    // Moving param 4 to 0.0 brings oscillator 1's saw in.
    s.setParam(4, 0.0);
    float peak = 0;
    for (float v : render(s, 4800))
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
}

TEST(UlvaraSynth, FundamentalMatchesThePitch)
{
    // The oscillators carry a calibration offset of a few cents and a slow
    // drift of a small fraction of a cent, so 5 cents is the bound.
    struct Case {
        const char* name;
        int note, velocity;
        std::vector<std::pair<int, double>> params;
        double cents;  // expected pitch, 6900 = A4
    };
    // Tune 1.0 gives 450 Hz and 0.0 gives 430 Hz. Octave 0.75 raises one octave and 0.0 lowers
    // two, so 81 sounds as 57. Oscillator 1's frequency at 0.75 adds 1200 cents. Oscillator 3 sits
    // 0.72 cents low, and with param 52 at full, velocity 127 raises it by 3508 cents.
    const Case cases[] = {
        {"osc1 saw A4", 69, 100, {{4, 0.0}}, 6900},
        {"osc1 pulse A2", 45, 100, {{4, 1.0}}, 4500},
        {"osc2 saw C5", 72, 100, {{5, 0.0}}, 7200},
        {"tune 450", 69, 100, {{4, 0.0}, {76, 1.0}}, 6900 + 1200 * std::log2(450.0 / 440.0)},
        {"tune 430", 57, 100, {{4, 0.0}, {76, 0.0}}, 5700 + 1200 * std::log2(430.0 / 440.0)},
        {"octave +1", 57, 100, {{4, 0.0}, {63, 0.75}}, 6900},
        {"octave -2", 81, 100, {{4, 0.0}, {63, 0.0}}, 5700},
        {"osc1 +1200", 57, 100, {{4, 0.0}, {0, 0.75}}, 6900},
        {"osc3 sine", 64, 100, {{6, 0.0}, {28, 0.5}}, 6400 - 0.72},
        {"osc3 velocity", 40, 127, {{6, 0.0}, {28, 0.5}, {52, 1.0}}, 4000 - 0.72 + 3508},
    };
    for (const auto& c : cases) {
        Synth s(48000);
        for (const auto& [n, v] : c.params)
            s.setParam(n, v);
        s.noteOn(c.note, c.velocity);
        render(s, 4800);  // let the attack settle
        const auto x = render(s, 24000);
        const double expected = freqOfCents(c.cents);
        const double f = ulvaratest::peakFrequency(x, 48000, expected);
        EXPECT_NEAR(ulvaratest::centsBetween(f, expected), 0.0, 5.0) << c.name;
    }
}

TEST(UlvaraSynth, OscillatorThreeInLfoModeSoundsAtTheLfoRate)
{
    Synth s(48000);
    s.setParam(6, 0.0);   // oscillator 3 alone
    s.setParam(28, 1.0);  // square
    s.setParam(31, 0.5);  // LFO mode
    s.setParam(24, 1.0);  // 12 Hz
    s.noteOn(60, 100);
    render(s, 4800);
    // Two seconds at 48 kHz, so a 12 Hz square crosses upward about 24 times.
    const auto x = render(s, 96000);
    int rising = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            ++rising;
    EXPECT_NEAR(rising, 24, 1);
}

TEST(UlvaraSynth, OutputLevelFollowsVelocityPressureAndVolumes)
{
    // The level in dB and the two volume factors act after the saturation, so
    // against the same voice with those settings centred every sample scales
    // by one exact factor.
    struct Case {
        const char* name;
        int velocity, pressure;
        std::vector<std::pair<int, double>> params;
        double gain;
    };
    // Decibels to a linear amplitude ratio.
    const auto dB = [](double d) { return std::pow(10.0, d / 20.0); };
    // Each gain is the expected ratio of summed absolute samples to the reference's. In the
    // volumes case the set levels 0.5 × 0.25 are divided by the reference's 0.7 × 0.7, about
    // 0.255.
    const Case cases[] = {
        {"amp +1, velocity 127", 127, 0, {{47, 1.0}}, dB(5.953017523)},
        {"amp +0.5, velocity 64", 64, 0, {{47, 0.75}}, dB(3.290956219)},
        {"amp +0.75, velocity 96", 96, 0, {{47, 0.875}}, dB(5.308801322 + 0.5 * (5.953059338 - 5.308801322))},
        {"amp -0.5, velocity 96", 96, 0, {{47, 0.25}}, dB(-16.71075567)},
        {"amp -1, velocity 32", 32, 0, {{47, 0.0}}, dB(-3.450644367)},
        {"amp +1, velocity 1", 1, 0, {{47, 1.0}}, dB(0.01576797934)},
        {"pressure +1, 127", 100, 127, {{55, 1.0}}, dB(5.95)},
        {"pressure -1, 64", 100, 64, {{55, 0.0}}, dB(-5.95 * 64.0 / 127.0)},
        {"volumes", 100, 0, {{87, 0.5}, {88, 0.25}}, 0.125 / (0.7 * 0.7)},
    };
    for (const Case& c : cases) {
        Synth reference(48000), s(48000);
        for (const auto& [n, v] : c.params)
            s.setParam(n, v);
        for (Synth* v : {&reference, &s}) {
            v->setParam(4, 0.0);  // oscillator 1 saw
            // Both voices get the same source and param 13, so only the case's parameters differ.
            v->setParam(13, 0.6);
            v->aftertouch(c.pressure);
            v->noteOn(57, c.velocity);
        }
        const std::vector<float> a = render(reference, 2400), b = render(s, 2400);
        double sumA = 0, sumB = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            sumA += std::fabs(a[i]);
            sumB += std::fabs(b[i]);
        }
        // The reference must really sound, or the ratio would mean nothing.
        ASSERT_GT(sumA, 1.0) << c.name;
        EXPECT_NEAR(sumB / sumA, c.gain, 1e-6 * c.gain) << c.name;
    }
}

TEST(UlvaraSynth, ScenesMatchASecondImplementation)
{
    // Every 32nd oversampled sample of four scripted scenes, as played by a
    // separate plain implementation (tests/data/synths/make_ulvara_voice_ref.py,
    // which holds the same scripts). Together they run every oscillator,
    // modulation source, filter output and level curve.
    struct Event {
        char kind;  // P parameter, N note on, F note off, B bend, A pressure, T tempo, R run
        int a;
        double b;
    };
    struct Scene {
        const char* name;
        double rate;
        std::vector<Event> events;
    };
    const Scene scenes[] = {
        {"cross_modulation", 48000,
         {{'P', 4, 0.2},    {'P', 5, 0.9},   {'P', 7, 0.2},   {'P', 8, 0.8},     {'P', 9, 0},      {'P', 10, 1},
          {'P', 11, 1},     {'P', 3, 0.05},  {'P', 13, 0.7},  {'P', 41, 0.9},    {'P', 43, 0.8},   {'P', 45, 0.2},
          {'P', 47, 0.85},  {'P', 50, 0.9},  {'P', 51, 0.7},  {'P', 59, 0.8},    {'P', 60, 0.6},   {'P', 16, 0.8},
          {'P', 15, 0},     {'P', 22, 0.3},  {'P', 23, 0.4},  {'P', 24, 0.7},    {'P', 37, 0.3},   {'P', 66, 0.5},
          {'P', 67, 0.4},   {'P', 64, 0.15}, {'P', 48, 0.8},  {'P', 49, 0.2},    {'P', 39, 0.01},  {'N', 60, 110},
          {'R', 6000, 0},   {'N', 72, 70},   {'R', 6000, 0},  {'B', 12000, 0},   {'A', 90, 0},     {'P', 54, 0.8},
          {'P', 55, 0.3},   {'P', 58, 0.9},  {'R', 6000, 0},  {'F', 72, 0},      {'R', 6000, 0},   {'F', 60, 0},
          {'R', 6000, 0}}},
        {"osc3_bandpass", 48000,
         {{'P', 6, 0.2},   {'P', 27, 0.3}, {'P', 28, 1},   {'P', 30, 1},    {'P', 31, 0},   {'P', 52, 0.9},
          {'P', 1, 0.7},   {'P', 5, 0.0},  {'P', 10, 0.5}, {'P', 8, 0.1},   {'P', 46, 0.3}, {'P', 17, 1},
          {'P', 12, 0.4},  {'P', 15, 0.5}, {'P', 16, 0.2}, {'P', 32, 1},    {'P', 38, 1},   {'P', 37, 0.0},
          {'P', 62, 1},    {'P', 61, 0.6}, {'P', 63, 0.8}, {'P', 75, 1},    {'P', 76, 0.2}, {'N', 50, 40},
          {'R', 3000, 0},  {'N', 55, 127}, {'R', 3000, 0}, {'F', 55, 0},    {'R', 3000, 0}, {'B', 0, 0},
          {'R', 3000, 0}}},
        {"noise_sync_44k", 44100,
         {{'P', 6, 0.9},   {'P', 31, 0.5}, {'P', 28, 0.5},  {'P', 9, 0.5},   {'P', 7, 0.3},  {'P', 15, 1},
          {'P', 16, 0.9},  {'P', 37, 1},   {'P', 25, 1},    {'P', 26, 0.85}, {'T', 0, 97},   {'P', 52, 0.2},
          {'P', 47, 0.1},  {'P', 62, 0},   {'P', 59, 0.1},  {'P', 13, 1},    {'P', 12, 0.9}, {'N', 70, 64},
          {'N', 65, 80},   {'R', 4000, 0}, {'F', 65, 0},    {'R', 4000, 0},  {'N', 90, 100}, {'R', 3000, 0},
          {'P', 47, 0.3},  {'P', 43, 0.1}, {'P', 14, 0.6},  {'R', 3000, 0},  {'F', 90, 0},   {'F', 70, 0},
          {'R', 6000, 0}}},
        {"envelopes_glide", 48000,
         {{'P', 18, 0.05}, {'P', 21, 0.1},  {'P', 19, 0.4},  {'P', 20, 0.5}, {'P', 41, 0.1},  {'P', 48, 0.1},
          {'P', 49, 0.9},  {'P', 64, 0.6},  {'P', 2, 0.03},  {'P', 4, 0.8},  {'P', 7, 0.9},   {'P', 9, 1},
          {'P', 37, 0.7},  {'P', 39, 0.05}, {'P', 24, 0.95}, {'P', 66, 1},   {'P', 67, 1},    {'P', 58, 0.1},
          {'P', 45, 0.0},  {'P', 1, 0.3},   {'P', 5, 0.2},   {'P', 8, 0.05}, {'P', 10, 0.5},  {'P', 28, 0.5},
          {'P', 31, 0.5},  {'P', 6, 0.3},   {'P', 12, 0.55}, {'P', 15, 0.8}, {'P', 16, 0.1},  {'N', 40, 1},
          {'R', 5000, 0},  {'N', 84, 127},  {'R', 5000, 0},  {'A', 127, 0},  {'R', 3000, 0},  {'F', 84, 0},
          {'R', 3000, 0},  {'N', 30, 60},   {'R', 4000, 0},  {'F', 30, 0},   {'F', 40, 0},    {'R', 8000, 0},
          {'N', 96, 127},  {'R', 3000, 0}}},
    };
    for (const Scene& scene : scenes) {
        const std::vector<double> expected = readNumbers(scene.name, "ulvara_voice_ref.txt");
        ASSERT_FALSE(expected.empty()) << scene.name;
        Synth s(scene.rate);
        std::vector<double> got;
        int count = 0;
        double lfo;
        // Events run in order. R runs that many sample() steps, and count carries across R events,
        // so the 32-step grid stays continuous through a scene.
        for (const Event& e : scene.events) {
            switch (e.kind) {
            case 'P': s.setParam(e.a, e.b); break;
            case 'N': s.noteOn(e.a, static_cast<int>(e.b)); break;
            case 'F': s.noteOff(e.a); break;
            case 'B': s.pitchBend(e.a); break;
            case 'A': s.aftertouch(e.a); break;
            case 'T': s.tempo = e.b; break;
            default:
                for (int i = 0; i < e.a; ++i, ++count) {
                    const double v = s.sample(lfo);
                    // Keeps steps 31, 63, 95 and so on, the index printed on failure.
                    if (count % 32 == 31)
                        got.push_back(v);
                }
            }
        }
        ASSERT_EQ(got.size(), expected.size()) << scene.name;
        double peak = 0;
        for (double v : expected)
            peak = std::max(peak, std::fabs(v));
        // The tolerance scales with the scene's peak, so a scene must not be near silent.
        ASSERT_GT(peak, 1e-3) << scene.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-9 * peak) << scene.name << " sample " << 32 * i + 31;
    }
}

TEST(UlvaraSynth, OutputStaysFiniteAndWithinFour)
{
    Synth s(48000);
    // Drives each listed level, mix, resonance and modulation amount to an extreme, with full
    // pressure, full upward bend and the top note at full velocity.
    const std::pair<int, double> loud[] = {
        {4, 1.0}, {5, 1.0},  {6, 1.0},  {7, 0.0},  {8, 1.0},  {13, 1.0}, {12, 1.0}, {47, 1.0},
        {55, 1.0}, {87, 1.0}, {88, 1.0}, {16, 1.0}, {50, 1.0}, {51, 1.0}, {59, 1.0}, {67, 1.0},
    };
    for (const auto& [n, v] : loud)
        s.setParam(n, v);
    s.aftertouch(127);
    s.pitchBend(16383);
    s.noteOn(127, 127);
    float peak = 0;
    for (float v : render(s, 48000)) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    // The ±4 bound is the clamp on process output.
    EXPECT_LE(peak, 4.0f);
    EXPECT_GT(peak, 0.5f);
    s.setParam(17, 1.0);  // band-pass output at full resonance
    s.noteOn(24, 127);
    for (float v : render(s, 48000))
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 4.0f);
}

TEST(UlvaraSynth, RenderingAndNotesAllocateNothing)
{
    Synth s(48000);
    s.setParam(4, 0.0);
    float l[128], r[128];
    // Notes, blocks, cut-off changes and releases of every third note all fall inside the count.
    tv8test::startCountingAllocations();
    for (int i = 0; i < 64; ++i) {
        s.noteOn(40 + i, 100);
        s.process(l, r, 128);
        s.setParam(12, i / 64.0);
        if (i % 3 == 0)
            s.noteOff(40 + i);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// process() runs several samples' controls before their sounds, saturates
// several samples and decimates four frames at a time; each frame must still
// be the 47-tap sum, in tap order, of the last 47 samples that sample() gives
// one by one, whatever the block sizes (odd ones and remainders of four
// included) and through silence, notes, a moving cut-off and the band-pass
// output.
TEST(UlvaraSynth, ProcessGivesTheDecimatedSamplesOfOneAtATime)
{
    auto play = [](Synth& s, int phase) {
        switch (phase) {
        case 0: break;  // silence before the first note
        case 1:
            s.setParam(4, 0.2);  // saw and pulse in the mix
            s.setParam(5, 0.9);
            s.setParam(15, 0.0);
            s.setParam(16, 0.9);
            s.setParam(13, 0.8);
            s.noteOn(48, 120);
            break;
        case 2: s.noteOn(67, 60); s.pitchBend(12000); break;
        case 3: s.setParam(19, 0.0); s.noteOff(67); s.noteOff(48); break;  // a short release into silence
        case 4: s.setParam(17, 1.0); s.setParam(6, 0.9); s.noteOn(30, 127); break;
        default: s.aftertouch(100); s.noteOn(90, 90); break;
        }
    };
    Synth blocks(48000), single(48000);
    const std::array<double, 47>& fir = single.decimationCoefficients();
    // The last 47 one-step samples, oldest first, lined up with the taps.
    std::vector<double> history(47, 0.0);  // the newest sample last
    // Sizes cycle through 1, 2, 3, 7, the full 128 and odd remainders. Eight blocks total 243
    // frames, so each phase's 400 blocks cover 12150 frames.
    const int sizes[] = {1, 2, 3, 7, 128, 5, 64, 33};
    long frame = 0;
    for (int phase = 0; phase < 6; ++phase) {
        play(blocks, phase);
        play(single, phase);
        for (int k = 0; k < 400; ++k) {
            const int n = sizes[k % std::size(sizes)];
            float l[128], r[128];
            // The block voice renders first; the single voice then takes two steps per frame,
            // matching the doubled internal rate.
            blocks.process(l, r, n);
            for (int j = 0; j < n; ++j, ++frame) {
                double lfo;
                for (int s = 0; s < 2; ++s) {
                    history.erase(history.begin());
                    history.push_back(single.sample(lfo));
                }
                double acc = 0;
                for (int i = 0; i < 47; ++i)
                    acc += fir[static_cast<std::size_t>(i)] * history[static_cast<std::size_t>(i)];
                // The expected frame is the sum clamped to ±4 and narrowed to float, compared bit
                // for bit, so even rounding in the sum must match.
                const float want = static_cast<float>(std::clamp(acc, -4.0, 4.0));
                ASSERT_EQ(std::bit_cast<std::uint32_t>(l[j]), std::bit_cast<std::uint32_t>(want))
                    << "phase " << phase << ", frame " << frame << ": " << l[j] << " vs " << want;
                // Both channels carry the same value.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(r[j]), std::bit_cast<std::uint32_t>(want));
            }
        }
    }
}

// The voice keeps the parameter-only parts of its per-sample sums (pitch
// offsets, LFO rate, pulse widths, amounts, vibrato) until a parameter, the
// note, the pressure, the bend or the tempo moves them, and runs a separate
// build of process() on processors with AVX2. Every output bit of a script
// that moves all of those between blocks of odd sizes is pinned (as rendered
// before those caches and that build existed), in both builds.
TEST(UlvaraSynth, ScriptedChangesBetweenBlocksKeepTheirSamples)
{
    auto scriptHash = [](double rate, long& sounding) {
        Synth s(rate);
        // A linear congruential generator with a fixed seed makes the script identical on every
        // run; next drops the low 8 bits.
        std::uint32_t r = 2024;
        auto next = [&r] {
            r = r * 1664525u + 1013904223u;
            return r >> 8;
        };
        const double choices[] = {0.0, 0.25, 0.5, 0.75, 1.0};
        // A 64-bit FNV-1a hash over the raw bits of every left and right sample.
        std::uint64_t h = 14695981039346656037ull;
        float left[128], right[128];
        int last = 60;
        sounding = 0;
        for (int block = 0; block < 3000; ++block) {
            // Of twelve outcomes, four change one to three parameters, half to one of five even
            // steps and half to a thousandth grid. One each plays a note, releases a note (the
            // last played or a random one), bends, applies pressure and sets the tempo to 40..239.
            // The remaining three change nothing.
            switch (next() % 12) {
            case 0: case 1: case 2: case 3:
                for (int k = 1 + static_cast<int>(next() % 3); k > 0; --k) {
                    const int index = static_cast<int>(next() % 93);
                    s.setParam(index, next() % 2 ? choices[next() % 5] : (next() % 1001) / 1000.0);
                }
                break;
            case 4:
                last = 24 + static_cast<int>(next() % 80);
                s.noteOn(last, 1 + static_cast<int>(next() % 127));
                break;
            case 5: s.noteOff(next() % 2 ? last : 24 + static_cast<int>(next() % 80)); break;
            case 6: s.pitchBend(static_cast<int>(next() % 16384)); break;
            case 7: s.aftertouch(static_cast<int>(next() % 128)); break;
            case 8: s.tempo = 40 + next() % 200; break;
            default: break;
            }
            // Block sizes 1 to 128 average 64.5, so 3000 blocks give about 193,500 frames.
            const int frames = 1 + static_cast<int>(next() % 128);
            s.process(left, right, frames);
            for (int i = 0; i < frames; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &left[i], 4);
                // Counts frames whose left sample has any bit set, so a mostly silent render
                // cannot pass.
                sounding += bits != 0;
                h = (h ^ bits) * 1099511628211ull;
                std::memcpy(&bits, &right[i], 4);
                h = (h ^ bits) * 1099511628211ull;
            }
        }
        return h;
    };
    struct Case {
        double rate;
        std::uint64_t hash;
    };
    const Case cases[] = {{48000, 0x482c880a898a6923ull}, {44100, 0x1e23028057e3108bull}};
    for (bool plain : {false, true}) {
        // Both builds must reproduce the same bits; glibcTrigForcePlain selects the plain one.
        tv8::glibcTrigForcePlain(plain);
        for (const Case& c : cases) {
            long sounding = 0;
            const std::uint64_t h = scriptHash(c.rate, sounding);
            EXPECT_EQ(h, c.hash) << std::hex << "rate " << c.rate << (plain ? " plain build" : "") << ": 0x" << h;
            EXPECT_GT(sounding, 150000) << c.rate;  // of about 193,000 frames
        }
    }
    // Restore the default build for tests that run later.
    tv8::glibcTrigForcePlain(false);
}
