#pragma once

// Measuring one sound at the engine output: a fresh engine after applyParams,
// one note at velocity 100 held, then released, rendered at 48 kHz. Shared by
// the factory sound test and the tool that renders the sounds to WAV files.

#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace tv8test {

inline constexpr double kMeasureRate = 48000.0;

struct Register {
    int note;
    double hold;    // seconds held
    double release; // seconds allowed to fade below -60 dBFS
};

// Bass 36, Keys and Lead 60, Pad 48; pads hold longer to get past their attack.
inline Register registerOf(const std::string& folder)
{
    if (folder == "Bass")
        return {36, 1.0, 2.0};
    if (folder == "Pad")
        return {48, 3.0, 8.0};
    return {60, 1.0, 2.0};
}

struct Rendered {
    std::vector<float> left, right; // hold, then release
    int heldFrames = 0;
};

inline Rendered renderNote(const tv8::synths::SoundPreset& sound, const Register& reg,
                           double extraRelease = 0.25)
{
    Rendered out;
    auto engine = tv8::synths::makeEngine(sound.engine);
    if (!engine)
        return out;
    engine->prepare(kMeasureRate, 128);
    tv8::synths::applyParams(*engine, sound);
    const int held = static_cast<int>(reg.hold * kMeasureRate / 128.0) * 128;
    const int total = held + static_cast<int>((reg.release + extraRelease) * kMeasureRate / 128.0) * 128;
    out.left.resize(total);
    out.right.resize(total);
    out.heldFrames = held;
    engine->noteOn(reg.note, 100);
    // After a second below -66 dBFS a note has ended (no echo in the engines
    // waits that long), so the rest stays silent and is not rendered.
    int quiet = 0;
    for (int at = 0; at < total && quiet < static_cast<int>(kMeasureRate); at += 128) {
        if (at == held)
            engine->noteOff(reg.note);
        engine->render(out.left.data() + at, out.right.data() + at, 128);
        float top = 0.0f;
        for (int i = at; i < at + 128; ++i)
            top = std::max({top, std::fabs(out.left[i]), std::fabs(out.right[i])});
        quiet = at >= held && top < 0.0005f ? quiet + 128 : 0;
    }
    return out;
}

inline void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Magnitudes of a Hann-windowed mono stretch, zero-padded to size.
inline std::vector<double> spectrum(const Rendered& r, int from, int count, std::size_t size)
{
    std::vector<std::complex<double>> a(size);
    for (int i = 0; i < count && i < static_cast<int>(size); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (count - 1));
        a[i] = w * 0.5 * (double(r.left[from + i]) + double(r.right[from + i]));
    }
    fft(a);
    std::vector<double> mag(size / 2);
    for (std::size_t i = 0; i < mag.size(); ++i)
        mag[i] = std::abs(a[i]);
    return mag;
}

struct Measures {
    double heldRmsDb = -200.0;
    double peak = 0.0;
    double attack = 0.0;       // seconds to 90 % of the held part's loudest 5 ms
    double centroid = 0.0;     // Hz, mean over the held part after the attack
    double pitchCents = 0.0;   // fundamental against the note's pitch class, -600..600
    int octaves = 0;           // the fundamental's octave against the note's
    double tail = 0.0;         // seconds after the release until it stays below -60 dBFS
};

inline double toDb(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-10));
}

