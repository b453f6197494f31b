#pragma once
// Band-limited wave tables of the oscillator's four shapes: one table per
// range of a third of an octave, each range with fewer partials than the one
// before, so that a table never holds partials above Nyquist at the pitch it
// serves. Table sets are shared per (sample rate, shape) through one
// process-wide cache.
#include <memory>
#include <vector>

namespace tv8::wa {

class PeriodicWave {
public:
    enum class Shape : int { Sine = 0, Square = 1, Sawtooth = 2, Triangle = 3 };

    // The shared table set of the pair, built on the first request (under the
    // cache's mutex; call from the editing side). Entries live until the
    // process ends.
    static std::shared_ptr<const PeriodicWave> get(float sampleRate, Shape shape);

    PeriodicWave(float sampleRate, Shape shape);

    // The table size of a sample rate: 2048 up to 24000 Hz, 4096 up to 88200, else 16384.
    static unsigned sizeForRate(float sampleRate);

    unsigned size() const { return tableSize; }
    unsigned partialsForRange(unsigned range) const;
    void createTables(const float* real, const float* imag, unsigned numberOfComponents);

    // The two tables around a frequency and the blend between them: a sample
    // is (1 - factor) x higher + factor x lower; higher holds more partials.
    void waveData(float frequency, const float*& lower, const float*& higher, float& factor) const;
    void waveData4(const float* frequencies, const float** lower, const float** higher, float* factors) const;

    float sampleRate;
    float lowestFundamental;
    float rateScale; // table samples per cycle per hertz
    float centsPerRange = 400.0f;
    unsigned numberOfRanges;
    std::vector<std::vector<float>> tables; // range 0 holds the most partials

private:
    unsigned tableSize;
};

} // namespace tv8::wa
