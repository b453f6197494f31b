#include "audio/AnalyserNode.h"
#include "audio/BiquadFilterNode.h"
#include "audio/DelayNode.h"
#include "audio/DynamicsCompressor.h"
#include "audio/GainNode.h"
#include "audio/OscillatorNode.h"
#include "audio/TapeEcho.h"
#include "audio/WaveShaperNode.h"
#include "support/AllocCounter.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace tv8::wa;
using tv8test::renderFrames;
using tv8test::renderQuantum;
using tv8test::ScriptedSource;

namespace {

constexpr double kRate = 48000.0;

float noise(int channel, std::uint64_t frame)
{
    std::uint32_t x = static_cast<std::uint32_t>(frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
}

// Counts the quanta the node renders: computing, or passing zeros on by
// their flags (which a node does in place of computing where its inputs hold
// only zeros).
template <typename T>
struct Counting : T {
    using T::T;
    void process() override
    {
        ++count;
        T::process();
    }
    bool processQuiet() override
    {
        const int computed = count;
        const bool passed = T::processQuiet();
        if (passed && count == computed)
            ++count;
        return passed;
    }
    int count = 0;
};

} // namespace

TEST(GainNode, UnityGainIsBitExactAndRampsScaleEachFrame)
{
    Graph g(kRate);
    GainNode* gain;
    ScriptedSource* src;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(2, noise);
        gain = g.add<GainNode>();
        g.connect(src, gain);
        g.connect(gain, g.destination());
    }
    auto q = renderQuantum(g);
    for (int i = 0; i < kQuantum; ++i) {
        const auto u = static_cast<std::size_t>(i);
        ASSERT_EQ(std::memcmp(&q.left[u], &gain->input(0)->bus().channel(0).data()[i], 4), 0);
        ASSERT_EQ(q.left[u], noise(0, u));
        ASSERT_EQ(q.right[u], noise(1, u));
    }

    {
        std::lock_guard<std::mutex> lock(g.mutex());
        gain->gain.timeline.linearRampToValueAtTime(0.0f, 256 / kRate);
    }
    const std::uint64_t start = g.clock().currentFrame();
    q = renderQuantum(g);
    for (int i = 1; i < kQuantum; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const float expected = noise(0, start + u) * (1.0f - static_cast<float>(i) / 128.0f);
        ASSERT_NEAR(q.left[u], expected, 1e-6) << i;
    }
    // With the input silent, a ramp leaves the output silent.
    src->silent = true;
    renderQuantum(g);
    EXPECT_TRUE(gain->output(0)->bus.isSilent());
}

TEST(AnalyserNode, PassesThroughAndLeavesAnUnusedOutputAlone)
{
    Graph g(kRate);
    Counting<AnalyserNode>* used;
    AnalyserNode* unused;
    ScriptedSource* src;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(1, noise);
        used = g.add<Counting<AnalyserNode>>();
        unused = g.add<AnalyserNode>();
        g.connect(src, used);
        g.connect(src, unused);
        g.connect(used, g.destination());
    }
    g.beginQuantum();
    float* marker = unused->output(0)->bus.channel(0).data();
    marker[5] = 42.0f;
    unused->output(0)->bus.channel(0).clearSilent();
    unused->processIfNecessary();
    EXPECT_EQ(marker[5], 42.0f);
    float l[kQuantum], r[kQuantum];
    g.finishQuantum(l, r);
    EXPECT_EQ(l[7], noise(0, 7));
    EXPECT_EQ(r[7], noise(0, 7));

    // The tail of 32768 frames keeps it processing after its input falls silent.
    src->silent = true;
    const int before = used->count;
    renderFrames(g, 32768 + 2 * kQuantum);
    // Quanta starting up to and including tail time after the last non-silent one.
    EXPECT_EQ(used->count - before, 32768 / kQuantum + 1);
}

