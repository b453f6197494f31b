#include "audio/TapeEcho.h"

#include "audio/BiquadFilterNode.h"
#include "audio/DelayNode.h"
#include "audio/Fdlibm.h"
#include "audio/GainNode.h"
#include "audio/WaveShaperNode.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

using tv8::mix::TapeEcho;
using namespace tv8::wa;

namespace {

constexpr double kRate = 48000.0;

// An echo wired as the mixer wires it: a source into its input, its output to
// the destination, and the mixer's five settings.
struct EchoRig {
    explicit EchoRig(double tempo = 120) : bpm(tempo)
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        echo = std::make_unique<TapeEcho>(graph, bpm);
        source = graph.add<tv8test::ScriptedSource>(1, [this](int, std::uint64_t f) {
            if (static_cast<double>(f) >= impulseUntil)
                return 0.0f;
            std::uint32_t x = static_cast<std::uint32_t>(f) * 2654435761u;
            x ^= x >> 15;
            return static_cast<float>(x) / 2147483648.0f - 1.0f;
        });
        graph.connect(source, echo->input);
        graph.connect(echo->output, graph.destination());
        echo->setDivisionIndex(2);
        echo->setFeedback(0.35);
        echo->setTone(0.5);
        echo->setWow(0.35);
        echo->setWet(0.3);
    }
    bool wetPathConnected()
    {
        const auto& list = echo->wetGain->output(0)->inputs;
        return std::find(list.begin(), list.end(), echo->output->input(0)) != list.end();
    }

    Graph graph{kRate};
    double bpm;
    double impulseUntil = 0; // input is noise before this frame, then silence
    std::unique_ptr<TapeEcho> echo;
    tv8test::ScriptedSource* source = nullptr;
};

bool connected(Node* from, Node* to)
{
    for (auto& out : from->outputs)
        for (Input* in : out->inputs)
            if (&in->node == to)
                return true;
    return false;
}

} // namespace

TEST(TapeEcho, DivisionsCurveAndFeedbackCurve)
{
    const auto& d = tv8::mix::echoDivisions();
    EXPECT_STREQ(d[1].name, "1/8.");
    EXPECT_EQ(d[3].beats, 1.0 / 3.0);
    EXPECT_STREQ(d[5].name, "1/16T");

    const std::vector<float> curve = tv8::mix::tapeSatCurve();
    ASSERT_EQ(curve.size(), 1024u);
    EXPECT_EQ(curve[0], -1.0f);
    EXPECT_EQ(curve[1023], 1.0f);
    for (int i = 0; i < 1024; ++i) {
        const double x = (i / 1023.0 * 2 - 1) * 1.6;
        ASSERT_NEAR(curve[static_cast<std::size_t>(i)], std::tanh(x) / std::tanh(1.6), 1e-7);
        ASSERT_EQ(curve[static_cast<std::size_t>(i)], -curve[static_cast<std::size_t>(1023 - i)]);
    }

    struct Case {
        double v, gain;
    };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{0.2, 0.17}, Case{0.4, 0.34}, Case{2, TapeEcho::feedbackGain(1)},
                         Case{std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_NEAR(TapeEcho::feedbackGain(c.v), c.gain, 1e-15) << c.v;
    EXPECT_NEAR(TapeEcho::feedbackGain(1), 0.4199, 5e-5);
    EXPECT_LT(TapeEcho::feedbackGain(1), 0.42);
    // Slope 0.85 on both sides of the knee.
    const double h = 1e-6;
    EXPECT_NEAR((TapeEcho::feedbackGain(0.4 + h) - TapeEcho::feedbackGain(0.4)) / h, 0.85, 1e-4);
}

// Delay times follow tempo and division, held to 0.02 .. 1.9 s; the index
// rounds halves upward and is limited to 0..5 (NaN: 5).
TEST(TapeEcho, DelayTimeFollowsTempoAndDivision)
{
    struct Case {
        double bpm, index;
        int division;
        double time;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {120, 2, 2, 0.25},         {30, 0, 0, 1.9},          {300, 5, 5, 0.2 / 6},     {1000, 5, 5, 0.02},
        {120, 2.5, 3, 1.0 / 6},    {120, 2.49, 2, 0.25},     {120, -1, 0, 0.5},        {120, 9, 5, 1.0 / 12},
        {120, nan, 5, 1.0 / 12},   {120, -0.5, 0, 0.5},      {120, 3.5, 4, 0.125},     {nan, 2, 2, 1.9},
    };
    for (const Case& c : cases) {
        EchoRig rig(c.bpm);
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.echo->setDivisionIndex(c.index);
        EXPECT_EQ(rig.echo->divisionIndex, c.division) << c.bpm << " " << c.index;
        EXPECT_EQ(rig.echo->divisionTime(), static_cast<float>(c.time)) << c.bpm << " " << c.index;
    }

    // The delay time glides there with a 60 ms constant, and after a tempo
    // change applyTime glides again.
    EchoRig rig;
    tv8test::renderFrames(rig.graph, 128 * 240); // 0.64 s, over ten time constants
    EXPECT_EQ(rig.echo->delay->delayTime.timeline.intrinsicValue(), 0.25f);
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.bpm = 60;
        rig.echo->applyTime();
    }
    tv8test::renderFrames(rig.graph, 128 * 6); // 16 ms: part of the way
    const float mid = rig.echo->delay->delayTime.timeline.intrinsicValue();
    EXPECT_GT(mid, 0.25f);
    EXPECT_LT(mid, 0.4f);
    tv8test::renderFrames(rig.graph, 128 * 240);
    EXPECT_EQ(rig.echo->delay->delayTime.timeline.intrinsicValue(), 0.5f);
}

