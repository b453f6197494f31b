// The real FFT frame, the direct and FFT convolvers and the 2x resamplers.
#include "audio/FftFrame.h"
#include "audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace tv8::wa;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Uniform samples in [-1, 1); a given seed always gives the same signal, so failures reproduce.
std::vector<float> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

} // namespace

TEST(FftFrame, ForwardTransformIsThePackedDft)
{
    for (unsigned n : {2u, 16u, 512u}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = randomSignal(n, n);
        FftFrame frame(n);
        frame.doFFT(x.data());
        // Only bins 0..n/2 are independent for real input; the others are their conjugates.
        for (unsigned k = 0; k <= n / 2; ++k) {
            std::complex<double> sum = 0.0;
            for (unsigned j = 0; j < n; ++j)
                sum += double(x[j]) * std::polar(1.0, -2.0 * kPi * double(std::size_t(j) * k % n) / n);
            double re, im;
            if (k == 0) {
                re = frame.realData.data()[0]; // DC
                im = 0.0;
            } else if (k == n / 2) {
                re = frame.imagData.data()[0]; // Nyquist, packed into bin 0
                im = 0.0;
            } else {
                re = frame.realData.data()[k];
                im = frame.imagData.data()[k];
            }
            // Tolerance grows with n because each bin sums n terms of magnitude up to 1 in float.
            EXPECT_NEAR(re, sum.real(), 1e-5 * n) << "bin " << k;
            EXPECT_NEAR(im, sum.imag(), 1e-5 * n) << "bin " << k;
        }
    }
}

TEST(FftFrame, InverseOfForwardReturnsTheInput)
{
    for (unsigned n : {4u, 256u, 2048u, 16384u}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = randomSignal(n, 7 + n);
        FftFrame frame(n);
        frame.doFFT(x.data());
        std::vector<float> y(n);
        // The check below requires inverse after forward to be the identity, scaling included.
        frame.doInverseFFT(y.data());
        double worst = 0.0;
        for (unsigned i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(double(y[i]) - x[i]));
        EXPECT_LT(worst, 2e-6);
    }
}

TEST(FftFrame, PaddedTransformAndImpulseProduct)
{
    const unsigned n = 256;
    const std::vector<float> x = randomSignal(100, 3);
    std::vector<float> padded(n, 0.0f);
    std::copy(x.begin(), x.end(), padded.begin());
    FftFrame a(n), b(n);
    // A padded transform of 100 samples must match the transform of those samples followed by 156
    // zeros, bit for bit.
    a.doPaddedFFT(x.data(), 100);
    b.doFFT(padded.data());
    // k < n/2 covers every stored value, since bin 0 holds both DC and Nyquist.
    for (unsigned k = 0; k < n / 2; ++k) {
        EXPECT_EQ(a.realData.data()[k], b.realData.data()[k]);
        EXPECT_EQ(a.imagData.data()[k], b.imagData.data()[k]);
    }
    // Multiplying by the spectrum of a unit impulse leaves a spectrum unchanged.
    std::vector<float> impulse(n, 0.0f);
    impulse[0] = 1.0f;
    FftFrame unit(n);
    unit.doFFT(impulse.data());
    // The impulse's spectrum is all ones, so each product is exact and EXPECT_EQ is used.
    a.multiply(unit);
    for (unsigned k = 0; k < n / 2; ++k) {
        EXPECT_EQ(a.realData.data()[k], b.realData.data()[k]) << k;
        EXPECT_EQ(a.imagData.data()[k], b.imagData.data()[k]) << k;
    }
}

TEST(FftFrame, MultiplyIsCircularConvolution)
{
    // A delayed impulse's spectrum shifts a signal circularly; DC and Nyquist
    // are multiplied as separate real terms.
    const unsigned n = 64;
    const std::vector<float> x = randomSignal(n, 11);
    std::vector<float> delay(n, 0.0f);
    // delay[5] = 1 delays by five frames with wrap-around: x[60] appears at y[1].
    delay[5] = 1.0f;
    FftFrame a(n), d(n);
    a.doFFT(x.data());
    d.doFFT(delay.data());
    a.multiply(d);
    std::vector<float> y(n);
    a.doInverseFFT(y.data());
    for (unsigned i = 0; i < n; ++i)
        EXPECT_NEAR(y[(i + 5) % n], x[i], 1e-6) << i;
}

TEST(Convolvers, ImpulseKernelChangesNothing)
{
    std::vector<float> kernel(128, 0.0f);
    kernel[0] = 1.0f;
    DirectConvolver direct(128, kernel);
    SimpleFftConvolver fft(128, kernel);
    for (int block = 0; block < 3; ++block) {
        const std::vector<float> x = randomSignal(128, 20 + block);
        std::vector<float> a(128), b(128);
        direct.process(x.data(), a.data(), 128);
        fft.process(x.data(), b.data(), 128);
        for (int i = 0; i < 128; ++i) {
            // The direct convolver's output must be exact here, while the FFT path only has to
            // come within 1e-6.
            EXPECT_EQ(a[i], x[i]);
            EXPECT_NEAR(b[i], x[i], 1e-6);
        }
    }
}