TEST(DelayKernel, BufferLengthRoundsTheDelayTo1024thsOfAFrame)
{
    EXPECT_EQ(DelayKernel(2.0, 48000.0f).bufferLength(), 96000 + 128);
    // 0.1 s at 44100 Hz is a hair above 4410 frames.
    EXPECT_EQ(DelayKernel(0.1, 44100.0f).bufferLength(), 4410 + 128);
    EXPECT_EQ(DelayKernel(0.1 + 0.5 / 44100.0, 44100.0f).bufferLength(), 4411 + 128);
}

TEST(DelayKernel, DelayTimesInterpolateAndDegenerateTimesAreHandled)
{
    const float rate = 1000.0f;
    struct Case {
        const char* what;
        float delay;
        float (*expected)(int frame); // frame index into the input ramp x[n] = n + 1
    };
    const Case cases[] = {
        {"zero passes the quantum through", 0.0f, [](int n) { return n + 1.0f; }},
        {"negative acts as zero", -0.5f, [](int n) { return n + 1.0f; }},
        {"half a frame averages", 0.0005f, [](int n) { return n == 0 ? 0.5f : n + 0.5f; }},
        {"three frames", 0.003f, [](int n) { return n < 3 ? 0.0f : n - 2.0f; }},
        {"NaN is the maximum", std::numeric_limits<float>::quiet_NaN(),
         [](int n) { return n < 100 ? 0.0f : n - 99.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelayKernel k(0.1, rate); // 100 frames at most
        float in[kQuantum], out[kQuantum];
        for (int q = 0; q < 3; ++q) {
            for (int i = 0; i < kQuantum; ++i) {
                in[i] = static_cast<float>(q * kQuantum + i + 1);
                k.delayTimes[i] = c.delay;
            }
            k.processARate(in, out);
            for (int i = 0; i < kQuantum; ++i)
                ASSERT_EQ(out[i], c.expected(q * kQuantum + i)) << q * kQuantum + i;
        }
    }
}

TEST(DelayNode, ChannelChangeRestartsAndTailEndsInSilence)
{
    Graph g(kRate);
    DelayNode* delay;
    ScriptedSource* mono;
    const double maxDelay = 512 / kRate;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        mono = g.add<ScriptedSource>(1, [](int, std::uint64_t) { return 1.0f; });
        delay = g.add<DelayNode>(maxDelay);
        g.connect(mono, delay);
        g.connect(delay, g.destination());
        delay->delayTime.timeline.setValue(static_cast<float>(200 / kRate));
    }
    auto out = renderFrames(g, 512);
    EXPECT_EQ(out[0][199], 0.0f);
    EXPECT_EQ(out[0][200], 1.0f);

    // A stereo source joins: both channels restart with empty delay lines.
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* stereo = g.add<ScriptedSource>(2, [](int c, std::uint64_t) { return c ? 4.0f : 2.0f; });
        g.connect(stereo, delay);
    }
    out = renderFrames(g, 256);
    EXPECT_EQ(delay->kernels.size(), 2u);
    EXPECT_EQ(out[0][199], 0.0f);
    EXPECT_EQ(out[1][199], 0.0f);
    EXPECT_EQ(out[0][200], 3.0f);
    EXPECT_EQ(out[1][200], 5.0f);

}

TEST(DelayNode, DelayedSoundPlaysOutForTheMaximumDelayThenTurnsSilent)
{
    Graph g(kRate);
    Counting<DelayNode>* delay;
    ScriptedSource* src;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(1, [](int, std::uint64_t) { return 1.0f; });
        delay = g.add<Counting<DelayNode>>(512 / kRate);
        g.connect(src, delay);
        g.connect(delay, g.destination());
        delay->delayTime.timeline.setValue(static_cast<float>(200 / kRate));
    }
    renderFrames(g, 1024);
    src->silent = true;
    const int before = delay->count;
    auto out = renderFrames(g, 1024);
    EXPECT_EQ(out[0][199], 1.0f);
    EXPECT_EQ(out[0][200], 0.0f);
    // Quanta starting up to and including 512 frames after the last non-silent one.
    EXPECT_EQ(delay->count - before, 512 / kQuantum + 1);
    EXPECT_TRUE(delay->output(0)->bus.isSilent());
}

