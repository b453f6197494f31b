#pragma once
// Helpers shared by the ulvara tests: render a voice or an engine offline and
// find the frequency of the strongest partial near an expected pitch.
#include <cmath>
#include <complex>
#include <vector>

namespace ulvaratest {

// Magnitude of the Hann-windowed DFT of x at frequency f.
inline double dftMagnitude(const std::vector<float>& x, double f, double rate)
{
    const std::size_t n = x.size();
    const double w = -2.0 * M_PI * f / rate;
    const std::complex<double> step(std::cos(w), std::sin(w));
    std::complex<double> z(1.0, 0.0), acc(0.0, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
        acc += z * (hann * x[i]);
        z *= step;
    }
    return std::abs(acc);
}

// Frequency of the strongest partial within +-spanCents of expected, refined by a
// parabola through the three best grid points (0.5 cent grid).
inline double peakFrequency(const std::vector<float>& x, double rate, double expected, double spanCents = 60)
{
    const int steps = static_cast<int>(2 * spanCents / 0.5) + 1;
    std::vector<double> mags(static_cast<std::size_t>(steps));
    int best = 0;
    for (int i = 0; i < steps; ++i) {
        const double cents = -spanCents + 0.5 * i;
        mags[static_cast<std::size_t>(i)] = dftMagnitude(x, expected * std::exp2(cents / 1200.0), rate);
        if (mags[static_cast<std::size_t>(i)] > mags[static_cast<std::size_t>(best)])
            best = i;
    }
    double offset = 0;
    if (best > 0 && best < steps - 1) {
        const double a = std::log(mags[static_cast<std::size_t>(best - 1)]);
        const double b = std::log(mags[static_cast<std::size_t>(best)]);
        const double c = std::log(mags[static_cast<std::size_t>(best + 1)]);
        const double d = a - 2 * b + c;
        if (d < 0)
            offset = 0.5 * (a - c) / d;
    }
    const double cents = -spanCents + 0.5 * (best + offset);
    return expected * std::exp2(cents / 1200.0);
}

inline double centsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

} // namespace ulvaratest
