#pragma once
// The small vector layer of the audio side. Each routine computes element by
// element in the order written, so results do not depend on how the compiler
// vectorises the loops (the build never contracts into FMA). Every node that
// needs a vector primitive takes it from here.
#include <cstring>
#include <vector>

namespace tv8::vec {

// out[i] = a[i] + b[i]
inline void vadd(const float* a, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

// out[i] = a[i] * s
inline void vsmul(const float* a, float s, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s;
}

// out[i] = a[i] * s + b[i] (one rounding after the product, one after the sum)
inline void vsma(const float* a, float s, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s + b[i];
}

// out[i] = a[i] * b[i]
inline void vmul(const float* a, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

// out[i] = 0
inline void vclr(float* out, int n)
{
    if (n > 0)
        std::memset(out, 0, sizeof(float) * static_cast<unsigned>(n));
}

// out[i] = v
inline void vfill(float v, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = v;
}

// out[i] = a[i]; the ranges may not overlap.
inline void vcopy(const float* a, float* out, int n)
{
    if (n > 0 && a != out)
        std::memcpy(out, a, sizeof(float) * static_cast<unsigned>(n));
}

// Two-pole two-zero difference equation in double precision over n frames:
// y[i] = b0 x[i] + b1 x[i-1] + b2 x[i-2] - a1 y[i-1] - a2 y[i-2] for i = 2 .. n+1,
// summed left to right. x and y each hold two history values in front of the
// n frames; coefficients are {b0, b1, b2, a1, a2}.
inline void deq22D(const double* x, const double* coefficients, double* y, int n)
{
    const double b0 = coefficients[0];
    const double b1 = coefficients[1];
    const double b2 = coefficients[2];
    const double a1 = coefficients[3];
    const double a2 = coefficients[4];
    double x2 = x[0];
    double x1 = x[1];
    double y2 = y[0];
    double y1 = y[1];
    for (int i = 2; i < n + 2; ++i) {
        const double x0 = x[i];
        const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y[i] = y0;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
    }
}

// out[i] = a[i] + s
inline void vsadd(const float* a, float s, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s;
}

// out[i] = a[i] - b[i]
inline void vsub(const float* a, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

// out[i] = a[i] held inside [lo, hi]
inline void vclip(const float* a, float lo, float hi, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] < lo ? lo : (a[i] > hi ? hi : a[i]);
}

// The largest magnitude of a[0 .. n-1] (0 for n = 0).
inline float maxmgv(const float* a, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float v = a[i] < 0.0f ? -a[i] : a[i];
        if (v > m)
            m = v;
    }
    return m;
}

// Convolution: out[i] = sum over j = 0 .. p-1 of a[i + j] * f[p - 1 - j], the
// terms added in order of j. With a pointing p - 1 frames before the current
// block, out[i] = sum over q of f[q] * x[i - q].
inline void conv(const float* a, const float* f, float* out, int n, int p)
{
    vclr(out, n);
    for (int j = 0; j < p; ++j) {
        const float w = f[p - 1 - j];
        const float* src = a + j;
        for (int i = 0; i < n; ++i)
            out[i] += src[i] * w;
    }
}

// A complex vector stored as split real and imaginary arrays.
struct SplitComplex {
    float* realp;
    float* imagp;
};

// Splits n interleaved pairs into real and imaginary arrays.
inline void ctoz(const float* interleaved, SplitComplex z, int n)
{
    for (int i = 0; i < n; ++i) {
        z.realp[i] = interleaved[2 * i];
        z.imagp[i] = interleaved[2 * i + 1];
    }
}

// Merges split arrays into n interleaved pairs.
inline void ztoc(SplitComplex z, float* interleaved, int n)
{
    for (int i = 0; i < n; ++i) {
        interleaved[2 * i] = z.realp[i];
        interleaved[2 * i + 1] = z.imagp[i];
    }
}

// out[i] = a[i] * b[i] as complex numbers (not conjugated); out may be a or b.
inline void zvmul(SplitComplex a, SplitComplex b, SplitComplex out, int n)
{
    for (int i = 0; i < n; ++i) {
        const float ar = a.realp[i], ai = a.imagp[i], br = b.realp[i], bi = b.imagp[i];
        out.realp[i] = ar * br - ai * bi;
        out.imagp[i] = ar * bi + ai * br;
    }
}

// Tables for the radix-2 real FFT of 2^log2n points (made on the editing side).
class FftSetup {
public:
    explicit FftSetup(unsigned log2n);
    unsigned log2n() const { return bits; }

    unsigned bits;
    std::vector<float> cosTable; // cos(2 pi k / n), k < n / 2
    std::vector<float> sinTable; // sin(2 pi k / n), k < n / 2
    std::vector<unsigned> reversed; // bit reversal of the n / 2 point complex transform
};

// In-place real FFT of n = 2^log2n points held as n/2 split pairs (see ctoz).
// Forward: the packed spectrum scaled by 2: bin k (1 .. n/2-1) is 2 X[k], and
// bin 0 holds 2 X[0] in realp and 2 X[n/2] in imagp, where X[k] = sum of
// x[j] e^(-2 pi i jk/n). Inverse: from such a packed spectrum Y, the pairs of
// y[j] = sum over all n bins of Y[k] e^(2 pi i jk/n) (the conjugate mirror
// implied), so inverse(forward(x)) = 2n x.
void fft_zrip(const FftSetup& setup, SplitComplex data, unsigned log2n, bool inverse);

} // namespace tv8::vec
