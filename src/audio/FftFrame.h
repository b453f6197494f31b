#pragma once
// The real FFT building block shared by the periodic-wave tables and the
// resamplers of the wave shaper.
#include "audio/VectorOps.h"

#include <cstddef>
#include <memory>

namespace tv8::wa {

// An owned float array aligned to 32 bytes, zeroed when allocated.
class AlignedFloats {
public:
    AlignedFloats() = default;
    explicit AlignedFloats(std::size_t n) { allocate(n); }
    ~AlignedFloats();
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    // Frees the old array and allocates n zeroed floats (n = 0 leaves it empty).
    void allocate(std::size_t n);
    void zero();

    float* data() { return ptr; }
    const float* data() const { return ptr; }
    std::size_t size() const { return count; }

private:
    float* ptr = nullptr;
    std::size_t count = 0;
};

// The spectrum of n real samples (n a power of two) in packed form: bins
// k = 1 .. n/2-1 as realData[k] + i imagData[k]; realData[0] holds the DC term
// and imagData[0] the real Nyquist term.
class FftFrame {
public:
    explicit FftFrame(unsigned n);

    unsigned size() const { return n; }
    unsigned log2Size() const { return log2n; }

    // X[k] = sum of x[j] e^(-2 pi i jk/n) of n samples.
    void doFFT(const float* data);
    // As doFFT of count samples followed by zeros (count <= n).
    void doPaddedFFT(const float* data, unsigned count);
    // Writes the n samples whose spectrum the frame holds. The frame's
    // contents are used up and must be refilled before the next transform.
    void doInverseFFT(float* data);
    // Bin by bin complex product (DC and Nyquist multiplied separately).
    void multiply(const FftFrame& other);

    AlignedFloats realData;
    AlignedFloats imagData;

private:
    unsigned n;
    unsigned log2n;
    std::unique_ptr<vec::FftSetup> setup;
};

} // namespace tv8::wa
