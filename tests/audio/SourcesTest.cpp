// Scheduled sources, periodic wave tables, oscillator, buffer source and the
// processor node.
#include "support/AllocCounter.h"
#include "audio/BufferSourceNode.h"
#include "audio/FftFrame.h"
#include "audio/GainNode.h"
#include "audio/OscillatorNode.h"
#include "audio/ProcessorNode.h"
#include "audio/WaveShaperNode.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tv8::wa;
using tv8test::renderFrames;
using tv8test::renderQuantum;

namespace {

using Shape = PeriodicWave::Shape;

// Returns a buffer of v in the shared, immutable form that setBuffer takes.
std::shared_ptr<const std::vector<float>> constantBuffer(std::size_t frames, float v)
{
    return std::make_shared<const std::vector<float>>(frames, v);
}

// Sample i holds i + 1, so every played value names its buffer position. Zero never occurs inside
// the buffer, which lets silence be told apart from playback.
std::shared_ptr<const std::vector<float>> rampBuffer(std::size_t frames)
{
    auto b = std::make_shared<std::vector<float>>(frames);
    for (std::size_t i = 0; i < frames; ++i)
        (*b)[i] = static_cast<float>(i + 1);
    return b;
}

// A graph with one buffer source feeding the destination.
struct BufferGraph {
    // Nodes are added and connected while the graph's mutex is held. The source is left unstarted,
    // so each test schedules it itself.
    BufferGraph() : g(48000.0)
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<BufferSourceNode>();
        g.connect(src, g.destination());
    }
    Graph g;
    BufferSourceNode* src;
};

// The first frame that is not zero and the frame after the last that is not.
std::pair<std::size_t, std::size_t> soundingSpan(const std::vector<float>& x)
{
    // An empty or all-zero input gives {size, 0}. Zeros between sounding frames are not detected,
    // only the outer bounds.
    std::size_t first = x.size(), end = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) {
            first = std::min(first, i);
            end = i + 1;
        }
    return {first, end};
}

} // namespace

