#include "audio/OscillatorNode.h"

#include "audio/GlibcMath.h"
#include "audio/VectorOps.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tv8::wa {

namespace {

// Keeps a read position in [0, size).
inline double wrap(double x, double size)
{
    return x - std::floor(x / size) * size;
}

inline float clampFrequency(float f, float nyquist)
{
    if (std::isnan(f))
        return nyquist;
    return f < -nyquist ? -nyquist : (f > nyquist ? nyquist : f);
}

// One sample read at a position from the two tables: linear for fast reads,
// three- and five-point Lagrange for slow ones, where the table's images
// would otherwise show.
float doInterpolation(double index, double increment, unsigned mask, float factor, const float* lower,
                      const float* higher)
{
    const double whole = std::trunc(index);
    const double f = index - whole;
    const unsigned k = static_cast<unsigned>(whole);
    // With a factor of zero (every frequency below the lowest range's, as the
    // echo's wow) the lower table adds 0 x lo, a zero, to hi. Where hi is a sum
    // that starts at +0 it is never -0, so it stays as it is and lo need not be
    // read; the two-point hi can be -0 (a -0 in the table), so lo is read there.
    const bool both = factor != 0.0f;
    double hi;
    double lo = 0.0;
    if (increment >= 0.3) {
        const unsigned k1 = (k + 1) & mask;
        const unsigned k0 = k & mask;
        hi = static_cast<double>(higher[k0]) + f * (static_cast<double>(higher[k1]) - higher[k0]);
        lo = static_cast<double>(lower[k0]) + f * (static_cast<double>(lower[k1]) - lower[k0]);
    } else if (increment >= 0.16) {
        const unsigned i[3] = {(k - 1) & mask, k & mask, (k + 1) & mask};
        const double w[3] = {f * (f - 1.0) * 0.5, 1.0 - f * f, f * (f + 1.0) * 0.5};
        hi = 0.0;
        for (int j = 0; j < 3; ++j)
            hi += w[j] * higher[i[j]];
        if (both)
            for (int j = 0; j < 3; ++j)
                lo += w[j] * lower[i[j]];
    } else {
        const unsigned i[5] = {(k - 2) & mask, (k - 1) & mask, k & mask, (k + 1) & mask, (k + 2) & mask};
        const double xm2 = f + 2.0, xm1 = f + 1.0, xp1 = f - 1.0, xp2 = f - 2.0;
        const double w[5] = {xm1 * f * xp1 * xp2 / 24.0, -xm2 * f * xp1 * xp2 / 6.0, xm2 * xm1 * xp1 * xp2 / 4.0,
                             -xm2 * xm1 * f * xp2 / 6.0, xm2 * xm1 * f * xp1 / 24.0};
        hi = 0.0;
        for (int j = 0; j < 5; ++j)
            hi += w[j] * higher[i[j]];
        if (both)
            for (int j = 0; j < 5; ++j)
                lo += w[j] * lower[i[j]];
    }
    const double factorD = factor;
    return static_cast<float>((1.0 - factorD) * hi + factorD * lo);
}

// The same wrap in single precision (exact: the size is a power of two).
inline float wrapFloat(float x, float size)
{
    return x - std::floor(x / size) * size;
}

// Linear interpolation at a single-precision read position, blended between
// the tables; the fast paths read four such positions at a time.
inline float linearSampleFloat(float position, unsigned mask, float factor, const float* lower, const float* higher)
{
    const float whole = std::trunc(position);
    const unsigned k0 = static_cast<unsigned>(whole) & mask;
    const unsigned k1 = (k0 + 1) & mask;
    const float f = position - whole;
    const float hi = higher[k0] + f * (higher[k1] - higher[k0]);
    const float lo = lower[k0] + f * (lower[k1] - lower[k0]);
    return (1.0f - factor) * hi + factor * lo;
}

#if defined(__SSE2__)
// std::trunc and std::floor of four floats with SSE2 alone, to the bit
// (signed zeros, values already whole, NaN).
inline __m128 truncate(__m128 x)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 whole = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), _mm_and_ps(x, signBit));
    // |x| < 2^23 has a fraction to drop; larger values, infinities and NaN stay.
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(signBit, x), _mm_set1_ps(8388608.0f));
    return _mm_or_ps(_mm_and_ps(small, whole), _mm_andnot_ps(small, x));
}

