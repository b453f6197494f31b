#include "synths/ulvara/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/AllocCounter.h"

using ulvarap::StereoDelay;

namespace {

StereoDelay::Settings settings(bool on, double time, double feedback, double stereo, double mix)
{
    StereoDelay::Settings s;
    s.on = on;
    s.time = time;
    s.feedback = feedback;
    s.stereo = stereo;
    s.mix = mix;
    return s;
}

// Runs `frames` frames of a constant input through the delay, in blocks of 128.
void run(StereoDelay& d, const StereoDelay::Settings& s, int frames, float value = 0.0f,
         std::vector<float>* outLeft = nullptr, std::vector<float>* outRight = nullptr)
{
    float l[128], r[128];
    while (frames > 0) {
        const int n = frames < 128 ? frames : 128;
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = value;
        d.process(l, r, n, s);
        if (outLeft)
            outLeft->insert(outLeft->end(), l, l + n);
        if (outRight)
            outRight->insert(outRight->end(), r, r + n);
        frames -= n;
    }
}

} // namespace

TEST(StereoDelay, TimeLaw)
{
    struct Case {
        double value, seconds, tolerance;
    };
    const Case cases[] = {
        {0.0, 0.002, 1e-15},
        {0.40486956, 0.250, 1e-7},
        {1.0, 2.0, 1e-12},
        // Values are taken through float: a nearby double gives the same time.
        {0.40486956000000001, 0.250, 1e-7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ulvarap::delayTimeSeconds(c.value), c.seconds, c.tolerance) << c.value;
    EXPECT_EQ(ulvarap::delayTimeSeconds(0.3), ulvarap::delayTimeSeconds(0.3f));
    EXPECT_LT(ulvarap::delayTimeSeconds(0.5), ulvarap::delayTimeSeconds(0.6));
}

TEST(StereoDelay, PrepareSizesLinesAndCoefficients)
{
    StereoDelay d;
    d.prepare(48000);
    EXPECT_EQ(d.lineLeft.size(), 96008u);
    EXPECT_EQ(d.lineRight.size(), 96008u);
    EXPECT_DOUBLE_EQ(d.fastCoef, 1.0 - std::exp(-1.0 / 480.0));
    EXPECT_DOUBLE_EQ(d.slowCoef, 1.0 - std::exp(-1.0 / 2880.0));
    d.prepare(44100.7);
    EXPECT_EQ(d.lineLeft.size(), 88209u);  // truncated, not rounded
}

TEST(StereoDelay, OffFromTheStartPassesBuffersUnchanged)
{
    StereoDelay d;
    d.prepare(48000);
    float l[64], r[64];
    for (int i = 0; i < 64; ++i) {
        l[i] = 0.25f * static_cast<float>(i) - 3.0f;
        r[i] = -0.1f * static_cast<float>(i);
    }
    std::vector<float> l0(l, l + 64), r0(r, r + 64);
    d.process(l, r, 64, settings(false, 0.25, 0.9, 0.5, 1.0));
    EXPECT_FALSE(d.running);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(l[i], l0[i]);
        EXPECT_EQ(r[i], r0[i]);
    }
}

TEST(StereoDelay, UnpreparedDelayDoesNothing)
{
    StereoDelay d;
    float l[4] = {1, 2, 3, 4}, r[4] = {4, 3, 2, 1};
    d.process(l, r, 4, settings(true, 0.1, 0.5, 0.0, 0.5));
    EXPECT_EQ(l[2], 3.0f);
    EXPECT_EQ(r[2], 2.0f);
    EXPECT_FALSE(d.running);
}

TEST(StereoDelay, DelayTimeIsClampedToTheLine)
{
    struct Case {
        double time, samples;
    };
    const Case cases[] = {
        {0.002, 96.0},
        {0.0, 1.0},
        {-1.0, 1.0},
        {10.0, 96004.0},  // L - 4
    };
    for (const auto& c : cases) {
        StereoDelay d;
        d.prepare(48000);
        run(d, settings(true, c.time, 0, 0, 0.5), 300);
        EXPECT_NEAR(d.delaySamples, c.samples, 1e-9 * c.samples) << c.time;
    }
}