TEST(ScheduledSource, FrameOfATime)
{
    // The rows pin frameOfTime. A time between frames rounds up, yet 1e-12 s above an exact frame
    // stays on it while 1/1024 of a frame above moves on, so the margin lies between those two.
    // 1e30 s and NaN both saturate to the largest uint64.
    const double sr = 48000.0;
    struct Case {
        double t;
        std::uint64_t frame;
    } cases[] = {
        {0.0, 0},
        {100.0 / sr, 100},
        {100.0 / sr + 1e-12, 100},   // a hair above an exact frame stays on it
        {100.5 / sr, 101},           // between frames: the next one
        {100.0 / sr + 1.0 / (1024 * sr), 101},
        {0.07, 3360},                // 3360.0000000000005 frames
        {1e30, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameOfTime(c.t, sr), c.frame) << c.t;
}

TEST(ScheduledSource, StartsAndStopsAtTheComputedFrame)
{
    // A looping buffer of ones sounds on every frame it plays, so the span of non-zero output
    // shows exactly where start and stop landed. An end of 512 means the source sounds to the end
    // of the render.
    const double sr = 48000.0;
    struct Case {
        const char* what;
        double start;
        double stop; // < 0: none
        std::size_t first, end;
    } cases[] = {
        {"start at 0", 0.0, -1.0, 0, 512},
        {"start on a frame", 100.0 / sr, -1.0, 100, 512},
        {"start on a quantum boundary", 256.0 / sr, -1.0, 256, 512},
        {"start between frames", 200.5 / sr, -1.0, 201, 512},
        {"start and stop in one quantum", 130.0 / sr, 200.0 / sr, 130, 200},
        {"stop on a quantum boundary", 10.0 / sr, 384.0 / sr, 10, 384},
        {"stop in a later quantum", 0.0, 300.0 / sr, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferGraph bg;
        bg.src->setBuffer(constantBuffer(64, 1.0f), sr);
        bg.src->loop = true;
        bg.src->start(c.start);
        if (c.stop >= 0.0)
            bg.src->stop(c.stop);
        const std::vector<float> out = renderFrames(bg.g, 512)[0];
        const auto span = soundingSpan(out);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.second, c.end);
        for (std::size_t i = span.first; i < span.second; ++i)
            ASSERT_EQ(out[i], 1.0f) << i;
        // Every stop in the table falls within the 512 rendered frames, so the source has finished
        // exactly when a stop was given.
        EXPECT_EQ(bg.src->isFinished(), c.stop >= 0.0);
    }
}

TEST(ScheduledSource, StopBeforeStartIsSilentAndFinishes)
{
    BufferGraph bg;
    bg.src->setBuffer(constantBuffer(64, 1.0f), 48000.0);
    bg.src->loop = true;
    bg.src->start(100.0 / 48000.0);
    // The stop time lies before the start time. The source ends in its first quantum without
    // producing a sample, its bus is marked silent, and it reports that it propagates silence.
    bg.src->stop(90.0 / 48000.0);
    const tv8test::Quantum q = renderQuantum(bg.g);
    EXPECT_TRUE(bg.src->isFinished());
    for (int i = 0; i < kQuantum; ++i)
        ASSERT_EQ(q.left[i], 0.0f);
    EXPECT_TRUE(bg.src->output(0)->bus.isSilent());
    EXPECT_TRUE(bg.src->propagatesSilence());
}

TEST(ScheduledSource, OutOfOrderCallsAreIgnored)
{
    BufferGraph bg;
    BufferSourceNode& s = *bg.src;
    s.setBuffer(constantBuffer(64, 1.0f), 48000.0);
    s.loop = true;
    s.stop(0.001); // never started: ignored
    EXPECT_EQ(s.stopTime.load(), -1.0);
    // Negative and NaN start times are rejected, which leaves the source unscheduled.
    s.start(-1.0);
    s.start(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.playbackState.load(), ScheduledSourceNode::Unscheduled);
    // A start in the past begins at the current time.
    renderQuantum(bg.g);
    s.start(0.0);
    // After one quantum the context time is 128 / 48000 s, so the start at 0 is moved there.
    EXPECT_EQ(s.startTime.load(), 128.0 / 48000.0);
    s.start(0.5); // a second start: ignored
    EXPECT_EQ(s.startTime.load(), 128.0 / 48000.0);
    // A negative stop time is rejected, just as a negative start is.
    s.stop(-2.0);
    EXPECT_EQ(s.stopTime.load(), -1.0);
    const std::vector<float> out = renderFrames(bg.g, 256)[0];
    // The source starts at frame 128, which is the first frame of this render, so it sounds at
    // once.
    EXPECT_EQ(out[0], 1.0f);
}

TEST(PeriodicWave, TableSizesAndRanges)
{
    // Sizes step with the rate: 2048 at 24 kHz, 4096 up to 88.2 kHz and 16384 at 96 kHz. There are
    // three ranges per octave of table size, so log2(4096) = 12 gives 36, 2048 gives 33 and 16384
    // gives 42. At 48 kHz the lowest fundamental is 48000 / 4096 = 11.71875 Hz.
    struct Case {
        float rate;
        unsigned size;
        unsigned ranges;
    } cases[] = {{24000.0f, 2048, 33}, {44100.0f, 4096, 36}, {48000.0f, 4096, 36}, {88200.0f, 4096, 36},
                 {96000.0f, 16384, 42}};
    for (const Case& c : cases) {
        auto w = PeriodicWave::get(c.rate, Shape::Sawtooth);
        EXPECT_EQ(w->size(), c.size) << c.rate;
        EXPECT_EQ(w->numberOfRanges, c.ranges) << c.rate;
        ASSERT_EQ(w->tables.size(), c.ranges);
        for (const auto& t : w->tables)
            ASSERT_EQ(t.size(), c.size);
        EXPECT_FLOAT_EQ(w->rateScale, float(c.size) / c.rate);
        EXPECT_FLOAT_EQ(w->lowestFundamental, c.rate / float(c.size));
    }
}

TEST(PeriodicWave, SquareRangesKeepTheirPartials)
{
    auto w = PeriodicWave::get(48000.0f, Shape::Square);
    // Range 0 keeps half the table size in partials, 2048 of 4096, and every three ranges (one
    // octave) halve that count.
    EXPECT_EQ(w->partialsForRange(0), 2048u);
    EXPECT_EQ(w->partialsForRange(3), 1024u);
    EXPECT_EQ(w->partialsForRange(6), 512u);

    // Range 0 peaks at exactly 1 and keeps every odd partial up to 2047;
    // range 3 keeps those up to 1023 and nothing above 1024.
    EXPECT_EQ(tv8::vec::maxmgv(w->tables[0].data(), 4096), 1.0f);
    // Bin k of the table's 4096-point FFT is partial k. Bin 0 is left at zero and never checked.
    auto spectrum = [&](unsigned range) {
        FftFrame f(4096);
        f.doFFT(w->tables[range].data());
        std::vector<double> mag(2048);
        for (unsigned k = 1; k < 2048; ++k)
            mag[k] = std::hypot(f.realData.data()[k], f.imagData.data()[k]);
        return mag;
    };
    const std::vector<double> r0 = spectrum(0), r3 = spectrum(3);
    for (unsigned k : {1u, 3u, 1023u, 2047u})
        EXPECT_GT(r0[k], 1.0) << k;
    // A square wave has only odd partials, so even bins stay near zero.
    for (unsigned k : {2u, 1024u, 2046u})
        EXPECT_LT(r0[k], 1e-2) << k;
    EXPECT_GT(r3[1023], 1.0);
    for (unsigned k : {1025u, 1027u, 2047u})
        EXPECT_LT(r3[k], 1e-2) << k;
    // Ranges keep their level relative to range 0: the fundamental is the same.
    EXPECT_NEAR(r3[1] / r0[1], 1.0, 1e-4);
}

TEST(PeriodicWave, OneSharedTableSetPerRateAndShape)
{
    // Tables are cached by rate and shape. Equal pairs give the same object, and a change in
    // either gives a different one.
    auto a = PeriodicWave::get(44100.0f, Shape::Square);
    auto b = PeriodicWave::get(44100.0f, Shape::Square);
    auto c = PeriodicWave::get(44100.0f, Shape::Sawtooth);
    auto d = PeriodicWave::get(44101.0f, Shape::Square);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_NE(a.get(), d.get());

    Graph g(44100.0);
    OscillatorNode o1(g, Shape::Square), o2(g, Shape::Square), o3(g, Shape::Triangle);
    EXPECT_EQ(o1.wave.get(), a.get());
    EXPECT_EQ(o2.wave.get(), a.get());
    EXPECT_NE(o3.wave.get(), a.get());
    // Changing an oscillator's type picks up the cached set for the new shape, the same object as
    // a.
    o3.setType(Shape::Square);
    EXPECT_EQ(o3.wave.get(), a.get());
}

TEST(PeriodicWave, TableSelection)
{
    auto w = PeriodicWave::get(48000.0f, Shape::Sawtooth);
    const float* lower;
    const float* higher;
    float factor;
    // Frequency 0 selects tables as a ratio of 0.5: below range 0, clamped.
    w->waveData(0.0f, lower, higher, factor);
    EXPECT_EQ(higher, w->tables[0].data());
    EXPECT_EQ(lower, w->tables[1].data());
    EXPECT_EQ(factor, 0.0f);
    // One step above the lowest fundamental moves one range early.
    w->waveData(w->lowestFundamental, lower, higher, factor);
    EXPECT_EQ(higher, w->tables[1].data());
    EXPECT_EQ(factor, 0.0f);
    // Half way through a range of a third of an octave; negative alike.
    w->waveData(-w->lowestFundamental * std::exp2f(200.0f / 1200.0f), lower, higher, factor);
    EXPECT_EQ(higher, w->tables[1].data());
    EXPECT_EQ(lower, w->tables[2].data());
    EXPECT_NEAR(factor, 0.5f, 1e-5f);
    // Nyquist is 2048 lowest fundamentals: 11 octaves, range 34 moved one early.
    w->waveData(24000.0f, lower, higher, factor);
    EXPECT_EQ(higher, w->tables[34].data());
    EXPECT_EQ(lower, w->tables[35].data());
    EXPECT_EQ(factor, 0.0f);
    // Beyond it the last range serves on both sides.
    w->waveData(1e6f, lower, higher, factor);
    EXPECT_EQ(higher, w->tables[35].data());
    EXPECT_EQ(lower, w->tables[35].data());
}

TEST(Oscillator, FrequencyZeroHoldsThePhase)
{
    Graph g(48000.0);
    OscillatorNode* osc;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        osc = g.add<OscillatorNode>(Shape::Sine);
        osc->frequency.timeline.setValue(1000.0f);
        osc->start(0.0);
        g.connect(osc, g.destination());
    }
    // Two quanta at 1 kHz move the phase away from 0, so the sample that is later held is
    // non-zero.
    renderFrames(g, 2 * kQuantum);
    const double phase = osc->virtualReadIndex;
    osc->frequency.timeline.setValue(0.0f);
    const std::vector<float> held = renderFrames(g, 3 * kQuantum)[0];
    // With frequency 0 the read index does not advance across three quanta, so every output frame
    // repeats one sample.
    EXPECT_EQ(osc->virtualReadIndex, phase);
    for (float v : held)
        ASSERT_EQ(v, held[0]);
    EXPECT_NE(held[0], 0.0f);
}

