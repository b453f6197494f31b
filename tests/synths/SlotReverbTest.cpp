// The slot reverb: its decay law, buffer sizes, bypass and the decay time it
// actually produces.

#include "synths/SlotReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using tv8::synths::fx::Reverb;

TEST(SlotReverb, DecaySecondsLaw)
{
    struct Case { float decay, seconds; } cases[] = {
        {0.0f, 0.3f}, {1.0f, 20.0f}, {-1.0f, 0.3f}, {2.0f, 20.0f}, {0.5f, 2.4494896f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Reverb::decaySeconds(c.decay), c.seconds, 1e-5f) << c.decay;
}

TEST(SlotReverb, BufferSizesAt48k)
{
    Reverb r;
    r.prepare(48000.0);
    for (const auto& l : r.lines) EXPECT_EQ(l.samples.size(), 6639u);
    const int delays[] = {228, 172, 611, 446};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.diffuserDelay[k], delays[k]);
        EXPECT_EQ(r.diffusers[k].samples.size(), static_cast<std::size_t>(delays[k] + 1));
    }
    EXPECT_EQ(r.preDelay.samples.size(), 9604u);

    // At the largest size the longest line plus its modulation still fits.
    r.target.size = 1.0f;
    r.current.size = 1.0f;
    r.updateCoefficients();
    EXPECT_NEAR(r.lineLength[7], 97.3 * 1.4 * 48.0, 0.01);
    EXPECT_LT(r.lineLength[7] + 0.0006f * 48000.0f, 6639.0f - 1.0f);
    // Damping 0.6 puts the loop low-pass near 6662 Hz.
    EXPECT_NEAR(-std::log(1.0 - r.dampCoef) * 48000.0 / (2 * M_PI), 6662.0, 2.0);
}

TEST(SlotReverb, ReadFracInterpolatesAndWraps)
{
    const std::vector<float> buf{0.0f, 10.0f, 20.0f, 30.0f};
    EXPECT_FLOAT_EQ(Reverb::readFrac(buf, 3, 1.0f), 20.0f);
    EXPECT_FLOAT_EQ(Reverb::readFrac(buf, 3, 1.25f), 17.5f);
    EXPECT_FLOAT_EQ(Reverb::readFrac(buf, 0, 0.5f), 15.0f);  // between buf[3] and buf[0]
    EXPECT_FLOAT_EQ(Reverb::readFrac(buf, 1, 6.0f), 30.0f);  // more than one wrap
}

TEST(SlotReverb, MixZeroGlidesOutThenBypasses)
{
    Reverb r;
    r.target.mix = 0.5f;
    r.prepare(48000.0);
    std::vector<float> l(128), rr(128);
    for (int b = 0; b < 40; ++b) {
        std::fill(l.begin(), l.end(), 0.25f);
        std::fill(rr.begin(), rr.end(), -0.1f);
        r.process(l.data(), rr.data(), 128);
    }
    ASSERT_TRUE(r.active);
    r.target.mix = 0.0f;
    float mix = r.current.mix;
    int blocks = 0;
    while (r.active) {
        std::fill(l.begin(), l.end(), 0.25f);
        std::fill(rr.begin(), rr.end(), -0.1f);
        r.process(l.data(), rr.data(), 128);
        ++blocks;
        if (r.active) {
            EXPECT_FLOAT_EQ(r.current.mix, mix * 0.8f);
            mix = r.current.mix;
        }
        ASSERT_LT(blocks, 100);
    }
    // 0.5 x 0.8^k falls to 0.0005 after about 31 blocks.
    EXPECT_NEAR(blocks, 32, 1);
    // Bypassed: the input passes untouched and the phases stand still.
    const float phase = r.lfoPhase[3];
    std::fill(l.begin(), l.end(), 0.25f);
    std::fill(rr.begin(), rr.end(), -0.1f);
    r.process(l.data(), rr.data(), 128);
    EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](float x) { return x == 0.25f; }));
    EXPECT_TRUE(std::all_of(rr.begin(), rr.end(), [](float x) { return x == -0.1f; }));
    EXPECT_EQ(r.lfoPhase[3], phase);
}

TEST(SlotReverb, MonoInputAndDryOnlyUntilTheTailArrives)
{
    // A null right pointer treats the input as mono and writes the left only;
    // straight after activation only the dry part is heard until the
    // pre-delay and the shortest line have filled.
    Reverb a, b;
    a.target.mix = b.target.mix = 0.36f;
    a.prepare(48000.0);
    b.prepare(48000.0);
    const int n = 1024;
    std::vector<float> monoL(n), stL(n), stR(n);
    for (int i = 0; i < n; ++i) monoL[i] = stL[i] = stR[i] = std::sin(0.05f * float(i));
    const std::vector<float> in = monoL;
    for (int at = 0; at < n; at += 128) {
        a.process(monoL.data() + at, nullptr, 128);
        b.process(stL.data() + at, stR.data() + at, 128);
    }
    EXPECT_EQ(monoL, stL);
    // The mix glides up from 0.36 itself (current starts at the target), so dry = 0.8.
    for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(monoL[i], in[i] * std::sqrt(1.0f - 0.36f)) << i;
}

namespace {

// RT60 of the wet impulse response in the 500 Hz octave band (the loop's
// low-pass shortens the highs on purpose), by Schroeder backward integration
// between -5 and -25 dB, extrapolated to -60 dB.
double measuredRt60(float decay, float size)
{
    const double rate = 48000.0;
    Reverb r;
    r.target = {1.0f, size, decay, 0.6f, 0.1f};
    r.prepare(rate);
    const int n = static_cast<int>(Reverb::decaySeconds(decay) * rate * 1.2) + 4096;
    std::vector<float> l(static_cast<std::size_t>(n), 0.0f), rr(l);
    l[0] = rr[0] = 1.0f;
    for (int at = 0; at < n; at += 128) {
        const int k = std::min(128, n - at);
        r.process(l.data() + at, rr.data() + at, k);
    }
    // RBJ band-pass, 500 Hz, one octave wide.
    const double w0 = 2 * M_PI * 500.0 / rate, alpha = std::sin(w0) / (2 * 1.414);
    const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
    auto band = [&](const std::vector<float>& x) {
        std::vector<double> y(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
        }
        return y;
    };
    const std::vector<double> bl = band(l), br = band(rr);
    std::vector<double> energy(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = n - 1; i >= 0; --i) energy[i] = energy[i + 1] + bl[i] * bl[i] + br[i] * br[i];
    double t5 = -1, t25 = -1;
    for (int i = 0; i < n; ++i) {
        const double db = 10.0 * std::log10(energy[i] / energy[0]);
        if (t5 < 0 && db <= -5.0) t5 = i / rate;
        if (t25 < 0 && db <= -25.0) {
            t25 = i / rate;
            break;
        }
    }
    return (t25 - t5) * 3.0;
}

} // namespace

TEST(SlotReverb, MeasuredDecayMatchesDecaySeconds)
{
    for (float decay : {0.1f, 0.3f, 0.5f}) {
        for (float size : {0.2f, 0.6f, 1.0f}) {
            const double want = Reverb::decaySeconds(decay);
            const double got = measuredRt60(decay, size);
            EXPECT_NEAR(got, want, 0.15 * want) << "decay " << decay << " size " << size;
        }
    }
}
