#include "support/AllocCounter.h"
#include "audio/DynamicsCompressor.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace tv8::wa;

namespace {

struct Settings {
    const char* name;
    float threshold;
    float knee;
    float ratio;
};

// The mixer's two limiters and the node's defaults.
const Settings kSettings[] = {{"drumLimiter", -3.0f, 6.0f, 12.0f}, {"sumLim", -2.0f, 0.0f, 20.0f},
                              {"defaults", -24.0f, 30.0f, 12.0f}};

double db(double x)
{
    return 20.0 * std::log10(x);
}

struct CompressorGraph {
    explicit CompressorGraph(float amplitude) : graph(48000.0)
    {
        source = graph.add<tv8test::ScriptedSource>(1, [amplitude](int, std::uint64_t f) {
            return amplitude * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 440.0 * f / 48000.0));
        });
        node = graph.add<DynamicsCompressorNode>();
        node->threshold.timeline.setValue(-3.0f);
        node->knee.timeline.setValue(6.0f);
        node->ratio.timeline.setValue(12.0f);
        node->attack.timeline.setValue(0.001f);
        node->release.timeline.setValue(0.1f);
        graph.connect(source, node);
        graph.connect(node, graph.destination());
    }
    Graph graph;
    tv8test::ScriptedSource* source;
    DynamicsCompressorNode* node;
};

} // namespace

TEST(DynamicsCompressor, StaticCurveJoinsKneeAndRatio)
{
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        DynamicsCompressor c(48000.0f);
        const float k = c.updateStaticCurveParameters(s.threshold, s.knee, s.ratio);
        // With a knee the search settles inside its range; with none the
        // knee's end is the threshold and every step goes to the sharp end.
        if (s.knee > 0.0f) {
            EXPECT_GT(k, 0.10001194f);
            EXPECT_LT(k, 9997.68f);
        } else {
            EXPECT_EQ(k, 9997.6806640625f);
        }

        // Identity below the threshold.
        const float quiet = std::pow(10.0f, (s.threshold - 6.0f) / 20.0f);
        EXPECT_EQ(c.saturate(quiet, k), quiet);
        // Continuous where the knee ends.
        const float end = c.kneeThreshold;
        EXPECT_NEAR(db(c.saturate(end * 0.9999f, k)), db(c.saturate(end, k)), 0.01);
        // Above the knee, 1 dB out per `ratio` dB in.
        const float x1 = end * 2.0f;
        const float x2 = end * 8.0f;
        const double slope = (db(c.saturate(x2, k)) - db(c.saturate(x1, k))) / (db(x2) - db(x1));
        EXPECT_NEAR(slope, 1.0 / s.ratio, 1e-4);
        // Within the knee the curve bends from slope 1 towards 1/ratio.
        if (s.knee > 0.0f) {
            const float mid = std::pow(10.0f, (s.threshold + s.knee / 2.0f) / 20.0f);
            const double local = (db(c.saturate(mid * 1.01f, k)) - db(c.saturate(mid, k))) / db(1.01);
            EXPECT_LT(local, 1.0);
            EXPECT_GT(local, 1.0 / s.ratio);
        }
    }
}

TEST(DynamicsCompressor, KneeCurveStaysInDoubleAfterTheExponential)
{
    // The exponential is the double one, and the arithmetic after it stays in
    // double until the result is rounded to float once. Rounding the
    // exponential to float first changes about one knee value in twenty.
    DynamicsCompressor c(48000.0f);
    const float k = c.updateStaticCurveParameters(-3.0f, 6.0f, 12.0f);
    const double lt = c.linearThreshold;
    int checked = 0;
    for (float x = c.linearThreshold; x < c.kneeThreshold && checked < 20000; x = std::nextafter(x, 2.0f), ++checked) {
        const double e = std::exp(static_cast<double>(-k * (x - c.linearThreshold)));
        const float expected = static_cast<float>(lt + (1.0 - e) / k);
        ASSERT_EQ(c.kneeCurve(x, k), expected) << "x = " << x;
    }
}