TEST(Oscillator, NegativeFrequencyRunsTheWaveBackwards)
{
    // sin(-x) = -sin(x), read backwards through the interpolating path (in
    // double rather than the forward path's single-precision positions, which
    // shows at the sawtooth's steep edge).
    auto render = [](float hz, int type) {
        Graph g(48000.0);
        {
            std::lock_guard<std::mutex> lock(g.mutex());
            auto* osc = g.add<OscillatorNode>(static_cast<Shape>(type));
            osc->frequency.timeline.setValue(hz);
            osc->start(0.0);
            g.connect(osc, g.destination());
        }
        return renderFrames(g, 1024)[0];
    };
    for (int type : {0, 2}) {
        const std::vector<float> up = render(440.0f, type), down = render(-440.0f, type);
        for (std::size_t i = 1; i < up.size(); ++i)
            ASSERT_NEAR(down[i], -up[i], 5e-5f) << type << " frame " << i;
    }
}

TEST(Oscillator, NanFrequencyRendersAtNyquist)
{
    Graph g(48000.0);
    OscillatorNode osc(g, Shape::Sine);
    // setIntrinsic puts NaN straight into the parameter. The node is then processed for one
    // quantum directly, without a graph render.
    osc.frequency.timeline.setIntrinsic(std::numeric_limits<float>::quiet_NaN());
    osc.start(0.0);
    // 128 frames at 2048 table positions each is 262144, a whole multiple of 4096, so the index
    // ends back at 0.
    osc.processIfNecessary();
    // Half a table per frame: the sine is read at 0 and half a cycle.
    EXPECT_DOUBLE_EQ(osc.virtualReadIndex, std::fmod(128.0 * 2048.0, 4096.0));
}

