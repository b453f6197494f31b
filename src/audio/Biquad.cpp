/*
 * Computes and runs one channel of a second-order filter. setParams turns a type, a normalised
 * frequency, Q and gain into a coefficient set already divided by a0, and stores it in one of the
 * per-frame slots. process then filters with either one set per frame in a float recursion or set
 * 0 through double-precision slices. Both paths read and write the same x1, x2, y1, y2 history, so
 * they can alternate between quanta. tailFrame estimates from one set's poles and residues how
 * many frames the impulse response needs to fall below 2^-15, and reset clears only the history.
 */
#include "audio/Biquad.h"

#include "audio/Fdlibm.h"
#include "audio/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tv8::wa {

namespace {

constexpr double kTailEpsilon = 0.000030517578125; // 2^-15

// 10^(db / divisor) in float, through the exact exponential.
double tenToThe(double db, double divisor)
{
    // The product is rounded to float before the exponential, so the result has float precision;
    // with divisor 40 a gain of 40 dB gives about 10, and with divisor 20 a Q of 20 dB gives about
    // 10.
    return static_cast<double>(cfdlibm::expf(static_cast<float>(db / divisor * std::numbers::ln10)));
}

} // namespace

Biquad::Biquad()
{
    std::fill(std::begin(b0), std::end(b0), 0.0);
    std::fill(std::begin(b1), std::end(b1), 0.0);
    std::fill(std::begin(b2), std::end(b2), 0.0);
    std::fill(std::begin(a1), std::end(a1), 0.0);
    std::fill(std::begin(a2), std::end(a2), 0.0);
    // Only set 0 is made an identity and the other sets stay all zero, which is enough while
    // hasSampleAccurateValues is false because process then reads set 0 alone.
    b0[0] = 1.0;
    std::fill(std::begin(inputBuffer), std::end(inputBuffer), 0.0);
    std::fill(std::begin(outputBuffer), std::end(outputBuffer), 0.0);
}

void Biquad::setNormalized(int i, double nb0, double nb1, double nb2, double a0, double na1, double na2)
{
    // Every term is scaled by 1/a0, so the stored set has a0 = 1, the form that process and
    // tailFrame assume.
    const double k = 1.0 / a0;
    b0[i] = nb0 * k;
    b1[i] = nb1 * k;
    b2[i] = nb2 * k;
    a1[i] = na1 * k;
    a2[i] = na2 * k;
}