TEST(DynamicsCompressor, CurveIsRebuiltOnlyWhenItsSettingsChange)
{
    DynamicsCompressor c(48000.0f);
    const float k12 = c.updateStaticCurveParameters(-3.0f, 6.0f, 12.0f);
    c.k = 1234.0f; // marks the stored curve
    EXPECT_EQ(c.updateStaticCurveParameters(-3.0f, 6.0f, 12.0f), 1234.0f);
    const float k4 = c.updateStaticCurveParameters(-3.0f, 6.0f, 4.0f);
    EXPECT_NE(k4, 1234.0f);
    EXPECT_NE(k4, k12);
    EXPECT_EQ(c.slope, 0.25f);

    // A knee end below the threshold (a negative knee) takes the fixed curvature.
    EXPECT_EQ(c.updateStaticCurveParameters(-3.0f, -6.0f, 4.0f), 9997.6806640625f);
}

TEST(DynamicsCompressor, PreDelayTimeIsLimitedToTheRing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float seconds;
        unsigned frames;
    };
    const Case cases[] = {{0.006f, 288}, {0.001f, 48}, {0.0f, 0}, {0.5f, 1023}, {-0.01f, 1023},
                          {-1e30f, 1023}, {nan, 1023}, {std::numeric_limits<float>::infinity(), 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        DynamicsCompressor comp(48000.0f);
        comp.preDelayBuffers[1][5] = 1.0f;
        comp.preDelayReadIndex = 17;
        comp.setPreDelayTime(c.seconds);
        EXPECT_EQ(comp.lastPreDelayFrames, c.frames);
        EXPECT_EQ(comp.preDelayWriteIndex - comp.preDelayReadIndex, c.frames);
        EXPECT_EQ(comp.preDelayBuffers[1][5], 0.0f); // a new length clears the rings
    }
    // The same length keeps the rings.
    DynamicsCompressor same(48000.0f);
    same.setPreDelayTime(0.006f);
    same.preDelayBuffers[0][3] = 0.5f;
    same.setPreDelayTime(0.006f);
    EXPECT_EQ(same.preDelayBuffers[0][3], 0.5f);
}

TEST(DynamicsCompressorNode, QuietMonoInputIsDelayedAndMadeUpOnBothChannels)
{
    CompressorGraph g(0.25f); // -12 dB, well below the -3 dB threshold
    EXPECT_DOUBLE_EQ(g.node->latencyTime(), 256.0 / 48000.0);
    const auto out = tv8test::renderFrames(g.graph, 48000);
    EXPECT_DOUBLE_EQ(g.node->latencyTime(), 0.006);
    EXPECT_EQ(out[0], out[1]);
    for (int i = 0; i < 288; ++i)
        ASSERT_EQ(out[0][static_cast<std::size_t>(i)], 0.0f) << i;

    // Settled: a constant make-up gain above 1 on the input 288 frames earlier.
    double lo = 1e9;
    double hi = 0.0;
    for (int i = 24000; i < 48000; ++i) {
        const float x = g.source->fill(0, static_cast<std::uint64_t>(i - 288));
        if (std::fabs(x) < 0.01f)
            continue;
        const double gain = out[0][static_cast<std::size_t>(i)] / x;
        lo = std::min(lo, gain);
        hi = std::max(hi, gain);
    }
    const DynamicsCompressor& c = g.node->compressor;
    const double makeup = std::pow(1.0 / c.saturate(1.0f, c.k), 0.6);
    EXPECT_GT(makeup, 1.0);
    // The detector's float average stops just short of 1, leaving the gain a
    // hair (about 1e-4 dB) under the make-up.
    EXPECT_NEAR(lo, makeup, 1e-4);
    EXPECT_LT(hi - lo, 1e-6);
}

