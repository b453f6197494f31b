// The wave shaper node: curve mapping, oversampling latency, tail and kernels.
#include "audio/WaveShaperNode.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tv8::wa;
using tv8test::ScriptedSource;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ShaperGraph {
    explicit ShaperGraph(std::function<float(int, std::uint64_t)> fill, int channels = 1) : g(48000.0)
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(channels, std::move(fill));
        shaper = g.add<WaveShaperNode>();
        g.connect(src, shaper);
        g.connect(shaper, g.destination());
    }
    std::vector<float> render(int frames) { return tv8test::renderFrames(g, frames)[0]; }

    Graph g;
    ScriptedSource* src;
    WaveShaperNode* shaper;
};

float sine(std::uint64_t f)
{
    return static_cast<float>(0.8 * std::sin(2.0 * kPi * 0.013 * double(f)));
}

} // namespace

TEST(WaveShaper, CurveMapping)
{
    Graph g(48000.0);
    WaveShaperNode node(g);
    // Two points: the identity inside [-1, 1], held at the ends outside.
    node.setCurve({-1.0f, 1.0f});
    const float in[] = {-1.0f, -0.5f, 0.0f, 0.25f, 0.999f, 1.0f, 1.5f, -3.0f, 0.3f};
    const float expect[] = {-1.0f, -0.5f, 0.0f, 0.25f, 0.999f, 1.0f, 1.0f, -1.0f, 0.3f};
    float out[9];
    node.curveValues(out, in, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(out[i], expect[i], 6e-8f) << in[i];

    // Three points: -1 maps to the first, 0 to the middle, +1 to the last,
    // linear in between.
    node.setCurve({2.0f, 4.0f, -4.0f});
    const float in3[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    const float expect3[] = {2.0f, 3.0f, 4.0f, 0.0f, -4.0f};
    float out3[5];
    node.curveValues(out3, in3, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(out3[i], expect3[i]) << in3[i];

    // One point answers every input with it.
    node.setCurve({0.75f});
    node.curveValues(out3, in3, 5);
    for (float v : out3)
        EXPECT_EQ(v, 0.75f);
}

TEST(WaveShaper, TailFollowsTheCurvesAnswerToSilence)
{
    Graph g(48000.0);
    WaveShaperNode node(g);
    struct Case {
        std::vector<float> curve;
        bool infinite;
    } cases[] = {
        {{}, false},
        {{-1.0f, 1.0f}, false},              // even length, neighbours cancel
        {{-1.0f, 0.0f, 1.0f}, false},        // odd length, middle point 0
        {{-1.0f, 0.1f, 1.0f}, true},         // middle point not 0
        {{0.5f, 1.0f}, true},                // a constant offset
        {{1.0f, 1.0f, 1.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        node.setCurve(c.curve);
        EXPECT_EQ(std::isinf(node.tailTime()), c.infinite) << c.curve.size();
    }
}

TEST(WaveShaper, EmptyCurvePassesTheSignal)
{
    ShaperGraph sg([](int, std::uint64_t f) { return sine(f) * 2.0f; });
    const std::vector<float> out = sg.render(256);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], sine(i) * 2.0f);
}

TEST(WaveShaper, OversamplingDelaysByTheStatedLatency)
{
    struct Case {
        Oversample o;
        int latency;
    } cases[] = {{Oversample::None, 0}, {Oversample::TwoX, 128}, {Oversample::FourX, 192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.o));
        ShaperGraph sg([](int, std::uint64_t f) { return sine(f); });
        sg.shaper->setCurve({-1.0f, 1.0f});
        sg.shaper->setOversample(c.o);
        EXPECT_DOUBLE_EQ(sg.shaper->latencyTime(), c.latency / 48000.0);
        const std::vector<float> out = sg.render(1024);
        double worst = 0.0;
        for (std::size_t i = 256; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(double(out[i]) - sine(i - std::size_t(c.latency))));
        EXPECT_LT(worst, 2e-3);
    }
}

TEST(WaveShaper, OversamplingKeepsAliasesOfAHardClipLow)
{
    // A hard clip of a high tone creates harmonics far above Nyquist; at four
    // times oversampling their folded images are much weaker than without.
    auto aliasLevel = [](Oversample o) {
        ShaperGraph sg([](int, std::uint64_t f) {
            return static_cast<float>(3.0 * std::sin(2.0 * kPi * (5000.0 / 48000.0) * double(f)));
        });
        sg.shaper->setCurve({-1.0f, 1.0f});
        sg.shaper->setOversample(o);
        const std::vector<float> out = sg.render(4096);
        // Where the 9th, 11th and 19th harmonics (45, 55 and 95 kHz) fold to:
        // 3, 7 and 1 kHz, none of them a harmonic of 5 kHz.
        double sum = 0.0;
        for (double hz : {1000.0, 3000.0, 7000.0}) {
            double re = 0.0, im = 0.0;
            for (std::size_t i = 1024; i < out.size(); ++i) {
                const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i - 1024) / 3072.0);
                re += w * out[i] * std::cos(2.0 * kPi * hz / 48000.0 * double(i));
                im += w * out[i] * std::sin(2.0 * kPi * hz / 48000.0 * double(i));
            }
            sum += re * re + im * im;
        }
        return sum;
    };
    const double none = aliasLevel(Oversample::None);
    const double four = aliasLevel(Oversample::FourX);
    EXPECT_GT(none, 100.0 * four);
}

