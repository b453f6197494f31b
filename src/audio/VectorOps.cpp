#include "audio/VectorOps.h"

#include "audio/GlibcTrig.h"

#include <cmath>
#include <utility>

namespace tv8::vec {

FftSetup::FftSetup(unsigned log2n) : bits(log2n)
{
    const unsigned n = 1u << log2n;
    const unsigned half = n / 2;
    cosTable.resize(half);
    sinTable.resize(half);
    // Twiddles in double, rounded once, so that every size shares one accuracy.
    const double step = 2.0 * 3.14159265358979323846 / static_cast<double>(n);
    for (unsigned k = 0; k < half; ++k) {
        cosTable[k] = static_cast<float>(tv8::glibc_cos(step * k));
        sinTable[k] = static_cast<float>(tv8::glibc_sin(step * k));
    }
    reversed.resize(half);
    const unsigned m = log2n > 0 ? log2n - 1 : 0;
    for (unsigned i = 0; i < half; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < m; ++b)
            if (i & (1u << b))
                r |= 1u << (m - 1 - b);
        reversed[i] = r;
    }
}

namespace {

// Forward complex DFT of m = n/2 points in place, radix 2, decimation in time.
// The twiddle of size m for index k is the table entry 2k of size n.
void complexForward(const FftSetup& s, float* re, float* im, unsigned m)
{
    for (unsigned i = 0; i < m; ++i) {
        const unsigned r = s.reversed[i];
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    const unsigned n = 2 * m;
    for (unsigned len = 2; len <= m; len <<= 1) {
        const unsigned halfLen = len / 2;
        const unsigned stride = n / len;
        for (unsigned start = 0; start < m; start += len) {
            for (unsigned j = 0; j < halfLen; ++j) {
                const float wr = s.cosTable[j * stride];
                const float wi = -s.sinTable[j * stride];
                const unsigned a = start + j, b = a + halfLen;
                const float tr = re[b] * wr - im[b] * wi;
                const float ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

} // namespace

void fft_zrip(const FftSetup& s, SplitComplex d, unsigned log2n, bool inverse)
{
    const unsigned n = 1u << log2n;
    const unsigned m = n / 2;
    float* re = d.realp;
    float* im = d.imagp;
    if (m == 0)
        return;
    if (!inverse) {
        complexForward(s, re, im, m);
        // Untangle the transform of the even and odd samples into the
        // spectrum of the real signal (times 2).
        const float z0r = re[0], z0i = im[0];
        re[0] = 2.0f * (z0r + z0i);
        im[0] = 2.0f * (z0r - z0i);
        for (unsigned k = 1; k <= m / 2; ++k) {
            const unsigned k2 = m - k;
            const float ar = re[k], ai = im[k], br = re[k2], bi = im[k2];
            // E = Z[k] + conj Z[m-k]; O = (Z[k] - conj Z[m-k]) / i
            const float er = ar + br, ei = ai - bi;
            const float or_ = ai + bi, oi = br - ar;
            const float wr = s.cosTable[k], wi = -s.sinTable[k];
            const float tr = or_ * wr - oi * wi, ti = or_ * wi + oi * wr;
            // Bin m-k uses the conjugate pair: E' = conj E, O' = conj O, W' = -conj W.
            re[k] = er + tr;
            im[k] = ei + ti;
            if (k2 != k) {
                re[k2] = er - tr;
                im[k2] = ti - ei;
            }
        }
        return;
    }
    // Inverse: fold the half spectrum into the transform of pairs, then one
    // complex inverse transform (as a forward one on conjugates).
    const float dc = re[0], ny = im[0];
    re[0] = dc + ny;
    im[0] = dc - ny;
    for (unsigned k = 1; k <= m / 2; ++k) {
        const unsigned k2 = m - k;
        const float ar = re[k], ai = im[k], br = re[k2], bi = im[k2];
        // A = Y[k] + conj Y[m-k]; B = (Y[k] - conj Y[m-k]) e^(2 pi i k/n); C = A + i B
        const float sr = ar + br, si = ai - bi;
        const float dr = ar - br, di = ai + bi;
        const float wr = s.cosTable[k], wi = s.sinTable[k];
        const float br2 = dr * wr - di * wi, bi2 = dr * wi + di * wr;
        re[k] = sr - bi2;
        im[k] = si + br2;
        if (k2 != k) {
            // For m-k: A and B both turn into their conjugates.
            re[k2] = sr + bi2;
            im[k2] = br2 - si;
        }
    }
    for (unsigned i = 0; i < m; ++i)
        im[i] = -im[i];
    complexForward(s, re, im, m);
    for (unsigned i = 0; i < m; ++i)
        im[i] = -im[i];
}

} // namespace tv8::vec