TEST(DynamicsCompressorNode, LoudInputIsHeldNearTheCurve)
{
    // A sine 6 dB over full scale: after the attack the peaks sit near the
    // static curve's output times make-up, far below the input.
    CompressorGraph g(2.0f);
    const auto out = tv8test::renderFrames(g.graph, 24000);
    float peak = 0.0f;
    for (int i = 12000; i < 24000; ++i)
        peak = std::max(peak, std::fabs(out[0][static_cast<std::size_t>(i)]));
    EXPECT_LT(peak, 1.2f);
    EXPECT_GT(peak, 0.8f);

    // A new compressor attacks towards a zero target at first: the first
    // millisecond it passes is strongly attenuated.
    for (int i = 16; i < 48; ++i) {
        const float x = g.source->fill(0, static_cast<std::uint64_t>(i));
        EXPECT_LT(out[0][static_cast<std::size_t>(i + 288)] / x, 0.2f) << i;
    }
}

TEST(DynamicsCompressorNode, SilentInputFreezesStateAfterTheTail)
{
    CompressorGraph g(2.0f);
    tv8test::renderFrames(g.graph, 4800);
    g.source->silent = true;
    // 1.625 s of tail plus the look-ahead, then one quantum to notice.
    tv8test::renderFrames(g.graph, 48000 * 17 / 10);
    const float gain = g.node->compressor.compressorGain;
    const unsigned read = g.node->compressor.preDelayReadIndex;
    const auto q = tv8test::renderQuantum(g.graph);
    EXPECT_TRUE(g.node->output(0)->bus.channel(0).isSilent());
    EXPECT_EQ(q.left[5], 0.0f);
    EXPECT_EQ(g.node->compressor.compressorGain, gain);
    EXPECT_EQ(g.node->compressor.preDelayReadIndex, read);
}

TEST(DynamicsCompressorNode, RenderingDoesNotAllocate)
{
    CompressorGraph g(2.0f);
    tv8test::renderQuantum(g.graph);
    tv8test::startCountingAllocations();
    for (int q = 0; q < 64; ++q)
        tv8test::renderQuantum(g.graph);
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// After a loud burst the compressor settles on +0 input: from then on a
// quantum of +0 changes nothing and gives +0, so the node skips it. A
// compressor that skipped such quanta and one that computed them sound the
// same when the input comes back, although their ring positions differ.
TEST(DynamicsCompressor, SettledQuantaNeedNotBeComputed)
{
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        const DynamicsCompressor::Settings settings = {s.threshold, s.knee, s.ratio, 0.001f, 0.1f};
        Bus loud(2), zeros(2), out(2);
        std::uint64_t frame = 0;
        auto burst = [&] {
            for (int c = 0; c < 2; ++c) {
                loud.channel(c).clearSilent();
                for (int i = 0; i < kQuantum; ++i)
                    loud.channel(c).data()[i] =
                        4.0f * static_cast<float>(std::sin(0.05 * static_cast<double>(frame + i) + c));
            }
            frame += kQuantum;
        };
        auto run = [&](DynamicsCompressor& k, const Bus& in) {
            k.process(in, out, settings[0], settings[1], settings[2], settings[3], settings[4]);
        };

        DynamicsCompressor skipping(48000.0f);
        for (int q = 0; q < 40; ++q) {
            burst();
            run(skipping, loud);
        }
        EXPECT_FALSE(skipping.settledWith(settings));
        int quanta = 0;
        while (!skipping.settledWith(settings) && quanta < 2000) {
            run(skipping, zeros);
            ++quanta;
        }
        // Settled within three seconds at 48000 Hz, well inside the program's rest.
        EXPECT_LT(quanta, 1125);
        DynamicsCompressor::Settings other = settings;
        other[3] = 0.002f;
        EXPECT_FALSE(skipping.settledWith(other));

        DynamicsCompressor computing = skipping;
        for (int q = 0; q < 37; ++q) {
            run(computing, zeros);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kQuantum; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out.channel(c).data()[i]), 0u);
            ASSERT_TRUE(computing.settledWith(settings));
        }
        for (int q = 0; q < 40; ++q) {
            burst();
            run(skipping, loud);
            const Bus expected = out;
            run(computing, loud);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(std::memcmp(out.channel(c).data(), expected.channel(c).data(), sizeof(float) * kQuantum), 0)
                    << "quantum " << q;
        }
    }
}
