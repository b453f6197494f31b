/*
 * Tests the biquad coefficient set and the filter node built on it. The Biquad tests call
 * setParams, setNormalized, process and tailFrame directly and read the per-frame coefficient
 * arrays b0, b1, b2, a1 and a2. The node tests build a FilterGraph in which a scripted noise
 * source feeds a BiquadFilterNode that feeds the destination. They drive the node's parameter
 * timelines, render whole quanta, and then inspect the output, tailTime, filterCoefficientsDirty
 * and the per-channel kernels. Because noise depends only on channel and frame, two graphs given
 * the same frame offset see identical input, and a test can recompute the expected output offline.
 */
#include "support/AllocCounter.h"
#include "audio/Biquad.h"
#include "audio/BiquadFilterNode.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace tv8::wa;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps no state: the result depends only on channel and frame. Renders are therefore repeatable,
// and a graph built with an offset reproduces exactly the later input of another graph.
float noise(int channel, std::uint64_t frame)
{
    std::uint64_t x = frame * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(channel) * 0xD1B54A32D192ED03ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<float>(static_cast<double>(x >> 11) / 4503599627370496.0) - 1.0f;
}

// A graph of source -> biquad -> destination at 48 kHz.
struct FilterGraph {
    // The offset shifts the frame index passed to noise. FilterGraph(1, n) therefore starts with
    // the input another graph sees after rendering n frames.
    explicit FilterGraph(int channels = 1, std::uint64_t offset = 0)
        : graph(48000.0)
    {
        source = graph.add<tv8test::ScriptedSource>(
            channels, [offset](int c, std::uint64_t f) { return noise(c, f + offset); });
        filter = graph.add<BiquadFilterNode>();
        graph.connect(source, filter);
        graph.connect(filter, graph.destination());
    }
    // Keeps only channel 0 of the rendered frames.
    std::vector<float> render(int frames) { return tv8test::renderFrames(graph, frames)[0]; }

    Graph graph;
    tv8test::ScriptedSource* source;
    BiquadFilterNode* filter;
};

// The frame after which an impulse response stays below 2^-15, by running it.
int measuredTail(const Biquad& coefficients)
{
    // Works on a copy so the caller's filter is untouched, and resets the copy before feeding it
    // the impulse.
    Biquad bq = coefficients;
    bq.reset();
    int last = 0;
    // Runs 200000 frames in place, one sample at a time. last holds the latest frame whose
    // magnitude reached the threshold, so the result is 0 if only the impulse frame did, and it
    // can never exceed 199999.
    for (int n = 0; n < 200000; ++n) {
        float x = n == 0 ? 1.0f : 0.0f;
        bq.process(&x, &x, 1);
        if (std::fabs(x) >= 0.000030517578125f)
            last = n;
    }
    return last;
}

} // namespace

