/*
 * Builds band-limited wave tables for one shape at one sample rate. The constructor computes the
 * shape's sine-series coefficients, and createTables runs one inverse FFT per pitch range, each
 * range keeping fewer partials, all scaled by range 0's peak. waveData maps a frequency to two
 * adjacent tables and a blend factor. get shares one instance per (rate, shape) through a static,
 * mutex-guarded cache.
 */
#include "audio/PeriodicWave.h"

#include "audio/FftFrame.h"
#include "audio/GlibcMath.h"
#include "audio/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace tv8::wa {

unsigned PeriodicWave::sizeForRate(float rate)
{
    if (rate <= 24000.0f)
        return 2048;
    if (rate <= 88200.0f)
        return 4096;
    return 16384;
}

PeriodicWave::PeriodicWave(float rate, Shape shape) : sampleRate(rate), tableSize(sizeForRate(rate))
{
    const unsigned half = tableSize / 2;
    // Equals sampleRate / tableSize; at 44100 Hz with 4096 entries that is about 10.77 Hz.
    lowestFundamental = 0.5f * sampleRate / static_cast<float>(half);
    // Frequency times this gives table entries per output frame: 440 Hz at 44100 Hz steps about
    // 40.87 entries.
    rateScale = static_cast<float>(tableSize) / sampleRate;
    // Rounds 3 x log2(size): 33 ranges for 2048, 36 for 4096, 42 for 16384.
    numberOfRanges = static_cast<unsigned>(tv8::glibc_log2f(static_cast<float>(tableSize)) * 3.0f + 0.5f);

    // Fourier sine coefficients of the shape; the cosine terms are all zero.
    std::vector<float> real(half, 0.0f);
    std::vector<float> imag(half, 0.0f);
    const float pi = 3.1415927f;
    // n starts at 1, so the DC coefficient stays zero.
    for (unsigned n = 1; n < half; ++n) {
        const float np = static_cast<float>(n) * pi;
        float b = 0.0f;
        switch (shape) {
        case Shape::Sine:
            b = n == 1 ? 1.0f : 0.0f;
            break;
        case Shape::Square:
            b = (n & 1) ? 4.0f / np : 0.0f;
            break;
        case Shape::Sawtooth:
            b = (n & 1) ? 2.0f / np : -2.0f / np;
            break;
        case Shape::Triangle:
            if (n & 1)
                b = ((n & 3) == 1 ? 8.0f : -8.0f) / (np * np);
            break;
        }
        imag[n] = b;
    }
    createTables(real.data(), imag.data(), half);
}

unsigned PeriodicWave::partialsForRange(unsigned range) const
{
    const float cents = static_cast<float>(range) * centsPerRange;
    // Range r keeps half x 2^(-r/3) partials; with 4096 entries, range 0 keeps 2048 and range 3
    // keeps 1024.
    const float scale = static_cast<float>(tv8::glibc_exp2(static_cast<double>(-cents / 1200.0f)));
    return static_cast<unsigned>(scale * static_cast<float>(tableSize / 2));
}

void PeriodicWave::createTables(const float* real, const float* imag, unsigned numberOfComponents)
{
    const unsigned n = tableSize;
    const unsigned half = n / 2;
    FftFrame frame(n);
    AlignedFloats scratch(n);
    float normalise = 0.5f;
    tables.clear();
    for (unsigned r = 0; r < numberOfRanges; ++r) {
        float* re = frame.realData.data();
        float* im = frame.imagData.data();
        const unsigned components = std::min(half, numberOfComponents);
        // Scaling by the size cancels the inverse transform's 1/size; the
        // negative imaginary part gives the sine phase.
        vec::vsmul(real, static_cast<float>(n), re, static_cast<int>(components));
        vec::vsmul(imag, -static_cast<float>(n), im, static_cast<int>(components));
        // The +1 keeps the bin at the cutoff itself; every bin from keep up to half is zeroed.
        const unsigned keep = std::min(numberOfComponents, partialsForRange(r) + 1);
        for (unsigned k = keep; k < half; ++k) {
            re[k] = 0.0f;
            im[k] = 0.0f;
        }
        re[0] = 0.0f;
        im[0] = 0.0f;
        tables.emplace_back(n);
        frame.doInverseFFT(scratch.data());
        // Only range 0's peak sets the scale, so every range shares one gain; an all-zero table
        // leaves it at 0.5.
        if (r == 0) {
            const float peak = vec::maxmgv(scratch.data(), static_cast<int>(n));
            if (peak != 0.0f)
                normalise = 1.0f / peak;
        }
        vec::vsmul(scratch.data(), normalise, tables.back().data(), static_cast<int>(n));
    }
}

void PeriodicWave::waveData(float frequency, const float*& lower, const float*& higher, float& factor) const
{
    // A zero frequency uses ratio 0.5, giving range -2, which is clamped to 0. At 440 Hz and 44100
    // Hz: log2(40.87) x 3 + 1 ≈ 17.06, so tables 17 and 18 are used with a factor of about 0.06.
    const float ratio = frequency != 0.0f ? std::fabs(frequency) / lowestFundamental : 0.5f;
    float pitchRange = tv8::glibc_log2f(ratio) * 1200.0f / centsPerRange + 1.0f;
    const float top = static_cast<float>(numberOfRanges - 1);
    // A NaN range reads the fullest table rather than an undefined index.
    if (!(pitchRange >= 0.0f))
        pitchRange = 0.0f;
    if (pitchRange > top)
        pitchRange = top;
    const unsigned i = static_cast<unsigned>(pitchRange);
    higher = tables[i].data();
    // The last range has no neighbour and blends with itself.
    lower = i + 1 < numberOfRanges ? tables[i + 1].data() : tables[i].data();
    factor = pitchRange - static_cast<float>(i);
}

void PeriodicWave::waveData4(const float* frequencies, const float** lower, const float** higher, float* factors) const
{
    for (int j = 0; j < 4; ++j)
        waveData(frequencies[j], lower[j], higher[j], factors[j]);
}

std::shared_ptr<const PeriodicWave> PeriodicWave::get(float rate, Shape shape)
{
    static std::mutex cacheMutex;
    static std::map<std::pair<float, int>, std::shared_ptr<const PeriodicWave>> cache;
    std::lock_guard<std::mutex> lock(cacheMutex);
    // operator[] inserts an empty entry on first use, so the table set is built under the lock and
    // concurrent callers get the same instance; entries are never erased.
    auto& entry = cache[{rate, static_cast<int>(shape)}];
    if (!entry)
        entry = std::make_shared<const PeriodicWave>(rate, shape);
    return entry;
}

} // namespace tv8::wa
