/*
 * Builds the 2x oversampling pair from two convolvers. The up-sampler interleaves its input,
 * delayed by half the 128-tap kernel, with half-sample points from a windowed sinc. The
 * down-sampler runs the odd taps of a 256-tap half-band filter through FFT convolution and adds
 * the centre tap. Every class carries the previous block or an overlap tail from call to call, so
 * calls must pass consecutive blocks; reset clears that history.
 */
#include "audio/Resampler.h"

#include "audio/Fdlibm.h"
#include "audio/VectorOps.h"

#include <algorithm>

namespace tv8::wa {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Blackman window over the half-sample-offset sinc of the up-sampler.
std::vector<float> upSamplingKernel()
{
    const unsigned size = UpSampler::kKernelSize;
    std::vector<float> kernel(size);
    for (unsigned i = 0; i < size; ++i) {
        // For size 128 the offsets run from -63.5 to 63.5, so s is never zero and taps 63 and 64
        // straddle the peak: convolved output i lands halfway between inputs i - 64 and i - 63.
        const double s = (static_cast<double>(i) - static_cast<double>(size / 2) + 0.5) * kPi;
        const double sinc = s == 0.0 ? 1.0 : cfdlibm::sin(s) / s;
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(size);
        const double window = 0.42 - 0.5 * cfdlibm::cos(2.0 * kPi * x) + 0.08 * cfdlibm::cos(4.0 * kPi * x);
        kernel[i] = static_cast<float>(sinc * window);
    }
    return kernel;
}

// The odd taps of a 256-tap half-band filter.
std::vector<float> downSamplingKernel()
{
    const unsigned size = DownSampler::kKernelSize;
    const double full = 2.0 * size;
    std::vector<float> kernel(size);
    for (unsigned k = 0; k < size; ++k) {
        const double j = 2.0 * k + 1.0;
        // j is odd and size even, so s is an odd multiple of pi/2 and never zero; the even taps of
        // the full filter, zero except the centre, are left out, and the centre's 0.5 is added in
        // DownSampler::process.
        const double s = (j - static_cast<double>(size)) * kPi / 2.0;
        const double window = 0.42 - 0.5 * cfdlibm::cos(2.0 * kPi * j / full) + 0.08 * cfdlibm::cos(4.0 * kPi * j / full);
        kernel[k] = static_cast<float>(0.5 * cfdlibm::sin(s) / s * window);
    }
    return kernel;
}

} // namespace

DirectConvolver::DirectConvolver(unsigned block, std::vector<float> k) : blockSize(block), kernel(std::move(k))
{
    buffer.allocate(2 * blockSize);
}

void DirectConvolver::process(const float* source, float* destination, unsigned frames)
{
    float* buf = buffer.data();
    const int n = static_cast<int>(std::min(frames, blockSize));
    const int taps = static_cast<int>(kernel.size());
    // The current block follows the previous one, so conv, starting taps - 1 frames earlier, reads
    // its older samples from the last call.
    vec::vcopy(source, buf + blockSize, n);
    vec::conv(buf + blockSize - (taps - 1), kernel.data(), destination, n, taps);
    vec::vcopy(buf + blockSize, buf, static_cast<int>(blockSize));
}

void DirectConvolver::reset()
{
    buffer.zero();
}

SimpleFftConvolver::SimpleFftConvolver(unsigned block, const std::vector<float>& kernel)
    : blockSize(block), kernelSize(static_cast<unsigned>(kernel.size())), kernelFrame(2 * block), workFrame(2 * block)
{
    kernelFrame.doPaddedFFT(kernel.data(), kernelSize);
    inputBuffer.allocate(2 * block);
    outputBuffer.allocate(2 * block);
    lastOverlapBuffer.allocate(block);
}

void SimpleFftConvolver::process(const float* source, float* destination, unsigned)
{
    const int b = static_cast<int>(blockSize);
    vec::vcopy(source, inputBuffer.data(), b);
    workFrame.doFFT(inputBuffer.data());
    workFrame.multiply(kernelFrame);
    workFrame.doInverseFFT(outputBuffer.data());
    // The inverse holds the whole linear convolution of the block, which fits the 2 x block frame
    // while the kernel has at most block + 1 taps; its first half plus the tail kept from the last
    // block is the output, its second half the next tail.
    vec::vadd(outputBuffer.data(), lastOverlapBuffer.data(), destination, b);
    vec::vcopy(outputBuffer.data() + b, lastOverlapBuffer.data(), b);
}

void SimpleFftConvolver::reset()
{
    lastOverlapBuffer.zero();
}

UpSampler::UpSampler(unsigned block) : blockSize(block)
{
    inputBuffer.allocate(2 * block);
    tempBuffer.allocate(block);
    // Blocks of up to 128 frames convolve directly, larger ones by FFT.
    if (block <= kKernelSize)
        direct = std::make_unique<DirectConvolver>(block, upSamplingKernel());
    else
        fft = std::make_unique<SimpleFftConvolver>(block, upSamplingKernel());
}

void UpSampler::process(const float* source, float* destination, unsigned sourceFrames)
{
    const unsigned n = sourceFrames;
    float* in = inputBuffer.data();
    vec::vcopy(source, in + blockSize, static_cast<int>(n));
    // Even outputs: the input delayed by half the kernel.
    const float* delayed = in + blockSize - kKernelSize / 2;
    for (unsigned i = 0; i < n; ++i)
        destination[2 * i] = delayed[i];
    // Odd outputs: the interpolated half-sample points.
    if (direct)
        direct->process(source, tempBuffer.data(), n);
    else
        fft->process(source, tempBuffer.data(), n);
    const float* odd = tempBuffer.data();
    for (unsigned i = 0; i < n; ++i)
        destination[2 * i + 1] = odd[i];
    vec::vcopy(in + blockSize, in, static_cast<int>(blockSize));
}

void UpSampler::reset()
{
    if (direct)
        direct->reset();
    if (fft)
        fft->reset();
    inputBuffer.zero();
}

DownSampler::DownSampler(unsigned block) : blockSize(block), convolver(block / 2, downSamplingKernel())
{
    tempBuffer.allocate(block / 2);
    inputBuffer.allocate(2 * block);
}

void DownSampler::process(const float* source, float* destination, unsigned sourceFrames)
{
    const unsigned n = sourceFrames;
    const unsigned half = n / 2;
    float* in = inputBuffer.data();
    vec::vcopy(source, in + blockSize, static_cast<int>(n));
    // The odd input samples, one frame back, feed the reduced kernel.
    float* odd = tempBuffer.data();
    for (unsigned i = 0; i < half; ++i)
        odd[i] = in[blockSize + 2 * i - 1];
    convolver.process(odd, destination, half);
    // The centre tap: half the input delayed by 128 input frames.
    const float* centre = in + blockSize - 128;
    // centre[2i] is input 2i - 128, the term of tap 128 of the full filter; the sum is formed in
    // double and rounded once.
    for (unsigned i = 0; i < half; ++i)
        destination[i] = static_cast<float>(static_cast<double>(destination[i]) + 0.5 * static_cast<double>(centre[2 * i]));
    vec::vcopy(in + blockSize, in, static_cast<int>(blockSize));
}

void DownSampler::reset()
{
    convolver.reset();
    inputBuffer.zero();
}

} // namespace tv8::wa