TEST(BufferSource, LoopsAndOneShots)
{
    {
        SCOPED_TRACE("loop of the whole buffer");
        BufferGraph bg;
        // out[i] is i % 100 + 1, so frame 150 plays buffer frame 50, whose value is 51.
        bg.src->setBuffer(rampBuffer(100), 48000.0);
        bg.src->loop = true;
        bg.src->start(0.0);
        const std::vector<float> out = renderFrames(bg.g, 512)[0];
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], float(i % 100 + 1)) << i;
        EXPECT_FALSE(bg.src->isFinished());
    }
    {
        SCOPED_TRACE("loop between points, at half speed");
        BufferGraph bg;
        bg.src->setBuffer(rampBuffer(100), 48000.0);
        bg.src->loop = true;
        bg.src->loopStart = 20.0 / 48000.0;
        bg.src->loopEnd = 40.0 / 48000.0;
        // At half speed frame i reads position i / 2 with interpolation. Frame 1 reads 0.5,
        // between 1 and 2, giving 1.5; frame 79 reads 39.5, giving 40.5.
        bg.src->playbackRate.timeline.setValue(0.5f);
        bg.src->start(0.0);
        const std::vector<float> out = renderFrames(bg.g, 256)[0];
        EXPECT_EQ(out[1], 1.5f);
        EXPECT_EQ(out[79], 40.5f);
        EXPECT_EQ(out[80], 21.0f); // back to the loop start after frame 40
        EXPECT_EQ(out[81], 21.5f);
    }
    {
        SCOPED_TRACE("one shot");
        BufferGraph bg;
        bg.src->setBuffer(rampBuffer(300), 48000.0);
        bg.src->start(0.0);
        const std::vector<float> out = renderFrames(bg.g, 512)[0];
        // The 300 samples play once, and then the source falls silent and finishes within the
        // render.
        for (std::size_t i = 0; i < 300; ++i)
            ASSERT_EQ(out[i], float(i + 1));
        for (std::size_t i = 300; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f);
        EXPECT_TRUE(bg.src->isFinished());
    }
    {
        SCOPED_TRACE("one shot at a fractional rate extrapolates its last frame");
        BufferGraph bg;
        bg.src->setBuffer(rampBuffer(10), 48000.0);
        // At 0.75 frame i reads position 0.75 i, so frame 14 reads position 10.5 and is already
        // silent.
        bg.src->playbackRate.timeline.setValue(0.75f);
        bg.src->start(0.0);
        const std::vector<float> out = renderFrames(bg.g, 128)[0];
        EXPECT_EQ(out[12], 10.0f);  // position 9
        EXPECT_EQ(out[13], 10.75f); // position 9.75, past the last sample
        EXPECT_EQ(out[14], 0.0f);
        EXPECT_TRUE(bg.src->isFinished());
    }
}