TEST(Biquad, DegenerateFrequenciesAndQGiveFixedSets)
{
    // At Nyquist a lowshelf boosts the whole band, so b0 is A2, about 1.995. At frequency 0 it
    // boosts nothing, so b0 is 1. Highshelf mirrors this.
    const double A2 = std::pow(10.0, 6.0 / 20.0); // gain 6 dB as A x A
    struct Case {
        BiquadType type;
        double f;
        double Q;
        double gain;
        double b0;
    };
    // Frequencies are fractions of Nyquist, as the stereo test's 500.0 / 24000.0 at 48 kHz shows.
    // Each row expects a pure gain b0 with every other coefficient zero. Out-of-range values act
    // like the nearest edge: a lowpass at 2.5 passes (b0 1), while one at -0.5 or NaN blocks (b0
    // 0). A Q of zero or below gives bandpass 1, notch 0 and allpass -1.
    const Case cases[] = {
        {BiquadType::Lowpass, 1.0, 1.0, 0.0, 1.0},    {BiquadType::Lowpass, 2.5, 1.0, 0.0, 1.0},
        {BiquadType::Lowpass, 0.0, 1.0, 0.0, 0.0},    {BiquadType::Lowpass, -0.5, 1.0, 0.0, 0.0},
        {BiquadType::Lowpass, kNaN, 1.0, 0.0, 0.0},   {BiquadType::Highpass, 1.0, 1.0, 0.0, 0.0},
        {BiquadType::Highpass, 0.0, 1.0, 0.0, 1.0},   {BiquadType::Bandpass, 0.0, 1.0, 0.0, 0.0},
        {BiquadType::Bandpass, 1.0, 1.0, 0.0, 0.0},   {BiquadType::Bandpass, 0.5, 0.0, 0.0, 1.0},
        {BiquadType::Bandpass, 0.5, -2.0, 0.0, 1.0},  {BiquadType::Lowshelf, 1.0, 1.0, 6.0, A2},
        {BiquadType::Lowshelf, 0.0, 1.0, 6.0, 1.0},   {BiquadType::Highshelf, 1.0, 1.0, 6.0, 1.0},
        {BiquadType::Highshelf, 0.0, 1.0, 6.0, A2},   {BiquadType::Peaking, 0.0, 1.0, 6.0, 1.0},
        {BiquadType::Peaking, 1.0, 1.0, 6.0, 1.0},    {BiquadType::Peaking, 0.5, 0.0, 6.0, A2},
        {BiquadType::Notch, 0.0, 1.0, 0.0, 1.0},      {BiquadType::Notch, 1.0, 1.0, 0.0, 1.0},
        {BiquadType::Notch, 0.5, 0.0, 0.0, 0.0},      {BiquadType::Allpass, 0.0, 1.0, 0.0, 1.0},
        {BiquadType::Allpass, 1.0, 1.0, 0.0, 1.0},    {BiquadType::Allpass, 0.5, 0.0, 0.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " f " << c.f << " Q " << c.Q);
        Biquad bq;
        // Index 3 checks that setParams writes the frame slot it is given rather than slot 0.
        bq.setParams(c.type, 3, c.f, c.Q, c.gain);
        // The tolerance is relative to the expected value, so rows expecting 0 must produce
        // exactly 0.
        EXPECT_NEAR(bq.b0[3], c.b0, 1e-6 * std::fabs(c.b0));
        EXPECT_EQ(bq.b1[3], 0.0);
        EXPECT_EQ(bq.b2[3], 0.0);
        EXPECT_EQ(bq.a1[3], 0.0);
        EXPECT_EQ(bq.a2[3], 0.0);
    }
}

