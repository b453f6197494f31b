/*
 * Implements the slot reverb. prepare sizes the buffers. updateCoefficients derives line lengths,
 * gains and the damping filter from the current parameters. Once per block, process moves the
 * current parameters toward the targets and then runs each sample through the pre-delay, the
 * allpass diffusers and the eight-line feedback network. prepare must run before process; until
 * then process returns without touching the samples.
 */
#include "synths/SlotReverb.h"

#include "audio/GlibcMath.h"

#include <algorithm>
#include <cmath>

namespace tv8::synths::fx {

namespace {

// Line lengths at size scale 1. Scaling by size changes the room while keeping the ratios between
// lines.
constexpr float kBaseMs[8] = {47.3f, 53.9f, 61.1f, 67.7f, 73.9f, 81.2f, 89.6f, 97.3f};
constexpr float kRateHz[8] = {0.11f, 0.17f, 0.23f, 0.29f, 0.31f, 0.37f, 0.41f, 0.47f};
constexpr float kStartPhase[8] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
constexpr float kDiffuserSeconds[4] = {0.00477f, 0.00359f, 0.01273f, 0.00931f};
constexpr float kTwoPi = 6.2831855f;

} // namespace

float Reverb::decaySeconds(float decay)
{
    if (decay < 0.0f) return 0.3f;
    // A NaN decay also gives 20 s, since std::min(1, NaN) returns 1. As an example, decay 0.5
    // gives 0.3 * 66.67^0.5, about 2.45 s.
    return 0.3f * tv8::glibc_powf(66.666664f, std::min(1.0f, decay));
}

void Reverb::prepare(double rate)
{
    sampleRate = rate;
    // The longest line at size 1 is 97.3 ms * 1.4, about 136.2 ms, plus 0.6 ms of modulation. This
    // fits inside 138.22 ms, with 4 spare samples for interpolation.
    const auto lineSize = static_cast<std::size_t>(std::ceil(rate * 0.13822)) + 4;
    for (Line& l : lines) l.samples.assign(lineSize, 0.0f);
    for (int k = 0; k < 4; ++k) {
        // The buffer is one longer than the delay, so reading index+1 gives exactly diffuserDelay
        // samples of delay. At 48 kHz the first diffuser gets 228.
        diffuserDelay[k] = static_cast<int>(rate * static_cast<double>(kDiffuserSeconds[k]));
        diffusers[k].samples.assign(static_cast<std::size_t>(diffuserDelay[k]) + 1, 0.0f);
    }
    // 0.2 s covers the largest pre-delay, where a preDelay of 1 means 200 ms.
    preDelay.samples.assign(static_cast<std::size_t>(static_cast<int>(rate * 0.2)) + 4, 0.0f);
    for (int j = 0; j < 8; ++j) lfoPhase[j] = kStartPhase[j];
    // The first block starts at the targets instead of gliding toward them.
    current = target;
    reset();
    updateCoefficients();
}

void Reverb::reset()
{
    for (Line& l : lines) {
        std::fill(l.samples.begin(), l.samples.end(), 0.0f);
        l.writeIndex = 0;
        l.damped = 0.0f;
    }
    for (Diffuser& d : diffusers) {
        std::fill(d.samples.begin(), d.samples.end(), 0.0f);
        d.index = 0;
    }
    std::fill(preDelay.samples.begin(), preDelay.samples.end(), 0.0f);
    preDelay.index = 0;
}

void Reverb::updateCoefficients()
{
    const float sr = static_cast<float>(sampleRate);
    // The scale runs from 0.35 at size 0 to 1.4 at size 1.
    const float scale = 1.05f * current.size + 0.35f;
    const float decaySamples = decaySeconds(current.decay) * sr;
    for (int j = 0; j < 8; ++j) {
        lineLength[j] = kBaseMs[j] * scale * 0.001f * sr;
        // Chosen so that a signal circulating through a line falls 60 dB (a factor of 10^-3) over
        // the decay time. For example, 2270 samples against a decay of 117600 gives about 0.875
        // per pass.
        lineGain[j] = tv8::glibc_powf(10.0f, -3.0f * lineLength[j] / decaySamples);
    }
    // The cutoff runs from 1500 Hz at damping 0 to 18 kHz at 1; damping 0.6 gives about 6.7 kHz.
    float fc = 1500.0f * tv8::glibc_powf(12.0f, current.damping);
    const float limit = 0.45f * sr;
    if (!(fc <= limit)) fc = limit; // NaN takes the limit too
    dampCoef = 1.0f - tv8::glibc_expf(-kTwoPi * fc / sr);
}

float Reverb::readFrac(const std::vector<float>& buf, int index, float delay)
{
    const int length = static_cast<int>(buf.size());
    // Positions wrap into the buffer and are linearly interpolated between neighbours; a
    // non-finite delay reads 0.
    float p = static_cast<float>(index) - delay;
    if (!std::isfinite(p)) return 0.0f;
    while (p < 0.0f) p += static_cast<float>(length);
    int i = static_cast<int>(p);
    const float f = p - static_cast<float>(i);
    if (i >= length) i -= length; // p just below 0 can round up to the length
    const int i2 = i + 1 < length ? i + 1 : 0;
    return (1.0f - f) * buf[static_cast<std::size_t>(i)] + f * buf[static_cast<std::size_t>(i2)];
}

void Reverb::process(float* left, float* right, int count)
{
    // Both values must be near zero before the reverb goes idle, so a fading mix still finishes.
    // The next active block clears the buffers, so an old tail never returns.
    if (target.mix <= 0.0005f && current.mix <= 0.0005f) {
        active = false;
        return;
    }
    if (lines[0].samples.empty()) return; // never prepared
    if (!active) {
        reset();
        active = true;
    }
    // Each block closes 20% of the remaining gap. Mix going from 0 to 0.25 reaches 0.05, then
    // 0.09.
    current.mix += (target.mix - current.mix) * 0.2f;
    current.size += (target.size - current.size) * 0.2f;
    current.decay += (target.decay - current.decay) * 0.2f;
    current.damping += (target.damping - current.damping) * 0.2f;
    current.preDelay += (target.preDelay - current.preDelay) * 0.2f;
    updateCoefficients();

    const float sr = static_cast<float>(sampleRate);
    // wet² + dry² = 1; mix 0.25 gives wet 0.5 and dry about 0.866.
    const float wet = std::sqrt(current.mix);
    const float dry = std::sqrt(1.0f - current.mix);
    const float depth = 0.0006f * sr;
    const int preLength = static_cast<int>(preDelay.samples.size());
    // preDelay 0.1 gives 20 ms, which is 960 samples at 48 kHz.
    const int pd = std::clamp(static_cast<int>(current.preDelay * 200.0f * 0.001f * sr), 0, preLength - 1);

    // The modulation phases move once per block, so each line's delay is fixed
    // for the block.
    float delay[8];
    for (int j = 0; j < 8; ++j) delay[j] = lineLength[j] + tv8::glibc_sinf(kTwoPi * lfoPhase[j]) * depth;

    for (int n = 0; n < count; ++n) {
        const float inL = left[n];
        const float inR = right ? right[n] : inL;

        const float x = (inL + inR) * 0.5f;
        float* pre = preDelay.samples.data();
        pre[preDelay.index] = x;
        // Written before it is read, so pd 0 returns the sample just stored.
        float v = pre[(preDelay.index + preLength - pd) % preLength];
        if (++preDelay.index >= preLength) preDelay.index = 0;

        for (int k = 0; k < 4; ++k) {
            Diffuser& d = diffusers[k];
            const int length = diffuserDelay[k] + 1;
            float* b = d.samples.data();
            // A Schroeder allpass with gain 0.7.
            const float delayed = b[(d.index + 1) % length];
            const float w = v + 0.7f * delayed;
            b[d.index] = w;
            v = delayed - 0.7f * w;
            if (++d.index >= length) d.index = 0;
        }
        // The same diffused input goes into all eight lines.
        const float feed = 0.35f * v;

        float o[8];
        for (int j = 0; j < 8; ++j) {
            Line& l = lines[j];
            const float read = readFrac(l.samples, l.writeIndex, delay[j]);
            // A one-pole low-pass in the loop, so high frequencies fade faster than the line gain
            // alone would make them.
            l.damped += (read - l.damped) * dampCoef;
            o[j] = l.damped * lineGain[j];
        }

        // Sylvester-order Hadamard transform by butterflies, then 1/sqrt(8).
        float y[8];
        for (int j = 0; j < 8; ++j) y[j] = o[j];
        for (int h = 1; h < 8; h <<= 1)
            for (int i = 0; i < 8; i += h << 1)
                for (int j = i; j < i + h; ++j) {
                    const float a = y[j], b = y[j + h];
                    y[j] = a + b;
                    y[j + h] = a - b;
                }
        for (int j = 0; j < 8; ++j) {
            Line& l = lines[j];
            l.samples[static_cast<std::size_t>(l.writeIndex)] = y[j] * 0.35355338f + feed;
            if (++l.writeIndex >= static_cast<int>(l.samples.size())) l.writeIndex = 0;
        }

        // The outputs are taken before the matrix, from alternately signed sums of the even and
        // the odd lines.
        const float wetL = 0.6f * (o[0] - o[2] + o[4] - o[6]);
        const float wetR = 0.6f * (o[1] - o[3] + o[5] - o[7]);
        left[n] = inL * dry + wetL * wet;
        if (right) right[n] = inR * dry + wetR * wet;
    }

    for (int j = 0; j < 8; ++j) {
        // For example, 0.47 Hz over 128 frames at 48 kHz advances the phase by about 0.00125.
        lfoPhase[j] += kRateHz[j] * static_cast<float>(count) / sr;
        if (lfoPhase[j] >= 1.0f) lfoPhase[j] -= 1.0f;
    }
}

} // namespace tv8::synths::fx