void Biquad::setParams(BiquadType type, int i, double frequency, double Q, double gainDb)
{
    // std::clamp keeps a NaN, which every test below then treats as degenerate.
    const double h = frequency < 0.0 ? 0.0 : (frequency > 1.0 ? 1.0 : frequency);
    // inside is false at either end and for NaN, which sends bandpass, peaking, notch and allpass
    // to their constant answers.
    const bool inside = h > 0.0 && h < 1.0;
    const double w0 = std::numbers::pi * h;
    const double s = cfdlibm::sin(w0);
    const double c = cfdlibm::cos(w0);
    // A is the 40 dB form of the gain; the degenerate shelf and peaking cases apply A*A, which is
    // the full linear gain of gainDb.
    const double A = tenToThe(gainDb, 40.0);

    // A degenerate set is a plain scalar gain: b0 = v and every other term zero.
    auto constant = [&](double v) { setNormalized(i, v, 0.0, 0.0, 1.0, 0.0, 0.0); };

    switch (type) {
    case BiquadType::Lowpass:
    case BiquadType::Highpass: {
        const bool low = type == BiquadType::Lowpass;
        // At Nyquist a lowpass passes everything and a highpass blocks everything; a zero or NaN
        // frequency gives the reverse, since !(h > 0) is also true for NaN.
        if (h == 1.0) {
            constant(low ? 1.0 : 0.0);
            return;
        }
        if (!(h > 0.0)) {
            constant(low ? 0.0 : 1.0);
            return;
        }
        // Q is in dB here: h = 0.5 and Q = 0 give g = 1, s = 1, c ≈ 0, alpha = 0.5 and k = 2/3, so
        // b0 = b2 = 1/3, b1 = 2/3, a1 ≈ 0, a2 = 1/3, and the DC gain (4/3)/(4/3) is 1.
        const double g = tenToThe(Q, 20.0);
        const double alpha = s / (2.0 * g);
        const double k = 1.0 / (1.0 + alpha);
        if (low) {
            b0[i] = (1.0 - c) / 2.0 * k;
            b1[i] = (1.0 - c) * k;
        } else {
            b0[i] = (1.0 + c) / 2.0 * k;
            b1[i] = -(1.0 + c) * k;
        }
        b2[i] = b0[i];
        a1[i] = -2.0 * c * k;
        a2[i] = (1.0 - alpha) * k;
        return;
    }
    case BiquadType::Bandpass: {
        if (!inside) {
            constant(0.0);
            return;
        }
        // A zero, negative or NaN Q makes bandpass a pass-through; peaking, notch and allpass
        // below use the same test for their own constants.
        if (!(Q > 0.0)) {
            constant(1.0);
            return;
        }
        const double alpha = s / (2.0 * Q);
        const double k = 1.0 / (1.0 + alpha);
        b0[i] = alpha * k;
        b1[i] = 0.0;
        b2[i] = -alpha * k;
        a1[i] = -2.0 * c * k;
        a2[i] = (1.0 - alpha) * k;
        return;
    }
    case BiquadType::Lowshelf:
    case BiquadType::Highshelf: {
        const bool low = type == BiquadType::Lowshelf;
        // At Nyquist a lowshelf covers the whole band and applies A*A, while a highshelf covers
        // none; at zero frequency the two swap.
        if (h == 1.0) {
            constant(low ? A * A : 1.0);
            return;
        }
        if (!(h > 0.0)) {
            constant(low ? 1.0 : A * A);
            return;
        }
        // Shelf slope 1; the zero factor is multiplied out so that an infinite
        // A gives NaN as the general formula does.
        const double alpha = s / 2.0 * std::sqrt((A + 1.0 / A) * 0.0 + 2.0);
        const double s2 = 2.0 * std::sqrt(A) * alpha;
        const double ap = A + 1.0;
        const double am = A - 1.0;
        if (low)
            setNormalized(i, A * (ap - am * c + s2), 2.0 * A * (am - ap * c), A * (ap - am * c - s2),
                          ap + am * c + s2, -2.0 * (am + ap * c), ap + am * c - s2);
        else
            setNormalized(i, A * (ap + am * c + s2), -2.0 * A * (am + ap * c), A * (ap + am * c - s2),
                          ap - am * c + s2, 2.0 * (am - ap * c), ap - am * c - s2);
        return;
    }
    case BiquadType::Peaking: {
        if (!inside) {
            constant(1.0);
            return;
        }
        if (!(Q > 0.0)) {
            constant(A * A);
            return;
        }
        const double alpha = s / (2.0 * Q);
        // The set is divided by a0 = 1 + alpha/A; in this form a1 equals b1, so it is copied.
        const double k = 1.0 / (1.0 + alpha / A);
        b0[i] = (1.0 + alpha * A) * k;
        b1[i] = -2.0 * c * k;
        b2[i] = (1.0 - alpha * A) * k;
        a1[i] = b1[i];
        a2[i] = (1.0 - alpha / A) * k;
        return;
    }
    case BiquadType::Notch: {
        if (!inside) {
            constant(1.0);
            return;
        }
        if (!(Q > 0.0)) {
            constant(0.0);
            return;
        }
        const double alpha = s / (2.0 * Q);
        const double k = 1.0 / (1.0 + alpha);
        b0[i] = k;
        b1[i] = -2.0 * c * k;
        b2[i] = k;
        a1[i] = b1[i];
        a2[i] = (1.0 - alpha) * k;
        return;
    }
    case BiquadType::Allpass: {
        if (!inside) {
            constant(1.0);
            return;
        }
        if (!(Q > 0.0)) {
            constant(-1.0);
            return;
        }
        // Allpass keeps the mirrored form, with a1 equal to b1 and a2 equal to b0.
        const double alpha = s / (2.0 * Q);
        const double F = 1.0 + alpha;
        b0[i] = (1.0 - alpha) / F;
        b1[i] = -2.0 * c / F;
        b2[i] = (1.0 / F) * F;
        a1[i] = b1[i];
        a2[i] = b0[i];
        return;
    }
    }
    constant(1.0); // an unknown type passes the signal
}