TEST(BufferSource, PlaybackRateLimits)
{
    Graph g(48000.0);
    BufferSourceNode src(g);
    // The buffer's 24 kHz against the graph's 48 kHz halves every rate. A rate of 1 gives 0.5,
    // while 2 with 1200 cents (one doubling) gives 2 * 2 * 0.5 = 2, and 5000 gives 2500 before the
    // 1024 limit.
    src.setBuffer(rampBuffer(10), 24000.0);
    struct Case {
        float rate;
        float detune;
        double expect;
    } cases[] = {
        {1.0f, 0.0f, 0.5},         // the buffer's own rate
        {2.0f, 1200.0f, 2.0},      // an octave up
        {-1.0f, 0.0f, 0.0},        // never backwards
        {5000.0f, 0.0f, 1024.0},   // limited
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        // Intrinsic values are set directly and the rate is computed without rendering, so one
        // node serves all rows.
        src.playbackRate.timeline.setIntrinsic(c.rate);
        src.detune.timeline.setIntrinsic(c.detune);
        EXPECT_DOUBLE_EQ(src.computePlaybackRate(), c.expect) << c.rate;
    }
}

TEST(BufferSource, RateZeroHoldsTheCurrentSample)
{
    BufferGraph bg;
    bg.src->setBuffer(rampBuffer(500), 48000.0);
    bg.src->start(0.0);
    // After one quantum the read position is 128, whose sample is 129. Rate 0 then holds that
    // sample, and the source does not finish.
    renderFrames(bg.g, kQuantum);
    bg.src->playbackRate.timeline.setValue(0.0f);
    const std::vector<float> held = renderFrames(bg.g, 2 * kQuantum)[0];
    for (float v : held)
        ASSERT_EQ(v, 129.0f);
    EXPECT_FALSE(bg.src->isFinished());
}