// The render side allocates nothing in steady state, whatever the automation.
TEST(Graph, SteadyStateRenderingAllocatesNothing)
{
    Graph g(kRate);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* src = g.add<ScriptedSource>(2, noise);
        auto* lfo = g.add<ScriptedSource>(1, [](int, std::uint64_t f) { return 0.001f * static_cast<float>(f % 7); });
        auto* gain = g.add<GainNode>();
        auto* delay = g.add<DelayNode>(0.05);
        auto* send = g.add<GainNode>();
        auto* analyser = g.add<AnalyserNode>();
        g.connect(src, gain);
        g.connect(gain, delay);
        g.connect(lfo, delay->delayTime);
        g.connect(delay, analyser);
        g.connect(src, send);
        g.connect(send, analyser);
        g.connect(analyser, g.destination());
        auto& tl = gain->gain.timeline;
        tl.setValueAtTime(0.1f, 0.01);
        tl.linearRampToValueAtTime(0.9f, 5.0);
        tl.exponentialRampToValueAtTime(0.2f, 10.0);
        tl.setTargetAtTime(0.7f, 10.0, 2.0);
        tl.linearRampToValueAtTime(1.0f, 20.0);
        delay->delayTime.timeline.setValueCurveAtTime({0.01f, 0.02f, 0.005f, 0.03f}, 0.0, 15.0);
        send->gain.timeline.setTargetAtTime(0.0f, 0.0, 1.0);
        send->gain.timeline.cancelAndHoldAtTime(12.0);
    }
    renderFrames(g, 4 * kQuantum);
    float l[kQuantum], r[kQuantum];
    tv8test::startCountingAllocations();
    for (int q = 0; q < 6000; ++q) { // 16 s, across every event above
        g.beginQuantum();
        g.finishQuantum(l, r);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// A stereo delay reads its time once per quantum for both channels, so a
// target approach of the time is the same on both and as fast as in mono.
TEST(DelayNode, StereoChannelsShareOneReadOfTheDelayTime)
{
    auto render = [](int channels) {
        Graph g(kRate);
        {
            std::lock_guard<std::mutex> lock(g.mutex());
            auto* src = g.add<ScriptedSource>(channels, [](int, std::uint64_t f) { return noise(0, f); });
            auto* delay = g.add<DelayNode>(0.05);
            g.connect(src, delay);
            g.connect(delay, g.destination());
            delay->delayTime.timeline.setValueAtTime(0.001f, 0.0);
            delay->delayTime.timeline.setTargetAtTime(0.02f, 0.0, 0.01);
        }
        return renderFrames(g, 4096);
    };
    const auto mono = render(1);
    const auto stereo = render(2);
    for (std::size_t i = 0; i < mono[0].size(); ++i) {
        ASSERT_EQ(stereo[0][i], mono[0][i]) << i;
        ASSERT_EQ(stereo[1][i], mono[0][i]) << i;
    }
}

// Each node that passes quiet zeros on without computing, fed bursts with long
// +0 stretches between them: once through a source whose +0 goes on as quiet
// zeros and once through one whose +0 goes on as sound. Both must give the
// same samples, bit for bit, through every settling and every new burst; the
// quiet one computes fewer quanta.
TEST(QuietZeros, NodesSoundTheSameAsComputingOnZeros)
{
    struct Case {
        const char* name;
        std::function<Node*(Graph&)> make;
    };
    const std::vector<Case> cases = {
        {"gain", [](Graph& g) {
             auto* n = g.add<GainNode>();
             n->gain.timeline.setValue(0.5f);
             return n;
         }},
        {"analyser", [](Graph& g) { return g.add<AnalyserNode>(); }},
        // A long line with a wow on its delay time, as the echo's: the read
        // position is formed in single precision from the write position. The
        // wow's two oscillators (one read slower than a table step a frame,
        // one faster) only move on while the delay is quiet, and their gains
        // glide.
        {"delay", [](Graph& g) {
             auto* n = g.add<DelayNode>(2.0);
             n->delayTime.timeline.setValue(0.25f);
             for (float hz : {0.7f, 7.5f}) {
                 auto* wow = g.add<OscillatorNode>(PeriodicWave::Shape::Sine);
                 wow->frequency.timeline.setValue(hz);
                 auto* depth = g.add<GainNode>();
                 depth->gain.timeline.setTargetAtTime(0.0035f, 0.0, 0.05);
                 g.connect(wow, depth);
                 g.connect(depth, n->delayTime);
                 wow->start(0);
             }
             return n;
         }},
        {"low-pass", [](Graph& g) {
             auto* n = g.add<BiquadFilterNode>();
             n->setType(BiquadType::Lowpass);
             n->frequency.timeline.setValue(900.0f);
             n->Q.timeline.setValue(4.0f);
             return n;
         }},
        // The echo's tone: a target approach, which the timeline answers per
        // frame for good; a second one starts inside a +0 stretch.
        {"low-pass gliding", [](Graph& g) {
             auto* n = g.add<BiquadFilterNode>();
             n->setType(BiquadType::Lowpass);
             n->frequency.timeline.setTargetAtTime(3200.0f, 0.0, 0.02);
             n->frequency.timeline.setTargetAtTime(700.0f, 5.0, 0.02);
             return n;
         }},
        {"high-pass", [](Graph& g) {
             auto* n = g.add<BiquadFilterNode>();
             n->setType(BiquadType::Highpass);
             n->frequency.timeline.setValue(160.0f);
             return n;
         }},
        {"shaper 2x", [](Graph& g) {
             auto* n = g.add<WaveShaperNode>();
             n->setCurve(tv8::mix::tapeSatCurve());
             n->setOversample(Oversample::TwoX);
             return n;
         }},
        {"compressor", [](Graph& g) {
             auto* n = g.add<DynamicsCompressorNode>();
             n->threshold.timeline.setValue(-3.0f);
             n->knee.timeline.setValue(6.0f);
             n->ratio.timeline.setValue(12.0f);
             n->attack.timeline.setValue(0.001f);
             n->release.timeline.setValue(0.1f);
             return n;
         }},
    };
    // Twenty quanta of sound every 1200 (the delay's line needs 751 quanta of
    // +0 to hold only +0), starting with a +0 stretch.
    constexpr int kQuanta = 3600;
    auto burst = [](int c, std::uint64_t f) {
        if ((f / kQuantum) % 1200 < 1180)
            return 0.0f;
        return 1.5f * static_cast<float>(std::sin(0.031 * static_cast<double>(f) + c));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph quiet(kRate), live(kRate);
        Node* nodes[2];
        Graph* graphs[2] = {&quiet, &live};
        for (int k = 0; k < 2; ++k) {
            Graph& g = *graphs[k];
            std::lock_guard<std::mutex> lock(g.mutex());
            auto* src = g.add<ScriptedSource>(2, burst);
            src->zerosAsQuiet = k == 0;
            nodes[k] = c.make(g);
            g.connect(src, nodes[k]);
            g.connect(nodes[k], g.destination());
        }
        int computed[2] = {0, 0};
        for (int q = 0; q < kQuanta; ++q) {
            const auto a = renderQuantum(quiet);
            const auto b = renderQuantum(live);
            ASSERT_EQ(std::memcmp(a.left.data(), b.left.data(), sizeof a.left), 0) << "quantum " << q;
            ASSERT_EQ(std::memcmp(a.right.data(), b.right.data(), sizeof a.right), 0) << "quantum " << q;
            for (int k = 0; k < 2; ++k)
                computed[k] += nodes[k]->lastComputedFrame == graphs[k]->clock().currentFrame() - kQuantum;
        }
        EXPECT_EQ(computed[1], kQuanta);
        EXPECT_LT(computed[0], kQuanta * 2 / 3);
    }
}