inline __m128 floorOf(__m128 x, __m128 one)
{
    const __m128 t = truncate(x);
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), one));
}
#endif

} // namespace

OscillatorNode::OscillatorNode(Graph& g, PeriodicWave::Shape shape)
    : ScheduledSourceNode(g, 1),
      frequency(g, 440.0f, -static_cast<float>(g.sampleRate()) / 2.0f, static_cast<float>(g.sampleRate()) / 2.0f,
                AudioParam::Rate::ARate),
      detune(g, 0.0f, -153600.0f, 153600.0f, AudioParam::Rate::ARate)
{
    setType(shape);
}

OscillatorNode::~OscillatorNode() = default;

void OscillatorNode::setType(PeriodicWave::Shape shape)
{
    wave = PeriodicWave::get(static_cast<float>(graph.sampleRate()), shape);
    renderWave.store(wave.get(), std::memory_order_release);
}

bool OscillatorNode::propagatesSilence() const
{
    const int state = playbackState.load(std::memory_order_acquire);
    return state == Unscheduled || state == Finished;
}

bool OscillatorNode::calculatePhaseIncrements()
{
    const float nyquist = static_cast<float>(graph.sampleRate()) / 2.0f;
    float finalScale = current->rateScale;
    bool perFrame = false;
    float frequencyValue = 0.0f;
    if (frequency.hasSampleAccurateValues() && frequency.timeline.rate() == AudioParam::Rate::ARate) {
        frequency.calculateSampleAccurateValues(phaseIncrements, kQuantum);
        perFrame = true;
    } else {
        frequencyValue = frequency.finalValue();
        finalScale *= frequencyValue;
    }
    if (detune.hasSampleAccurateValues() && detune.timeline.rate() == AudioParam::Rate::ARate) {
        float* values = perFrame ? detuneValues : phaseIncrements;
        detune.calculateSampleAccurateValues(values, kQuantum);
        vec::vsmul(values, 0.00083333335f, values, kQuantum);
        for (int i = 0; i < kQuantum; ++i)
            values[i] = tv8::glibc_exp2f(values[i]);
        if (perFrame)
            vec::vmul(phaseIncrements, detuneValues, phaseIncrements, kQuantum);
    } else {
        const float detuneScale = tv8::glibc_exp2f(detune.finalValue() / 1200.0f);
        if (!perFrame) {
            kRateFrequency = clampFrequency(frequencyValue * detuneScale, nyquist);
            return false;
        }
        finalScale *= detuneScale;
    }
    for (int i = 0; i < kQuantum; ++i)
        phaseIncrements[i] = clampFrequency(phaseIncrements[i], nyquist);
    vec::vsmul(phaseIncrements, finalScale, phaseIncrements, kQuantum);
    return true;
}

void OscillatorNode::process()
{
    render(true);
}

void OscillatorNode::advance()
{
    render(false);
}