TEST(ProcessorNode, RenderFunctionGetsZeroedChannels)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Graph g(48000.0);
        int calls = 0;
        int seenChannels = 0;
        bool zeroed = true;
        {
            std::lock_guard<std::mutex> lock(g.mutex());
            // Each quantum the function is handed its channel pointers and count, and zeroed
            // checks every sample it receives on every call.
            auto* node = g.add<ProcessorNode>(channels, [&](float* const* ch, int n) {
                ++calls;
                seenChannels = n;
                for (int c = 0; c < n; ++c)
                    for (int i = 0; i < kQuantum; ++i) {
                        zeroed = zeroed && ch[c][i] == 0.0f;
                        ch[c][i] += 0.25f * float(c + 1); // adds: stale data would accumulate
                    }
            });
            g.connect(node, g.destination());
        }
        const auto out = renderFrames(g, 3 * kQuantum);
        // The function is called once per rendered quantum.
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(seenChannels, channels);
        EXPECT_TRUE(zeroed);
        // A mono node's single channel reaches both destination channels, so the right channel
        // also reads 0.25 in that case.
        for (std::size_t i = 0; i < out[0].size(); ++i) {
            ASSERT_EQ(out[0][i], 0.25f);
            ASSERT_EQ(out[1][i], channels == 1 ? 0.25f : 0.5f);
        }
    }
}

TEST(ProcessorNode, RenderFunctionThatWritesNothingGivesSilence)
{
    Graph g(48000.0);
    bool first = true;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        // Only the first call writes. Later calls leave the channels as they were handed over, so
        // the second quantum's silence shows that they were cleared.
        auto* node = g.add<ProcessorNode>(1, [&first](float* const* ch, int) {
            if (first)
                for (int i = 0; i < kQuantum; ++i)
                    ch[0][i] = 1.0f;
            first = false;
        });
        g.connect(node, g.destination());
    }
    EXPECT_EQ(renderQuantum(g).left[5], 1.0f);
    const tv8test::Quantum q = renderQuantum(g);
    for (float v : q.left)
        ASSERT_EQ(v, 0.0f);
}

TEST(ProcessorNode, EmptyRenderFunctionRendersSilence)
{
    // An exception on the audio thread would end the program; debug builds
    // stop at the assertion instead.
    auto render = [] {
        Graph g(48000.0);
        {
            std::lock_guard<std::mutex> lock(g.mutex());
            // A default-constructed RenderFunction is empty.
            auto* node = g.add<ProcessorNode>(2, ProcessorNode::RenderFunction());
            g.connect(node, g.destination());
        }
        const tv8test::Quantum q = renderQuantum(g);
        for (int i = 0; i < kQuantum; ++i)
            if (q.left[i] != 0.0f || q.right[i] != 0.0f)
                std::abort();
    };
    // In debug builds the render must die with a message matching "render function". In other
    // builds render() runs normally and aborts unless both channels are silent.
    EXPECT_DEBUG_DEATH(render(), "render function");
}