TEST(StereoDelay, ZeroFrameCallStillWakesTheDelayAtItsTime)
{
    // The block's targets are taken even when it has no frames: the delay
    // wakes at 100 ms and then glides towards a later, longer time.
    StereoDelay d;
    d.prepare(48000);
    float l[1] = {0.0f}, r[1] = {0.0f};
    d.process(l, r, 0, settings(true, 0.1, 0.3, 0.0, 0.5));
    EXPECT_TRUE(d.running);
    EXPECT_EQ(d.delaySamples, 4800.0);
    d.process(l, r, 1, settings(true, 0.5, 0.3, 0.0, 0.5));
    EXPECT_DOUBLE_EQ(d.delaySamples, 4800.0 + (24000.0 - 4800.0) * d.slowCoef);
}

TEST(StereoDelay, EchoArrivesAfterTheDelayTime)
{
    // Stereo 0: both lines carry the same echo. Mix 0.5 keeps dry and wet at 1.
    StereoDelay d;
    d.prepare(48000);
    const auto s = settings(true, ulvarap::delayTimeSeconds(0.0), 0.0, 0.0, 0.5);
    run(d, s, 48000);  // let the input fade in fully
    ASSERT_NEAR(d.inputGain, 1.0, 1e-12);
    std::vector<float> l(300, 0.0f), r(300, 0.0f);
    l[0] = r[0] = 1.0f;
    d.process(l.data(), r.data(), 300, s);
    const float echo = static_cast<float>(1.5 * std::tanh(d.inputGain / 1.5));
    EXPECT_NEAR(l[0], 1.0f, 1e-6);
    EXPECT_NEAR(l[96], echo, 1e-6);
    EXPECT_NEAR(r[96], echo, 1e-6);
    for (int i = 1; i < 300; ++i)
        if (i != 96) {
            EXPECT_NEAR(l[i], 0.0f, 1e-6) << i;
            EXPECT_NEAR(r[i], 0.0f, 1e-6) << i;
        }
}

TEST(StereoDelay, FractionalDelayInterpolatesOverFourSamples)
{
    // A delay of n + d samples reads at fraction f = 1 - d between two line
    // samples; an impulse of height h then comes out over four frames with the
    // cubic Hermite weights of f, the latest line sample first.
    struct Case {
        double delay, f;
    };
    for (const Case c : {Case{100.5, 0.5}, Case{100.75, 0.25}, Case{100.25, 0.75}}) {
        StereoDelay d;
        d.prepare(48000);
        const auto s = settings(true, c.delay / 48000.0, 0.0, 0.0, 0.5);
        run(d, s, 48000);
        std::vector<float> l(200, 0.0f), r(200, 0.0f);
        l[0] = r[0] = 1.0f;
        d.process(l.data(), r.data(), 200, s);
        const double h = 1.5 * std::tanh(d.inputGain / 1.5);
        const double f = c.f;
        const double weights[4] = {
            -0.5 * f * f + 0.5 * f * f * f,            // the impulse as y2, frame 99
            0.5 * f + 2 * f * f - 1.5 * f * f * f,     // as y1, frame 100
            1 - 2.5 * f * f + 1.5 * f * f * f,         // as y0, frame 101
            -0.5 * f + f * f - 0.5 * f * f * f,        // as y-1, frame 102
        };
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(l[99 + k], h * weights[k], 1e-6) << c.delay << " frame " << 99 + k;
            EXPECT_NEAR(r[99 + k], h * weights[k], 1e-6) << c.delay << " frame " << 99 + k;
        }
        for (int j : {98, 103})
            EXPECT_NEAR(l[j], 0.0f, 1e-7) << c.delay << " frame " << j;
    }
}