void OscillatorNode::render(bool compute)
{
    Bus& out = output(0)->bus;
    current = renderWave.load(std::memory_order_acquire);
    if (!current) {
        out.makeSilent();
        return;
    }
    const SchedulingInfo info = updateSchedulingInfo(out);
    if (info.nonSilentFrames == 0) {
        out.makeSilent();
        return;
    }
    out.channel(0).clearSilent();
    const bool perFrame = calculatePhaseIncrements();
    const float freq = perFrame ? 0.0f : kRateFrequency;

    float* dest = out.channel(0).data() + info.quantumFrameOffset;
    int n = static_cast<int>(info.nonSilentFrames);
    double index = virtualReadIndex;
    const double rateScale = current->rateScale;
    if (info.startFrameOffset > 0.0) {
        // The exact start lies a hair past this frame: it stays silent.
        *dest++ = 0.0f;
        --n;
        index += rateScale * (1.0 - info.startFrameOffset) * freq;
    } else if (info.startFrameOffset < 0.0) {
        // A fresh start begins at the phase of its exact start time.
        index = rateScale * freq * -info.startFrameOffset;
    }
    // Per-frame frequencies render either way (their read position is the
    // sum of what the render steps return); a constant one moves the read
    // position alone when nothing reads the samples.
    if (perFrame)
        virtualReadIndex = processARate(n, dest, index, phaseIncrements);
    else
        virtualReadIndex = compute ? processKRate(n, dest, index) : advanceKRate(n, index);
    for (int c = 0; c < out.numberOfChannels(); ++c)
        out.channel(c).clearSilent();
}

double OscillatorNode::advanceKRate(int n, double index)
{
    // The read positions processKRate steps through, without reading the tables.
    const float increment = kRateFrequency * current->rateScale;
    const double size = current->size();
    if (increment >= 0.3f)
        return wrap(index + static_cast<double>(increment * static_cast<float>(n)), size);
    for (int i = 0; i < n; ++i)
        index = wrap(index + increment, size);
    return index;
}

double OscillatorNode::processKRate(int n, float* dest, double index)
{
    const float freq = kRateFrequency;
    const float increment = freq * current->rateScale;
    const float* lower;
    const float* higher;
    float factor;
    current->waveData(freq, lower, higher, factor);
    const double size = current->size();
    if (increment >= 0.3f) {
        const int vectorFrames = n - n % 4;
        const double start = processKRateVector(vectorFrames, dest, index, increment, lower, higher, factor);
        processKRateScalar(n - vectorFrames, dest + vectorFrames, wrap(start, size), increment, lower, higher,
                           factor);
        // The next quantum starts from one product rather than the sum of the
        // steps, so partial quanta round as whole ones do.
        return wrap(index + static_cast<double>(increment * static_cast<float>(n)), size);
    }
    const unsigned mask = current->size() - 1;
    const double step = std::fabs(static_cast<double>(increment));
    for (int i = 0; i < n; ++i) {
        dest[i] = doInterpolation(index, step, mask, factor, lower, higher);
        index = wrap(index + increment, size);
    }
    return index;
}

double OscillatorNode::processKRateVector(int n, float* dest, double index, float increment, const float* lower,
                                          const float* higher, float factor)
{
    // Four read positions at a time, kept in single precision.
    const float size = static_cast<float>(current->size());
    const unsigned mask = current->size() - 1;
    float position[4];
    for (int j = 0; j < 4; ++j)
        position[j] = wrapFloat(static_cast<float>(index + j * static_cast<double>(increment)), size);
    const float step = 4.0f * increment;
#if defined(__SSE2__)
    // The same single-precision operations on the four positions side by
    // side: one division per four samples instead of four.
    __m128 pos = _mm_loadu_ps(position);
    const __m128 sizeV = _mm_set1_ps(size);
    // The size is a power of two, so x / size and x * (1 / size) are the same
    // correctly rounded product; the multiplication is the shorter wait.
    const __m128 inverseSizeV = _mm_set1_ps(1.0f / size);
    const __m128 stepV = _mm_set1_ps(step);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 keep = _mm_set1_ps(1.0f - factor);
    const __m128 blend = _mm_set1_ps(factor);
    const __m128i maskV = _mm_set1_epi32(static_cast<int>(mask));
    for (int i = 0; i < n; i += 4) {
        const __m128i k0 = _mm_and_si128(_mm_cvttps_epi32(pos), maskV);
        const __m128i k1 = _mm_and_si128(_mm_add_epi32(k0, _mm_set1_epi32(1)), maskV);
        alignas(16) unsigned a0[4], a1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a0), k0);
        _mm_store_si128(reinterpret_cast<__m128i*>(a1), k1);
        const __m128 h0 = _mm_setr_ps(higher[a0[0]], higher[a0[1]], higher[a0[2]], higher[a0[3]]);
        const __m128 h1 = _mm_setr_ps(higher[a1[0]], higher[a1[1]], higher[a1[2]], higher[a1[3]]);
        const __m128 l0 = _mm_setr_ps(lower[a0[0]], lower[a0[1]], lower[a0[2]], lower[a0[3]]);
        const __m128 l1 = _mm_setr_ps(lower[a1[0]], lower[a1[1]], lower[a1[2]], lower[a1[3]]);
        const __m128 f = _mm_sub_ps(pos, truncate(pos));
        const __m128 hi = _mm_add_ps(h0, _mm_mul_ps(f, _mm_sub_ps(h1, h0)));
        const __m128 lo = _mm_add_ps(l0, _mm_mul_ps(f, _mm_sub_ps(l1, l0)));
        _mm_storeu_ps(dest + i, _mm_add_ps(_mm_mul_ps(keep, hi), _mm_mul_ps(blend, lo)));
        const __m128 x = _mm_add_ps(pos, stepV);
        pos = _mm_sub_ps(x, _mm_mul_ps(floorOf(_mm_mul_ps(x, inverseSizeV), one), sizeV));
    }