void Biquad::process(const float* source, float* destination, int frames)
{
    // Set k serves frame k, so at most kQuantum frames are filtered; reading source[k] before
    // writing destination[k] keeps in-place use working.
    if (hasSampleAccurateValues) {
        // The recursion runs through the float outputs.
        const int n = std::min(frames, kQuantum);
        for (int k = 0; k < n; ++k) {
            const double x = source[k];
            const float y = static_cast<float>(b0[k] * x + b1[k] * x1 + b2[k] * x2 - a1[k] * y1 - a2[k] * y2);
            destination[k] = y;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        return;
    }

    // Constant coefficients: double-precision slices. The history is taken
    // from x1, x2, y1, y2 so that a quantum after per-frame coefficients
    // continues where that one ended.
    const double coefficients[5] = {b0[0], b1[0], b2[0], a1[0], a2[0]};
    // Slots 0 and 1 of both buffers hold the two history samples, and each slice's new samples
    // follow from slot 2.
    inputBuffer[0] = x2;
    inputBuffer[1] = x1;
    outputBuffer[0] = y2;
    outputBuffer[1] = y1;
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, kSliceFrames);
        for (int k = 0; k < n; ++k)
            inputBuffer[k + 2] = source[done + k];
        vec::deq22D(inputBuffer, coefficients, outputBuffer, n);
        for (int k = 0; k < n; ++k)
            destination[done + k] = static_cast<float>(outputBuffer[k + 2]);
        // The last two entries of an n-frame slice sit at n and n + 1 (slots 1024 and 1025 for a
        // full slice) and become the next slice's history. Copying the source into inputBuffer
        // before destination is written keeps in-place use working.
        inputBuffer[0] = inputBuffer[n];
        inputBuffer[1] = inputBuffer[n + 1];
        outputBuffer[0] = outputBuffer[n];
        outputBuffer[1] = outputBuffer[n + 1];
        done += n;
    }
    x2 = inputBuffer[0];
    x1 = inputBuffer[1];
    // The last two outputs as the float samples they became.
    y2 = static_cast<float>(outputBuffer[0]);
    y1 = static_cast<float>(outputBuffer[1]);
}

void Biquad::reset()
{
    // The buffer heads are cleared too, although the constant path reloads them from x1, x2, y1,
    // y2 before each use.
    x1 = x2 = y1 = y2 = 0.0;
    inputBuffer[0] = inputBuffer[1] = 0.0;
    outputBuffer[0] = outputBuffer[1] = 0.0;
}