// Tone sets the low-pass from 700 Hz to 12000 Hz; wow depths scale to 3.5
// and 1.2 ms.
TEST(TapeEcho, ToneAndWowTargets)
{
    EchoRig rig;
    tv8test::renderFrames(rig.graph, 128 * 200);
    EXPECT_NEAR(rig.echo->lowpass->frequency.timeline.intrinsicValue(), 2898.2754f, 0.01f);
    EXPECT_NEAR(rig.echo->wowGain1->gain.timeline.intrinsicValue(), 0.0035f * 0.35f, 1e-9f);
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.echo->setTone(2);
        rig.echo->setWow(1);
    }
    tv8test::renderFrames(rig.graph, 128 * 200);
    EXPECT_EQ(rig.echo->lowpass->frequency.timeline.intrinsicValue(), 12000.0f);
    EXPECT_EQ(rig.echo->tone, 2);
    EXPECT_NEAR(rig.echo->wowGain2->gain.timeline.intrinsicValue(), 0.0012f, 1e-9f);
}

// An impulse comes back after the delay time, filtered and saturated, and
// each pass is quieter by about the feedback gain.
TEST(TapeEcho, EchoesArriveAtTheDelayTime)
{
    EchoRig rig;
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.echo->setWow(0);
        rig.echo->setWet(1);
        rig.echo->setFeedback(0.5);
    }
    // Let the settings settle, then send a short burst.
    tv8test::renderFrames(rig.graph, 128 * 300);
    const double start = static_cast<double>(rig.graph.clock().currentFrame());
    rig.impulseUntil = start + 48;
    const auto out = tv8test::renderFrames(rig.graph, 128 * 300);
    auto peakIn = [&](int from, int to) {
        double peak = 0;
        for (int i = from; i < to; ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(out[0][static_cast<std::size_t>(i)])));
        return peak;
    };
    EXPECT_LT(peakIn(0, 11900), 1e-6);
    const double first = peakIn(12000, 12400);
    const double second = peakIn(24000, 24400);
    EXPECT_GT(first, 0.05);
    EXPECT_LT(peakIn(12700, 23900), 0.2 * first);
    EXPECT_GT(second, 0.2 * first);
    EXPECT_LT(second, 0.6 * first);
}

// setWet(0) takes the wet path out at the first tick 0.25 s after the last
// tick before it; setWet above 0 before then cancels that.
TEST(TapeEcho, WetPathDisconnectsAfterAQuarterSecond)
{
    EchoRig rig;
    std::lock_guard<std::mutex> lock(rig.graph.mutex());
    TapeEcho& e = *rig.echo;
    EXPECT_TRUE(rig.wetPathConnected());
    e.tick(1.0);
    e.setWet(0);
    EXPECT_EQ(e.disconnectAt, 1.25);
    e.tick(1.2);
    EXPECT_TRUE(rig.wetPathConnected());
    e.setWet(0.3);
    EXPECT_EQ(e.disconnectAt, -1);
    e.tick(1.3);
    EXPECT_TRUE(rig.wetPathConnected());

    e.setWet(-2);
    e.setWet(0); // a second call keeps the pending time
    EXPECT_DOUBLE_EQ(e.disconnectAt, 1.55);
    e.tick(1.549);
    EXPECT_TRUE(e.wetConnected);
    e.tick(1.6);
    EXPECT_FALSE(e.wetConnected);
    EXPECT_FALSE(rig.wetPathConnected());
    EXPECT_EQ(e.disconnectAt, -1);

    e.setWet(5); // acts as 1
    EXPECT_TRUE(rig.wetPathConnected());
    EXPECT_EQ(e.wet, 5);
}

// panicReset silences the echo at once; feedback and wet come back as steps
// exactly 2.1 s later.
TEST(TapeEcho, PanicResetSilencesThenStepsBack)
{
    EchoRig rig;
    rig.impulseUntil = 1e12; // endless input
    tv8test::renderFrames(rig.graph, 128 * 100);
    double panicAt;
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        panicAt = rig.graph.clock().currentTime();
        rig.echo->panicReset();
    }
    const int quanta = static_cast<int>(std::ceil(2.1 * kRate / 128)) + 4;
    const auto out = tv8test::renderFrames(rig.graph, 128 * quanta);
    const std::size_t back = static_cast<std::size_t>(std::llround(2.1 * kRate));
    for (std::size_t i = 0; i < back; ++i)
        ASSERT_EQ(out[0][i], 0.0f) << i;
    EXPECT_NE(out[0][back], 0.0f);
    EXPECT_EQ(rig.echo->wetGain->gain.timeline.intrinsicValue(), 0.3f);
    EXPECT_EQ(rig.echo->feedbackGainNode->gain.timeline.intrinsicValue(),
              static_cast<float>(TapeEcho::feedbackGain(0.35)));
    EXPECT_GT(panicAt, 0);
}

// A panic reset before any wet setting connects the wet path and records it,
// so a later setWet(0) still takes the path out.
TEST(TapeEcho, PanicResetKeepsTheWetFlagInStep)
{
    Graph g(kRate);
    double bpm = 120;
    std::lock_guard<std::mutex> lock(g.mutex());
    TapeEcho e(g, bpm);
    EXPECT_FALSE(connected(e.wetGain, e.output));
    e.panicReset();
    EXPECT_TRUE(connected(e.wetGain, e.output));
    EXPECT_TRUE(e.wetConnected);
    e.setWet(0);
    e.tick(0.3);
    EXPECT_FALSE(connected(e.wetGain, e.output));

    e.destroy();
    EXPECT_EQ(e.input, nullptr);
    EXPECT_FALSE(connected(e.saturator, e.wetGain));
}