TEST(Convolvers, DirectAndFftAgreeWithLinearConvolutionAcrossBlocks)
{
    const std::vector<float> kernel = randomSignal(128, 5);
    const int blocks = 4;
    const std::vector<float> x = randomSignal(128 * blocks, 6);
    // Exact linear convolution in double.
    std::vector<double> expect(x.size(), 0.0);
    // Only terms with q <= i count: the convolvers start from silence, so nothing before the first
    // block contributes.
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t q = 0; q < kernel.size() && q <= i; ++q)
            expect[i] += double(kernel[q]) * x[i - q];

    DirectConvolver direct(128, kernel);
    SimpleFftConvolver fft(128, kernel);
    double worstDirect = 0.0, worstPair = 0.0;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> d(128), f(128);
        // Successive calls must carry the kernel's tail across blocks for the output to match the
        // whole-signal convolution.
        direct.process(x.data() + 128 * b, d.data(), 128);
        fft.process(x.data() + 128 * b, f.data(), 128);
        for (int i = 0; i < 128; ++i) {
            worstDirect = std::max(worstDirect, std::fabs(d[i] - expect[std::size_t(128 * b + i)]));
            worstPair = std::max(worstPair, double(std::fabs(d[i] - f[i])));
        }
    }
    // Sums of 128 products of magnitude up to 1.
    EXPECT_LT(worstDirect, 1e-5);
    EXPECT_LT(worstPair, 1e-5);

    // Within 1e-6 for a kernel of the resamplers' magnitude.
    std::vector<float> small = kernel;
    for (float& v : small)
        v *= 0.05f;
    DirectConvolver d2(128, small);
    SimpleFftConvolver f2(128, small);
    double worst = 0.0;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> d(128), f(128);
        d2.process(x.data() + 128 * b, d.data(), 128);
        f2.process(x.data() + 128 * b, f.data(), 128);
        for (int i = 0; i < 128; ++i)
            worst = std::max(worst, double(std::fabs(d[i] - f[i])));
    }
    EXPECT_LT(worst, 1e-6);

    // reset() forgets the previous block.
    direct.reset();
    fft.reset();
    std::vector<float> zeros(128, 0.0f), d(128), f(128);
    // After reset a silent block must stay silent; any leftover tail would show here.
    direct.process(zeros.data(), d.data(), 128);
    fft.process(zeros.data(), f.data(), 128);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(d[i], 0.0f);
        EXPECT_NEAR(f[i], 0.0f, 1e-7);
    }
}

TEST(Resamplers, UpThenDownReturnsABandLimitedSignalDelayed)
{
    // For blocks of 128 (direct) and 256 (FFT) the up-sampler interleaves the
    // input delayed by 64 frames with the half-sample points between; the
    // down-sampler adds another 64 frames.
    for (unsigned block : {128u, 256u}) {
        SCOPED_TRACE(block);
        UpSampler up(block);
        DownSampler down(2 * block);
        EXPECT_EQ(up.latencyFrames(), 64u);
        const double f = 0.0371; // cycles per frame, well inside the pass band
        const int blocks = 6;
        std::vector<float> upOut(2 * block), downOut(block);
        double worstUp = 0.0, worstRound = 0.0;
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> x(block);
            for (unsigned i = 0; i < block; ++i)
                x[i] = static_cast<float>(std::sin(2.0 * kPi * f * double(b * int(block) + int(i))));
            up.process(x.data(), upOut.data(), block);
            down.process(upOut.data(), downOut.data(), 2 * block);
            // The first two blocks are skipped while the filters' history still holds the zeros
            // they started with.
            if (b < 2)
                continue; // let the filters fill
            for (unsigned m = 0; m < 2 * block; ++m) {
                // Output samples are half an input frame apart; e.g. block 128, b = 2, m = 0
                // compares with input time 256 - 64 = 192.
                const double t = double(b * int(block)) + m / 2.0 - 64.0;
                worstUp = std::max(worstUp, std::fabs(upOut[m] - std::sin(2.0 * kPi * f * t)));
            }
            for (unsigned i = 0; i < block; ++i) {
                // The round trip's delay is 64 + 64 = 128 input frames.
                const double t = double(b * int(block) + int(i)) - 128.0;
                worstRound = std::max(worstRound, std::fabs(downOut[i] - std::sin(2.0 * kPi * f * t)));
            }
        }
        EXPECT_LT(worstUp, 2e-3);
        EXPECT_LT(worstRound, 2e-3);
    }
}

TEST(Resamplers, DownSamplerRemovesTheUpperHalfBand)
{
    // A tone at 0.4 cycles per input frame lies above the output's Nyquist
    // frequency (0.25) and is stopped rather than aliased to 0.1.
    DownSampler down(256);
    std::vector<float> out(128);
    double peak = 0.0;
    for (int b = 0; b < 8; ++b) {
        std::vector<float> x(256);
        for (int i = 0; i < 256; ++i)
            x[std::size_t(i)] = static_cast<float>(std::sin(2.0 * kPi * 0.4 * double(b * 256 + i)));
        down.process(x.data(), out.data(), 256);
        // The first two blocks are left out of the peak while the filter fills.
        if (b >= 2)
            for (float v : out)
                peak = std::max(peak, double(std::fabs(v)));
    }
    EXPECT_LT(peak, 1e-3);
}