TEST(Sources, RenderingAllocatesNothing)
{
    // Builds one graph holding each source kind together with automation ramps, an LFO driving
    // detune, a looping buffer at another rate, a 4x oversampled shaper, a processor and a gain
    // mix.
    Graph g(48000.0);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* osc = g.add<OscillatorNode>(Shape::Sawtooth);
        osc->frequency.timeline.setValueAtTime(100.0f, 0.0);
        osc->frequency.timeline.linearRampToValueAtTime(5000.0f, 0.5);
        osc->frequency.timeline.exponentialRampToValueAtTime(30.0f, 1.0);
        osc->detune.timeline.setValueAtTime(-300.0f, 0.25);
        osc->start(0.0);
        osc->stop(1.5);
        auto* lfo = g.add<OscillatorNode>(Shape::Triangle);
        lfo->frequency.timeline.setValue(3.0f);
        lfo->start(0.0);
        g.connect(lfo, osc->detune);
        auto* noise = g.add<BufferSourceNode>();
        noise->setBuffer(rampBuffer(1000), 44100.0);
        noise->loop = true;
        noise->playbackRate.timeline.setValueAtTime(0.5f, 0.3);
        noise->start(0.01);
        auto* shaper = g.add<WaveShaperNode>();
        std::vector<float> curve(1024);
        for (std::size_t i = 0; i < curve.size(); ++i)
            curve[i] = static_cast<float>(std::tanh(3.0 * (2.0 * double(i) / 1023.0 - 1.0)));
        shaper->setCurve(curve);
        shaper->setOversample(Oversample::FourX);
        auto* synth = g.add<ProcessorNode>(2, [](float* const* ch, int n) {
            for (int c = 0; c < n; ++c)
                ch[c][0] = 0.1f;
        });
        auto* mix = g.add<GainNode>();
        g.connect(osc, shaper);
        g.connect(noise, mix);
        g.connect(shaper, mix);
        g.connect(synth, mix);
        g.connect(mix, g.destination());
    }
    // One quantum is rendered before counting starts, so allocations made on the first render are
    // not counted.
    renderFrames(g, kQuantum);
    float l[kQuantum], r[kQuantum];
    tv8test::startCountingAllocations();
    for (int q = 0; q < 600; ++q) { // 1.6 s: through the ramps, the stop and the finish
        // Quanta are driven directly through beginQuantum and finishQuantum into stack arrays,
        // which keeps the vectors returned by the test helpers out of the count.
        g.beginQuantum();
        g.finishQuantum(l, r);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// The fixed-frequency read runs four positions at a time: its samples, for
// every shape over the range of pitches, starting between frames and stopping
// mid-quantum, are pinned to the bit.
TEST(Oscillator, FixedFrequencySamplesStayAsPinned)
{
    // Pitches run from below 1 Hz to near Nyquist at 48 kHz.
    const float pitches[] = {0.7f, 27.5f, 440.0f, 1234.567f, 7000.0f, 15999.9f, 23900.0f};
    const std::uint64_t pinned[] = {0xcbcdc3062286c9d6ULL, 0x59c69866ce6d6db7ULL, 0xb9c33178a0c9eea9ULL, 0x0e4e315ec2a2c9a6ULL};
    for (int type = 0; type < 4; ++type) {
        // Each shape's hash chains all seven renders. Every left sample's bit pattern is XORed in
        // and the result is multiplied, so a change to any single sample changes the hash.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (float hz : pitches) {
            Graph g(48000.0);
            {
                std::lock_guard<std::mutex> lock(g.mutex());
                auto* osc = g.add<OscillatorNode>(static_cast<Shape>(type));
                osc->frequency.timeline.setValue(hz);
                // 37.3 frames puts the start between frames, and 1501 = 11 * 128 + 93 stops inside
                // the twelfth quantum. 1664 frames is 13 whole quanta, so the silent tail is
                // hashed too.
                osc->start(37.3 / 48000.0);
                osc->stop(1501.0 / 48000.0);
                g.connect(osc, g.destination());
            }
            const std::vector<float> left = renderFrames(g, 1664)[0];
            for (float x : left) {
                std::uint32_t b;
                std::memcpy(&b, &x, sizeof b);
                hash = (hash ^ b) * 0x100000001b3ULL;
            }
        }
        // On failure the new hash is printed in hex.
        EXPECT_EQ(hash, pinned[type]) << "shape " << type << ": 0x" << std::hex << hash;
    }
}