TEST(StereoDelay, PingPongAlternatesSides)
{
    StereoDelay d;
    d.prepare(48000);
    const int delay = 480;
    const auto s = settings(true, delay / 48000.0, 0.5, 1.0, 0.5);
    run(d, s, 48000);
    std::vector<float> l(4 * delay, 0.0f), r(4 * delay, 0.0f);
    l[0] = r[0] = 0.5f;
    d.process(l.data(), r.data(), static_cast<int>(l.size()), s);
    // First echo on the left only, the second on the right only.
    EXPECT_GT(std::fabs(l[delay]), 0.1f);
    EXPECT_NEAR(r[delay], 0.0f, 1e-6);
    float left2 = 0, right2 = 0;
    for (int i = 2 * delay - 20; i < 2 * delay + 20; ++i) {
        left2 = std::max(left2, std::fabs(l[i]));
        right2 = std::max(right2, std::fabs(r[i]));
    }
    EXPECT_GT(right2, 0.01f);
    EXPECT_LT(left2, 1e-6f);
}

TEST(StereoDelay, SwitchingOnFadesTheInputInAndMovesTheDryLevel)
{
    StereoDelay d;
    d.prepare(48000);
    const auto s = settings(true, 0.25, 0.3, 0.3, 0.75);
    run(d, s, 480);  // 10 ms
    const double e = std::exp(-1.0);
    EXPECT_NEAR(d.inputGain, 1.0 - e, 1e-3);
    EXPECT_NEAR(d.dry, 0.5 + 0.5 * e, 1e-3);  // towards min(1, 2 * (1 - 0.75))
    EXPECT_DOUBLE_EQ(d.wet, 1.0);             // wakes at its target
    run(d, s, 4800);
    EXPECT_NEAR(d.inputGain, 1.0, 1e-4);
    EXPECT_NEAR(d.dry, 0.5, 1e-4);
}

TEST(StereoDelay, SwitchingOffRingsOutThenSleeps)
{
    StereoDelay d;
    d.prepare(48000);
    const double time = 0.05;
    run(d, settings(true, time, 0.6, 0.0, 0.5), 9600, 0.3f);
    ASSERT_TRUE(d.running);

    // Off: the input fades out, the dry level returns to 1, echoes ring on.
    std::vector<float> l, r;
    const auto off = settings(false, time, 0.6, 0.0, 0.5);
    run(d, off, 4800, 0.0f, &l, &r);
    EXPECT_TRUE(d.running);
    EXPECT_NEAR(d.dry, 1.0, 1e-4);
    EXPECT_LT(d.inputGain, 1e-4);
    float ring = 0;
    for (int i = 2400; i < 4800; ++i)
        ring = std::max(ring, std::fabs(l[i]));
    EXPECT_GT(ring, 1e-3f);

    // After the echoes decay and one line length of silence, it sleeps.
    int frames = 0;
    while (d.running && frames < 48000 * 60) {
        run(d, off, 128);
        frames += 128;
    }
    EXPECT_FALSE(d.running);
    EXPECT_EQ(d.writeIndex, 0u);
    for (double v : d.lineLeft)
        ASSERT_EQ(v, 0.0);
    EXPECT_GT(frames, static_cast<int>(d.lineLeft.size()));

    // Asleep: buffers pass unchanged.
    float a[8] = {0.5f, -0.25f, 0.1f, 0, 0, 0, 0, 1}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d.process(a, b, 8, off);
    EXPECT_EQ(a[0], 0.5f);
    EXPECT_EQ(b[7], 8.0f);
}

TEST(StereoDelay, ProcessAllocatesNothing)
{
    StereoDelay d;
    d.prepare(48000);
    float l[128] = {}, r[128] = {};
    tv8test::startCountingAllocations();
    for (int i = 0; i < 100; ++i) {
        l[0] = 1.0f;
        d.process(l, r, 128, settings(i < 50, 0.01, 0.5, 0.5, 0.5));
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}