inline Measures measure(const Rendered& r, const Register& reg)
{
    Measures m;
    const int held = r.heldFrames;
    double sum = 0.0;
    for (int i = 0; i < held; ++i)
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    m.heldRmsDb = toDb(std::sqrt(sum / (2.0 * std::max(held, 1))));
    for (std::size_t i = 0; i < r.left.size(); ++i)
        m.peak = std::max({m.peak, double(std::fabs(r.left[i])), double(std::fabs(r.right[i]))});

    const int block = 240; // 5 ms
    std::vector<double> env;
    for (int at = 0; at + block <= held; at += block) {
        double s = 0.0;
        for (int i = at; i < at + block; ++i)
            s += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        env.push_back(std::sqrt(s / (2.0 * block)));
    }
    const double top = env.empty() ? 0.0 : *std::max_element(env.begin(), env.end());
    std::size_t reach = 0;
    while (reach < env.size() && env[reach] < 0.9 * top)
        ++reach;
    m.attack = (reach + 1) * block / kMeasureRate;

    // Centroid: 4096-frame windows from the attack on, averaged by energy.
    const int start = std::min(static_cast<int>(reach * block) + 960, std::max(held - 4096, 0));
    double num = 0.0, den = 0.0;
    for (int at = start; at + 4096 <= held; at += 4096) {
        const auto mag = spectrum(r, at, 4096, 4096);
        for (std::size_t k = 1; k < mag.size(); ++k) {
            const double p = mag[k] * mag[k];
            num += p * k * kMeasureRate / 4096.0;
            den += p;
        }
    }
    m.centroid = den > 0.0 ? num / den : 0.0;

    // Pitch: the strongest harmonic series from two octaves below to an octave
    // above the note, on 2-cent steps, from a long zero-padded window.
    const std::size_t size = 65536;
    const int count = std::min(32768, held - start);
    if (count > 2048) {
        // The end of the held part: filter envelopes have settled by then.
        const auto mag = spectrum(r, held - count, count, size);
        const double binHz = kMeasureRate / static_cast<double>(size);
        auto at = [&](double hz) {
            const double b = hz / binHz;
            const auto i = static_cast<std::size_t>(b);
            if (i + 1 >= mag.size())
                return 0.0;
            const double t = b - static_cast<double>(i);
            return mag[i] * (1.0 - t) + mag[i + 1] * t;
        };
        const double noteHz = 440.0 * std::pow(2.0, (reg.note - 69) / 12.0);
        double best = -1.0, bestHz = noteHz;
        for (double c = -2400.0; c <= 1200.0; c += 2.0) {
            const double f = noteHz * std::pow(2.0, c / 1200.0);
            double s = 0.0;
            for (int h = 1; h <= 10; ++h)
                s += at(f * h) / std::sqrt(static_cast<double>(h));
            if (s > best) {
                best = s;
                bestHz = f;
            }
        }
        // Refine on the partials themselves: each harmonic's peak placed by a
        // parabola through the log magnitudes; the median of the strong ones,
        // so that a filter's resonance beside one partial cannot pull it.
        std::vector<std::pair<double, double>> partials; // (f0 estimate, level)
        double strongest = 0.0;
        for (int h = 1; h <= 10; ++h) {
            const double want = bestHz * h / binHz;
            const auto lo = static_cast<std::size_t>(want * 0.985);
            const auto hi = static_cast<std::size_t>(want * 1.015) + 1;
            if (lo < 2 || hi + 1 >= mag.size())
                continue;
            std::size_t k = lo;
            for (std::size_t j = lo; j <= hi; ++j)
                if (mag[j] > mag[k])
                    k = j;
            if (k == lo || k == hi)
                continue;
            const double a = std::log(mag[k - 1] + 1e-30), b = std::log(mag[k] + 1e-30),
                         c = std::log(mag[k + 1] + 1e-30);
            const double d = a - 2.0 * b + c;
            const double offset = d < 0.0 ? 0.5 * (a - c) / d : 0.0;
            partials.push_back({(static_cast<double>(k) + offset) * binHz / h, mag[k]});
            strongest = std::max(strongest, mag[k]);
        }
        std::vector<double> estimates;
        for (const auto& [f0, level] : partials)
            if (level >= 0.03 * strongest)
                estimates.push_back(f0);
        if (!estimates.empty()) {
            std::sort(estimates.begin(), estimates.end());
            bestHz = estimates[estimates.size() / 2];
        }
        double cents = 1200.0 * std::log2(bestHz / noteHz);
        m.octaves = static_cast<int>(std::floor((cents + 600.0) / 1200.0));
        cents = std::fmod(cents + 600.0 + 12000.0, 1200.0) - 600.0;
        m.pitchCents = cents;
    }

    // Tail: 10 ms blocks after the release; the last one at or above -60 dBFS.
    const int tb = 480;
    double last = 0.0;
    for (int at = held; at + tb <= static_cast<int>(r.left.size()); at += tb) {
        double s = 0.0;
        for (int i = at; i < at + tb; ++i)
            s += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        if (std::sqrt(s / (2.0 * tb)) >= 0.001)
            last = (at + tb - held) / kMeasureRate;
    }
    m.tail = last;
    return m;
}

} // namespace tv8test