TEST(WaveShaper, SwitchingOversamplingOffClearsTheResamplers)
{
    // After loud input and a switch off and on again, silence in gives exact
    // zeros out: no stale samples from before the switch.
    bool loud = true;
    ShaperGraph sg([&loud](int, std::uint64_t f) { return loud ? sine(f) : 0.0f; });
    sg.shaper->setCurve({-1.0f, 0.0f, 1.0f});
    sg.shaper->setOversample(Oversample::FourX);
    sg.render(512);
    loud = false;
    sg.shaper->setOversample(Oversample::None);
    sg.shaper->setOversample(Oversample::FourX);
    for (float v : sg.render(512))
        ASSERT_EQ(v, 0.0f);

    // Without the switch the resamplers still hold the loud samples.
    loud = true;
    sg.render(512);
    loud = false;
    const std::vector<float> tail = sg.render(128);
    double energy = 0.0;
    for (float v : tail)
        energy += double(v) * v;
    EXPECT_GT(energy, 1.0);
}

TEST(WaveShaper, StereoInputGetsFreshKernels)
{
    Graph g(48000.0);
    WaveShaperNode* shaper;
    ScriptedSource* mono;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        mono = g.add<ScriptedSource>(1, [](int, std::uint64_t f) { return sine(f); });
        shaper = g.add<WaveShaperNode>();
        shaper->setCurve({-1.0f, 1.0f});
        shaper->setOversample(Oversample::TwoX);
        g.connect(mono, shaper);
        g.connect(shaper, g.destination());
    }
    tv8test::renderFrames(g, 256);
    EXPECT_EQ(shaper->numberOfKernels(), 1);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        g.disconnect(mono);
        auto* stereo = g.add<ScriptedSource>(2, [](int ch, std::uint64_t) { return ch == 0 ? 0.0f : 0.5f; });
        g.connect(stereo, shaper);
    }
    const auto out = tv8test::renderFrames(g, 512);
    EXPECT_EQ(shaper->numberOfKernels(), 2);
    EXPECT_EQ(shaper->output(0)->channelCount, 2);
    // The left kernel starts empty: the mono sine does not leak into it.
    for (float v : out[0])
        ASSERT_NEAR(v, 0.0f, 1e-6f);
    EXPECT_NEAR(out[1][400], 0.5f, 1e-4f);
}
