/*
 * Implements a 32-byte-aligned float array and a real FFT frame that holds a spectrum split into
 * real and imaginary arrays. A forward transform fills the frame, `multiply` combines it in place
 * with another frame of the same size, and `doInverseFFT` turns it back into samples.
 */
#include "audio/FftFrame.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace tv8::wa {

AlignedFloats::~AlignedFloats()
{
    std::free(ptr);
}

void AlignedFloats::allocate(std::size_t n)
{
    std::free(ptr);
    ptr = nullptr;
    count = 0;
    if (n == 0)
        return;
    // `aligned_alloc` needs a size that is a multiple of the alignment, so the byte count is
    // rounded up; for example, n = 5 gives 20 bytes, rounded to 32.
    const std::size_t bytes = (n * sizeof(float) + 31) / 32 * 32;
    void* p = std::aligned_alloc(32, bytes);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, bytes);
    ptr = static_cast<float*>(p);
    count = n;
}

void AlignedFloats::zero()
{
    if (ptr)
        std::memset(ptr, 0, count * sizeof(float));
}

namespace {

unsigned log2Of(unsigned n)
{
    unsigned bits = 0;
    // Rounds up to the next power of two, so 1024 and 1000 both give 10, while 1 and 0 give 0.
    while ((1u << bits) < n)
        ++bits;
    return bits;
}

} // namespace

FftFrame::FftFrame(unsigned size) : n(size), log2n(log2Of(size))
{
    realData.allocate(n);
    imagData.allocate(n);
    setup = std::make_unique<vec::FftSetup>(log2n);
}

void FftFrame::doFFT(const float* data)
{
    const int half = static_cast<int>(n / 2);
    vec::SplitComplex z{realData.data(), imagData.data()};
    vec::ctoz(data, z, half);
    vec::fft_zrip(*setup, z, log2n, false);
    vec::vsmul(z.realp, 0.5f, z.realp, half);
    vec::vsmul(z.imagp, 0.5f, z.imagp, half);
}

void FftFrame::doPaddedFFT(const float* data, unsigned count)
{
    std::vector<float> padded(n, 0.0f);
    // Copies at most n samples, so a count above n is clamped.
    std::memcpy(padded.data(), data, sizeof(float) * (count < n ? count : n));
    doFFT(padded.data());
}

void FftFrame::doInverseFFT(float* data)
{
    const int half = static_cast<int>(n / 2);
    vec::SplitComplex z{realData.data(), imagData.data()};
    vec::fft_zrip(*setup, z, log2n, true);
    vec::ztoc(z, data, half);
    vec::vsmul(data, 1.0f / static_cast<float>(n), data, static_cast<int>(n));
}

void FftFrame::multiply(const FftFrame& other)
{
    float* re = realData.data();
    float* im = imagData.data();
    const float* ore = other.realData.data();
    const float* oim = other.imagData.data();
    // The packed DC and Nyquist values are real and are saved beforehand. A complex product would
    // mix them: (2 + 3i)(4 + 5i) gives -7 and 22 instead of 8 and 15.
    const float dc = re[0] * ore[0];
    const float nyquist = im[0] * oim[0];
    vec::SplitComplex a{re, im};
    vec::SplitComplex b{const_cast<float*>(ore), const_cast<float*>(oim)};
    vec::zvmul(a, b, a, static_cast<int>(n / 2));
    re[0] = dc;
    im[0] = nyquist;
}

} // namespace tv8::wa