double Biquad::tailFrame(int i, double maxFrame) const
{
    const double cb0 = b0[i];
    const double cb1 = b1[i];
    const double cb2 = b2[i];
    const double ca1 = a1[i];
    const double ca2 = a2[i];
    const double logEps = cfdlibm::log(kTailEpsilon);
    // The poles are the roots of z^2 + a1 z + a2, and the sign of this discriminant picks two real
    // poles, a complex pair or a double pole.
    const double d = ca1 * ca1 - 4.0 * ca2;

    if (d > 0.0) {
        // Two real poles; the larger one decides the decay.
        const double sq = std::sqrt(d);
        const double r1 = (sq - ca1) / 2.0;
        const double r2 = (-ca1 - sq) / 2.0;
        const double rMax = std::fabs(r2) <= std::fabs(r1) ? r1 : r2;
        // The product of the two roots is a2, so the smaller pole comes from one division.
        const double rOther = ca2 / rMax;
        auto residue = [&](double p) { return (cb0 * p * p + cb1 * p + cb2) / (rOther - rMax); };
        const double w = std::fabs(residue(rMax)) + std::fabs(residue(rOther));
        // n solves w * |rMax|^(n - 1) = 2^-15: rMax = 0.5 and w = 1 give n = 1 + 15 = 16.
        const double n = 1.0 + cfdlibm::log(kTailEpsilon / w) / cfdlibm::log(std::fabs(rMax));
        return n < 0.0 ? 0.0 : n;
    }

    if (d < 0.0) {
        // A complex pair re +- i im.
        const double re = -ca1 / 2.0;
        const double im = std::sqrt(-d) / 2.0;
        const double mag = std::hypot(re, im);
        // mag equals sqrt(a2); a pair on the unit circle never decays, so the caller's limit is
        // returned.
        if (mag == 1.0)
            return maxFrame;
        // Residue magnitude |b0 r^2 + b1 r + b2| / |r - conj r| at r and at its conjugate.
        auto residue = [&](double sign) {
            const double ri = sign * im;
            const double sqRe = re * re - ri * ri;
            const double sqIm = 2.0 * re * ri;
            const double numRe = cb0 * sqRe + cb1 * re + cb2;
            const double numIm = cb0 * sqIm + cb1 * ri;
            return std::hypot(numRe, numIm) / std::fabs(2.0 * ri);
        };
        const double w1 = residue(1.0);
        const double w2 = residue(-1.0);
        // Zero residues mean the numerator cancels the pair and nothing rings.
        if (w1 == 0.0 && w2 == 0.0)
            return 0.0;
        return 1.0 + cfdlibm::log(kTailEpsilon / (w1 + w2)) / cfdlibm::log(mag);
    }

    // A double pole r: the response is ((n + 1) R r^2 + u) r^(n - 2).
    const double r = -ca1 / 2.0;
    // With r = 0 the denominator is 1, so the response is only b0, b1, b2 and is over after two
    // frames.
    if (r == 0.0)
        return 2.0;
    // A double pole on or outside the unit circle never decays below the threshold.
    if (std::fabs(r) >= 1.0)
        return std::numeric_limits<double>::infinity();
    const double R = (cb0 * r * r + cb1 * r + cb2) / (r * r);
    const double u = 2.0 * cb2 + cb1 * r;
    if (R == 0.0 && u == 0.0)
        return 0.0;
    const double logR = cfdlibm::log(std::fabs(r));
    auto f = [&](double n) {
        return cfdlibm::log(std::fabs((n + 1.0) * R * r * r + u)) + (n - 2.0) * logR - logEps;
    };
    auto sameSign = [](double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); };

    // logR is ln|r|, and (n + 1)|r|^n peaks at n = -(1 + ln|r|)/ln|r|. The search starts at that
    // peak, kept between 1 and maxFrame - 1, where the response is falling; for r = 0.5 the peak
    // is at about 0.44, so lo = 1.
    double q = -(logR + 1.0) / logR;
    double lo = q < 1.0 ? 1.0 : std::max(1.0, std::min(q, maxFrame - 1.0));
    double hi = maxFrame;
    double fLo = f(lo);
    double fHi = f(hi);
    double n = hi;
    bool loMovedBefore = false;
    // Regula falsi, halving the kept end's value when the other end moves twice.
    for (int step = 0; step < 10; ++step) {
        // Each step takes the secant root of the bracket. The search stops when hi is within about
        // three times lo (lo = 10 and hi = 29 give 19 < 19.5), when f(n) is zero or NaN and so
        // matches neither end, or after ten steps.
        n = (fLo * hi - lo * fHi) / (fLo - fHi);
        if (std::fabs(hi - lo) < 0.5 * std::fabs(hi + lo))
            return n;
        const double fn = f(n);
        if (sameSign(fn, fHi)) {
            hi = n;
            fHi = fn;
            loMovedBefore = false;
        } else if (sameSign(fn, fLo)) {
            lo = n;
            fLo = fn;
            // Halving fHi after two lo moves in a row pulls the next secant root toward hi, so a
            // bracket whose far end never moves still shrinks.
            if (loMovedBefore)
                fHi *= 0.5;
            loMovedBefore = true;
        } else {
            return n;
        }
    }
    return n;
}

} // namespace tv8::wa
