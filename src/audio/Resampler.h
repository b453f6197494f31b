#pragma once
// Convolvers and the 2x up- and down-samplers of the wave shaper's
// oversampling.
#include "audio/FftFrame.h"

#include <memory>
#include <vector>

namespace tv8::wa {

// Time-domain convolution of blocks with a kernel of at most block size taps.
class DirectConvolver {
public:
    DirectConvolver(unsigned blockSize, std::vector<float> kernel);

    // destination[i] = sum over q of kernel[q] x source[i - q], reaching back
    // into the previous block for negative indices.
    void process(const float* source, float* destination, unsigned frames);
    void reset();

private:
    unsigned blockSize;
    AlignedFloats buffer; // previous block, then the current one
    std::vector<float> kernel;
};

// Overlap-add convolution by FFT, one block per call. The kernel may be at
// most block size + 1 taps long.
class SimpleFftConvolver {
public:
    SimpleFftConvolver(unsigned blockSize, const std::vector<float>& kernel);

    // Always consumes and produces one block; frames is not consulted.
    void process(const float* source, float* destination, unsigned frames);
    void reset();

private:
    unsigned blockSize;
    unsigned kernelSize;
    FftFrame kernelFrame;
    FftFrame workFrame;
    AlignedFloats inputBuffer;
    AlignedFloats outputBuffer;
    AlignedFloats lastOverlapBuffer;
};

// Doubles the rate: even outputs are the input delayed by half the kernel,
// odd outputs the half-sample interpolation by a windowed sinc.
class UpSampler {
public:
    explicit UpSampler(unsigned blockSize);

    // Writes 2 x sourceFrames samples.
    void process(const float* source, float* destination, unsigned sourceFrames);
    unsigned latencyFrames() const { return kKernelSize / 2; }
    void reset();

    static constexpr unsigned kKernelSize = 128;

private:
    unsigned blockSize;
    AlignedFloats inputBuffer; // previous block, then the current one
    AlignedFloats tempBuffer;
    std::unique_ptr<DirectConvolver> direct;
    std::unique_ptr<SimpleFftConvolver> fft;
};

// Halves the rate through a half-band filter, of which only the odd taps and
// the centre tap are non-zero.
class DownSampler {
public:
    explicit DownSampler(unsigned blockSize);

    // Writes sourceFrames / 2 samples.
    void process(const float* source, float* destination, unsigned sourceFrames);
    void reset();

    static constexpr unsigned kKernelSize = 128;

private:
    unsigned blockSize;
    SimpleFftConvolver convolver;
    AlignedFloats tempBuffer;
    AlignedFloats inputBuffer; // previous block, then the current one
};

} // namespace tv8::wa
