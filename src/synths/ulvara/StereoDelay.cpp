/*
 * Implements the shared feedback delay. prepare sizes two circular lines of doubles and derives
 * per-sample one-pole coefficients from the rate. process reads an interpolated echo at a gliding
 * distance behind the write index, band-limits and soft-clips it as feedback, and writes input
 * plus feedback back into the lines. It then blends dry signal and echo into the caller's buffers.
 * The running flag, silence counter and filter states carry from block to block, and nothing is
 * processed until prepare has run.
 */
#include "synths/ulvara/StereoDelay.h"

#include "audio/GlibcMath.h"

#include <algorithm>
#include <cmath>

namespace ulvarap {

double delayTimeSeconds(double value01)
{
    // The value goes through float first so that a stored preset value and the
    // table default land on the same time.
    const double v = static_cast<double>(static_cast<float>(value01));
    // At 0 the bracket is 2 ms, and at 1 the exponential term reaches 1998, giving 2000 ms. The
    // last factor turns milliseconds into seconds. Example: 0.5 gives (e^1.5 − 1)·1998/19.09 + 2,
    // about 366 ms.
    return ((tv8::glibc_exp(3.0 * v) - 1.0) * 1998.0 / 19.085536923187668 + 2.0) * 0.001;
}

void StereoDelay::prepare(double rate)
{
    sampleRate = rate;
    // Two seconds of samples plus a margin, so the longest time still fits under the L − 4 clamp
    // in process. At 48 kHz this is 96008 samples.
    const unsigned length = static_cast<unsigned>(2.0 * rate) + 8u;
    lineLeft.assign(length, 0.0);
    lineRight.assign(length, 0.0);
    lowpassLeft = lowpassRight = highpassLeft = highpassRight = 0;
    writeIndex = 0;
    silentSamples = 0;
    running = false;
    // Time constants of 60 ms for the delay glide and 10 ms for the level fades. For example, the
    // glide coefficient is 1 − exp(−1/2880) ≈ 0.000347 at 48 kHz. The next two coefficients set
    // the feedback band.
    slowCoef = 1.0 - tv8::glibc_exp(-1.0 / (0.06 * rate));
    fastCoef = 1.0 - tv8::glibc_exp(-1.0 / (0.01 * rate));
    lowpassCoef = 1.0 - tv8::glibc_exp(-37699.11184307748 / rate);
    highpassCoef = 1.0 - tv8::glibc_exp(-376.9911184307748 / rate);
}

void StereoDelay::process(float* left, float* right, int frames, const Settings& settings)
{
    const std::size_t lineLength = lineLeft.size();
    // Unprepared: nothing to read from. The clamp below needs L - 4 >= 1.
    // A block without frames still takes its targets and may wake the delay.
    if (lineLength < 8 || lineRight.size() != lineLength)
        return;
    const unsigned L = static_cast<unsigned>(lineLength);

    // The negated test also sends NaN to 1. The upper clamp keeps the taps after the read point
    // inside the line.
    double delayTarget = settings.time * sampleRate;
    if (!(delayTarget >= 1.0))
        delayTarget = 1.0;
    delayTarget = std::min(delayTarget, static_cast<double>(L - 4));
    const double inputTarget = settings.on ? 1.0 : 0.0;
    // Both sides are at full level at mix 0.5. Mix 0.25 gives dry 1 and wet 0.5, and mix 0.75
    // gives dry 0.5 and wet 1. When off, dry returns to 1 while the remaining echoes keep their
    // wet level.
    const double dryTarget = settings.on ? std::min(1.0, 2.0 * (1.0 - settings.mix)) : 1.0;
    const double wetTarget = std::min(1.0, 2.0 * settings.mix);

    // A sleeping delay that stays off leaves the buffers untouched.
    if (!settings.on && !running)
        return;
    // On waking, the distance jumps straight to its target rather than gliding, and the input
    // fades in from zero.
    if (!running) {
        running = true;
        delaySamples = delayTarget;
        inputGain = 0;
        dry = 1.0;
        wet = wetTarget;
        silentSamples = 0;
    }

    const double fb = settings.feedback < 0 ? 0.0 : 1.02 * std::min(settings.feedback, 1.0);
    const double s = std::clamp(settings.stereo, 0.0, 1.0);
    double* lineL = lineLeft.data();
    double* lineR = lineRight.data();

    for (int j = 0; j < frames; ++j) {
        delaySamples += (delayTarget - delaySamples) * slowCoef;
        inputGain += (inputTarget - inputGain) * fastCoef;
        dry += (dryTarget - dry) * fastCoef;
        wet += (wetTarget - wet) * fastCoef;

        // Wrapped into [0, L). The integer part and fraction f select four neighbouring taps for a
        // cubic Hermite read.
        double x = static_cast<double>(writeIndex) - delaySamples;
        while (x < 0)
            x += L;
        const unsigned i = static_cast<unsigned>(x);
        const double f = x - i;
        const unsigned im1 = (i + L - 1) % L;
        const unsigned i0 = i % L;
        const unsigned i1 = (i + 1) % L;
        const unsigned i2 = (i + 2) % L;
        auto hermite = [f](double ym1, double y0, double y1, double y2) {
            const double c1 = 0.5 * (y1 - ym1);
            const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
            const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
            return ((c3 * f + c2) * f + c1) * f + y0;
        };
        const double echoLeft = hermite(lineL[im1], lineL[i0], lineL[i1], lineL[i2]);
        const double echoRight = hermite(lineR[im1], lineR[i0], lineR[i1], lineR[i2]);

        // The highpass follows the lowpass, so lowpass minus highpass is a band-pass used only for
        // feedback. The audible echo stays unfiltered. States that have decayed to almost nothing
        // are zeroed.
        lowpassLeft += (echoLeft - lowpassLeft) * lowpassCoef;
        lowpassRight += (echoRight - lowpassRight) * lowpassCoef;
        highpassLeft += (lowpassLeft - highpassLeft) * highpassCoef;
        highpassRight += (lowpassRight - highpassRight) * highpassCoef;
        if (std::fabs(lowpassLeft) + std::fabs(lowpassRight) + std::fabs(highpassLeft)
                + std::fabs(highpassRight) < 1e-20)
            lowpassLeft = lowpassRight = highpassLeft = highpassRight = 0;
        const double fbLeft = lowpassLeft - highpassLeft;
        const double fbRight = lowpassRight - highpassRight;

        const float sum = left[j] + right[j];
        // At stereo 0, each line takes the full input plus its own filtered echo. At stereo 1, the
        // input enters only the left line and each line is fed from the other, so the echoes
        // alternate sides.
        const double input = static_cast<double>(sum) * 0.5 * inputGain;
        // Both sides' saturations side by side.
        const double drive[4] = {(((1.0 - s) * fbLeft + s * fbRight) * fb + input) / 1.5,
                                 (input * (1.0 - s) + ((1.0 - s) * fbRight + s * fbLeft) * fb) / 1.5, 0.0, 0.0};
        double saturated[4];
        // Scaling by 1.5 around tanh keeps small signals at unity gain and bounds every stored
        // sample to ±1.5. Only the first two lanes carry data.
        tv8::glibc_tanh_lanes(drive, saturated, 2);
        lineL[writeIndex] = 1.5 * saturated[0];
        lineR[writeIndex] = 1.5 * saturated[1];
        if (++writeIndex >= L)
            writeIndex = 0;

        left[j] = static_cast<float>(left[j] * dry + echoLeft * wet);
        right[j] = static_cast<float>(right[j] * dry + echoRight * wet);

        // The delay sleeps only when it is off, faded out and back at dry gain 1, and its echo has
        // stayed under 1e-7 for more than a line length. The rest of that block then passes
        // unchanged.
        if (!settings.on && inputGain < 1e-9 && std::fabs(dry - 1.0) < 1e-9) {
            if (std::fabs(echoLeft) + std::fabs(echoRight) < 1e-7) {
                if (++silentSamples > L) {
                    std::fill(lineLeft.begin(), lineLeft.end(), 0.0);
                    std::fill(lineRight.begin(), lineRight.end(), 0.0);
                    writeIndex = 0;
                    running = false;
                    lowpassLeft = lowpassRight = highpassLeft = highpassRight = 0;
                    return;
                }
            } else {
                silentSamples = 0;
            }
        }
    }
}

} // namespace ulvarap