#else
    for (int i = 0; i < n; i += 4) {
        for (int j = 0; j < 4; ++j) {
            dest[i + j] = linearSampleFloat(position[j], mask, factor, lower, higher);
            position[j] = wrapFloat(position[j] + step, size);
        }
    }
#endif
    return index + static_cast<double>(increment * static_cast<float>(n));
}

double OscillatorNode::processKRateScalar(int n, float* dest, double index, float increment, const float* lower,
                                          const float* higher, float factor)
{
    const double size = current->size();
    const unsigned mask = current->size() - 1;
    for (int i = 0; i < n; ++i) {
        dest[i] = linearSampleFloat(static_cast<float>(index), mask, factor, lower, higher);
        index = wrap(index + increment, size);
    }
    return index;
}

double OscillatorNode::processARate(int n, float* dest, double index, const float* increments)
{
    const PeriodicWave& w = *current;
    const double size = w.size();
    const unsigned mask = w.size() - 1;
    const float rateScale = w.rateScale;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        float frequencies[4];
        const float* lower[4];
        const float* higher[4];
        float factors[4];
        bool fast = true;
        for (int j = 0; j < 4; ++j) {
            frequencies[j] = increments[i + j] / rateScale;
            fast = fast && std::fabs(increments[i + j]) >= 0.3f;
        }
        w.waveData4(frequencies, lower, higher, factors);
        if (fast) {
            index = processARateKernel(dest + i, index, increments + i, lower, higher, factors);
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            dest[i + j] = doInterpolation(index, std::fabs(static_cast<double>(increments[i + j])), mask, factors[j],
                                          lower[j], higher[j]);
            index = wrap(index + increments[i + j], size);
        }
    }
    for (; i < n; ++i) {
        const float* lower;
        const float* higher;
        float factor;
        w.waveData(increments[i] / rateScale, lower, higher, factor);
        dest[i] = doInterpolation(index, std::fabs(static_cast<double>(increments[i])), mask, factor, lower, higher);
        index = wrap(index + increments[i], size);
    }
    return index;
}

double OscillatorNode::processARateKernel(float* dest, double index, const float* increments,
                                          const float* const* lower, const float* const* higher, const float* factors)
{
    const double size = current->size();
    const unsigned mask = current->size() - 1;
    double position = index;
    for (int j = 0; j < 4; ++j) {
        dest[j] = linearSampleFloat(static_cast<float>(position), mask, factors[j], lower[j], higher[j]);
        position = wrap(position + increments[j], size);
    }
    return position;
}

} // namespace tv8::wa