TEST(Biquad, PerFrameAndConstantPathsHandOverHistory)
{
    // Alternating constant-coefficient quanta with per-frame quanta of the
    // same coefficients continues the filter as if one path ran throughout.
    Biquad perFrame;
    Biquad mixed;
    for (int i = 0; i < kQuantum; ++i) {
        // Both filters get the same parameters at every frame index, so any difference comes from
        // how history passes between paths. A low cutoff with Q 12 rings long, which makes lost
        // history visible.
        perFrame.setParams(BiquadType::Lowpass, i, 0.01, 12.0, 0.0);
        mixed.setParams(BiquadType::Lowpass, i, 0.01, 12.0, 0.0);
    }
    // perFrame always takes the per-frame path, while mixed switches on odd quanta. History is
    // therefore handed across a path change 15 times in 16 quanta.
    perFrame.hasSampleAccurateValues = true;
    double worst = 0.0;
    for (int q = 0; q < 16; ++q) {
        float a[kQuantum];
        float b[kQuantum];
        for (int i = 0; i < kQuantum; ++i)
            a[i] = b[i] = noise(0, static_cast<std::uint64_t>(q * kQuantum + i));
        mixed.hasSampleAccurateValues = q % 2 == 1;
        perFrame.process(a, a, kQuantum);
        mixed.process(b, b, kQuantum);
        for (int i = 0; i < kQuantum; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    // The check is bounded rather than exact, to allow for the two paths rounding differently.
    EXPECT_LT(worst, 1e-5);
}

TEST(Biquad, TailEstimateCoversTheImpulseResponse)
{
    struct Case {
        const char* what;
        double a1;
        double a2;
    };
    // Poles: two real ones (0.95 and 0.5), a complex pair of radius 0.97, a
    // double pole at 0.9 (the regula falsi branch).
    const Case cases[] = {{"real", -1.45, 0.475}, {"complex", -1.6, 0.9409}, {"double", -1.8, 0.81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Biquad bq;
        // With a0 set to 1, the poles are the roots of z^2 + a1 z + a2. For example, -1.45 and
        // 0.475 give 0.95 + 0.5 = 1.45 and 0.95 x 0.5 = 0.475.
        bq.setNormalized(0, 0.3, 0.2, 0.1, 1.0, c.a1, c.a2);
        // The second argument caps the estimate, here at 30 seconds of 48 kHz frames.
        const double estimate = bq.tailFrame(0, 48000.0 * 30);
        const int measured = measuredTail(bq);
        // The estimate may undershoot the measurement by at most one frame and overshoot by at
        // most 25% plus 8 frames.
        EXPECT_GE(estimate, measured - 1);
        EXPECT_LE(estimate, measured * 1.25 + 8);
    }

    Biquad identity;
    EXPECT_EQ(identity.tailFrame(0, 1e6), 2.0);
    Biquad unitCircle;
    unitCircle.setNormalized(0, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0);
    // With a1 0 and a2 1 the poles are at plus and minus i, on the unit circle. The response never
    // decays, so the result is the cap itself.
    EXPECT_EQ(unitCircle.tailFrame(0, 1440000.0), 1440000.0);
    Biquad doubleOnCircle;
    doubleOnCircle.setNormalized(0, 1.0, 0.0, 0.0, 1.0, -2.0, 1.0);
    // A double pole at z = 1 grows without bound and yields infinity rather than the cap.
    EXPECT_EQ(doubleOnCircle.tailFrame(0, 1e6), kInf);
}

TEST(BiquadFilterNode, TailFollowsCutoffAndIsCapped)
{
    FilterGraph g;
    EXPECT_EQ(g.filter->tailTime(), kInf); // until the first coefficients exist

    double previous = 0.0;
    // Lower cutoffs decay more slowly, so each tail must exceed the previous one while staying
    // under 30 s.
    for (float hz : {4000.0f, 400.0f, 40.0f, 4.0f}) {
        g.filter->frequency.timeline.setValue(hz);
        g.render(kQuantum);
        const double tail = g.filter->tailTime();
        EXPECT_GT(tail, previous) << hz;
        EXPECT_LT(tail, 30.0) << hz;
        previous = tail;
    }
    // A sharp resonance low down rings for far longer than 30 s.
    g.filter->frequency.timeline.setValue(20.0f);
    g.filter->Q.timeline.setValue(60.0f);
    g.render(kQuantum);
    // tailTime is clamped to exactly 30 seconds.
    EXPECT_EQ(g.filter->tailTime(), 30.0);
}

TEST(BiquadFilterNode, DetuneScalesCutoffAndClampsAtNyquist)
{
    FilterGraph detuned;
    detuned.filter->frequency.timeline.setValue(1000.0f);
    detuned.filter->detune.timeline.setValue(1200.0f);
    FilterGraph doubled;
    doubled.filter->frequency.timeline.setValue(2000.0f);
    // 1200 cents is one octave, so the detuned 1000 Hz must match 2000 Hz bit for bit.
    EXPECT_EQ(detuned.render(1024), doubled.render(1024));

    // 15 kHz plus an octave lies above Nyquist: the lowpass passes the input.
    FilterGraph above;
    above.filter->frequency.timeline.setValue(15000.0f);
    above.filter->detune.timeline.setValue(1200.0f);
    // 30 kHz lies above the 24 kHz Nyquist. As in the lowpass rows above 1, the output must equal
    // the input sample for sample.
    const auto out = above.render(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], noise(0, static_cast<std::uint64_t>(i))) << i;
}

TEST(BiquadFilterNode, TypeChangeClearsMemoryFrequencyChangeKeepsIt)
{
    constexpr int before = 4 * kQuantum;
    FilterGraph changed;
    changed.filter->Q.timeline.setValue(10.0f);
    changed.render(before);
    // The output after the change must equal that of a graph built with Highpass whose input
    // starts at frame `before`. This shows the type change discarded the history of the first 512
    // frames.
    changed.filter->setType(BiquadType::Highpass);
    FilterGraph fresh(1, before);
    fresh.filter->Q.timeline.setValue(10.0f);
    fresh.filter->setType(BiquadType::Highpass);
    EXPECT_EQ(changed.render(1024), fresh.render(1024));

    FilterGraph retuned;
    retuned.render(before);
    retuned.filter->frequency.timeline.setValue(2000.0f);
    FilterGraph freshRetuned(1, before);
    freshRetuned.filter->frequency.timeline.setValue(2000.0f);
    // A frequency change keeps the history, so this output must differ from the fresh graph's.
    EXPECT_NE(retuned.render(kQuantum), freshRetuned.render(kQuantum));

    // The same while a parameter is driven, with values that stay: the new
    // type is built from them, though they did not change.
    auto driven = [](FilterGraph& f) {
        // A constant 300-cent signal drives detune, so the parameter is connected but its values
        // never change.
        auto* offset = f.graph.add<tv8test::ScriptedSource>(1, [](int, std::uint64_t) { return 300.0f; });
        f.graph.connect(offset, f.filter->detune);
        f.filter->Q.timeline.setValue(10.0f);
    };
    FilterGraph drivenChanged;
    driven(drivenChanged);
    drivenChanged.render(before);
    drivenChanged.filter->setType(BiquadType::Highpass);
    FilterGraph drivenFresh(1, before);
    driven(drivenFresh);
    drivenFresh.filter->setType(BiquadType::Highpass);
    EXPECT_EQ(drivenChanged.render(1024), drivenFresh.render(1024));
}

TEST(BiquadFilterNode, CoefficientsAreRebuiltOnlyWhenSomethingChanges)
{
    FilterGraph g;
    // A reset rebuilds twice: once for the reset, once against the stored values.
    for (int q = 0; q < 2; ++q) {
        g.render(kQuantum);
        EXPECT_TRUE(g.filter->filterCoefficientsDirty) << q;
    }
    for (int q = 0; q < 5; ++q) {
        g.render(kQuantum);
        EXPECT_FALSE(g.filter->filterCoefficientsDirty) << q;
    }
    // A new value: rebuilt in the quantum of the change (as automation) and
    // in the next (against the stored values), then left alone.
    g.filter->gain.timeline.setValue(3.0f);
    // The flag reflects only the latest quantum: true for the quantum of the change and the next
    // one, false afterwards.
    for (bool dirty : {true, true, false, false}) {
        g.render(kQuantum);
        EXPECT_EQ(g.filter->filterCoefficientsDirty, dirty);
    }
}

TEST(BiquadFilterNode, CoefficientsVaryPerFrameOnlyWhenValuesDo)
{
    FilterGraph g;
    // A constant signal into detune: one set, built once and kept while the
    // values stay (a target approach that has arrived does the same).
    auto* offset = g.graph.add<tv8test::ScriptedSource>(1, [](int, std::uint64_t) { return 100.0f; });
    g.graph.connect(offset, g.filter->detune);
    // The flag is set only in the first quantum. hasSampleAccurateValues stays false because
    // detune has the same value at every frame.
    for (bool dirty : {true, false, false}) {
        g.render(kQuantum);
        EXPECT_EQ(g.filter->filterCoefficientsDirty, dirty);
        EXPECT_FALSE(g.filter->kernels[0]->biquad.hasSampleAccurateValues);
    }
    // The ramp makes frequency vary within the quantum, so coefficients are built per frame and
    // frame 0 differs from frame 127.
    g.filter->frequency.timeline.linearRampToValueAtTime(5000.0f, 1.0);
    g.render(kQuantum);
    EXPECT_TRUE(g.filter->kernels[0]->biquad.hasSampleAccurateValues);
    const Biquad& bq = g.filter->kernels[0]->biquad;
    EXPECT_NE(bq.b0[0], bq.b0[127]);
}

TEST(BiquadFilterNode, StereoInputFiltersEachChannelWithFreshKernels)
{
    FilterGraph mono;
    mono.filter->frequency.timeline.setValue(500.0f);
    mono.render(512);
    EXPECT_EQ(mono.filter->kernels.size(), 1u);

    // The source turns stereo: two new kernels, each channel filtered alone.
    Graph& g = mono.graph;
    // The stereo source is added after 512 frames have rendered, so it emits frames 512 onward.
    auto* stereo = g.add<tv8test::ScriptedSource>(2, noise);
    g.disconnect(mono.source);
    g.connect(stereo, mono.filter);
    const auto out = tv8test::renderFrames(g, 512);
    EXPECT_EQ(mono.filter->kernels.size(), 2u);

    for (int c = 0; c < 2; ++c) {
        Biquad bq;
        // The reference is a fresh lowpass at 500 Hz over the 24 kHz Nyquist. It is fed the same
        // frames 512 to 1023 and processed in four 128-frame quanta.
        bq.setParams(BiquadType::Lowpass, 0, 500.0 / 24000.0, 1.0, 0.0);
        std::vector<float> expected(512);
        for (int i = 0; i < 512; ++i)
            expected[static_cast<std::size_t>(i)] = noise(c, 512 + static_cast<std::uint64_t>(i));
        for (int q = 0; q < 4; ++q)
            bq.process(expected.data() + q * kQuantum, expected.data() + q * kQuantum, kQuantum);
        // Exact equality shows each new kernel starts from rest with the same coefficients as the
        // reference.
        EXPECT_EQ(out[static_cast<std::size_t>(c)], expected) << c;
    }
}

TEST(BiquadFilterNode, RingsOutAfterInputStopsThenFallsSilent)
{
    FilterGraph g;
    g.filter->frequency.timeline.setValue(200.0f);
    g.filter->Q.timeline.setValue(20.0f);
    g.render(4 * kQuantum);
    // Input stops after 512 frames. The resonance at 200 Hz with Q 20 keeps the next quantum's
    // output non-zero.
    g.source->silent = true;
    const auto ring = tv8test::renderQuantum(g.graph);
    EXPECT_NE(ring.left[100], 0.0f);
    EXPECT_FALSE(g.filter->output(0)->bus.channel(0).isSilent());

    const double tail = g.filter->tailTime();
    ASSERT_GT(tail, 0.01);
    ASSERT_LT(tail, 2.0);
    // Renders the tail rounded up to whole quanta, plus two more. For example, a tail of 0.1 s is
    // 4800 frames, 37.5 quanta, rounded up to 38, so 40 quanta are rendered.
    const int quanta = static_cast<int>(std::ceil(tail * 48000.0 / kQuantum)) + 2;
    g.render(quanta * kQuantum);
    EXPECT_TRUE(g.filter->output(0)->bus.channel(0).isSilent());
}

TEST(BiquadFilterNode, RenderingDoesNotAllocate)
{
    // Two channels, Peaking and an exponential ramp exercise per-frame coefficients in two
    // kernels. The warm-up renders come before counting starts, so kernel creation and the
    // timeline's new event are not counted.
    FilterGraph g(2);
    g.filter->setType(BiquadType::Peaking);
    g.render(2 * kQuantum);
    g.filter->frequency.timeline.exponentialRampToValueAtTime(8000.0f, 0.5);
    g.render(kQuantum); // lets the timeline settle its new event
    tv8test::startCountingAllocations();
    for (int q = 0; q < 16; ++q) {
        // A type change halfway through the counted quanta must not allocate either.
        if (q == 8)
            g.filter->setType(BiquadType::Notch);
        tv8test::renderQuantum(g.graph);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}
