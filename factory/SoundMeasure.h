#pragma once

// Measuring one sound at the engine output as a slot plays it: a fresh engine
// with the sound's parameters and its pads applied, one note held, then
// released, rendered at 48 kHz; and a short phrase that ends on a four-note
// chord. Shared by the generator (which keeps the factory sounds apart and sets
// their level with it), the factory sound test and the tool that measures the
// sounds and renders them to WAV files. The caller passes the engine's pad map.

#include "sounds/PadMap.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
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

// A fresh engine with the sound in it, pads included, as a slot puts it there.
inline std::unique_ptr<tv8::synths::SynthEngine> slotEngine(const tv8::synths::SoundPreset& sound,
                                                            const tv8::synths::PadMap& map)
{
    auto engine = tv8::synths::makeEngine(sound.engine);
    if (!engine)
        return engine;
    engine->prepare(kMeasureRate, 128);
    tv8::synths::applyParams(*engine, sound);
    if (!tv8::synths::atCentre(sound.pads))
        tv8::synths::applyPads(*engine, sound.params, map, sound.padOverrides, sound.pads);
    return engine;
}

inline Rendered renderNote(const tv8::synths::SoundPreset& sound, const Register& reg,
                           const tv8::synths::PadMap& map, double extraRelease = 0.25, int velocity = 100)
{
    Rendered out;
    auto engine = slotEngine(sound, map);
    if (!engine)
        return out;
    const int held = static_cast<int>(reg.hold * kMeasureRate / 128.0) * 128;
    const int total = held + static_cast<int>((reg.release + extraRelease) * kMeasureRate / 128.0) * 128;
    out.left.resize(total);
    out.right.resize(total);
    out.heldFrames = held;
    engine->noteOn(reg.note, velocity);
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

// ------ Profile: the figures every factory sound is held to

// Third-octave bands on the nominal centres 20 Hz .. 20 kHz; band 17 is 1 kHz.
inline constexpr int kBands = 31;
// Band levels are relative to the sound's total power; lower ones read as this.
inline constexpr double kBandFloorDb = -60.0;

inline int bandOf(double hz)
{
    return static_cast<int>(std::lround(3.0 * std::log2(hz / 1000.0))) + 17;
}

// Summed power per band and in total of one power spectrum (bin k at k x binHz);
// bins below 15 Hz are left out, so that a DC offset leaking through the window
// does not count as bass.
struct BandPower {
    std::array<double, kBands> band{};
    double total = 0.0, below200 = 0.0, below500 = 0.0, moment = 0.0;
    void add(const std::vector<double>& power, double binHz)
    {
        for (std::size_t k = 1; k < power.size(); ++k) {
            const double hz = static_cast<double>(k) * binHz;
            if (hz < 15.0)
                continue;
            const double p = power[k];
            total += p;
            moment += p * hz;
            below200 += hz < 200.0 ? p : 0.0;
            below500 += hz < 500.0 ? p : 0.0;
            const int b = bandOf(hz);
            if (b >= 0 && b < kBands)
                band[static_cast<std::size_t>(b)] += p;
        }
    }
    std::array<double, kBands> levelsDb() const
    {
        std::array<double, kBands> out{};
        for (int b = 0; b < kBands; ++b)
            out[b] = std::max(10.0 * std::log10(std::max(band[b], 1e-30) / std::max(total, 1e-30)),
                              kBandFloorDb);
        return out;
    }
};

inline std::vector<double> powerOf(const Rendered& r, int from, int count, std::size_t size)
{
    auto mag = spectrum(r, from, count, size);
    for (double& m : mag)
        m *= m;
    return mag;
}

struct Profile {
    double rmsDb = -200.0;     // held part
    double peak = 0.0;         // the held note and its release
    double chordPeak = 0.0;    // the phrase that ends on a four-note chord (set by the caller)
    double dc = 0.0;           // the larger channel mean over the held part
    double centroid = 0.0;     // Hz, held part after the attack
    double below200 = 0.0;     // share of the held part's power below 200 Hz
    double below500 = 0.0;     // and below 500 Hz
    std::array<double, kBands> bands{}; // dB against the total, floored
    double attack = 0.0;       // s to 90 % of the loudest 5 ms
    double decay = 0.0;        // s from the loudest 5 ms until 6 dB below it (or the hold's end)
    double tail = 0.0;         // s after the release until it stays 40 dB below the held RMS
    double motion = 0.0;       // dB: how much the band levels move during the held part
};

// Root, fifth and octave one after another, then root, third, fifth and octave
// struck together and held as long as the folder holds a note.
inline Rendered renderPhrase(const tv8::synths::SoundPreset& sound, const Register& reg,
                             const tv8::synths::PadMap& map, int velocity)
{
    Rendered out;
    auto engine = slotEngine(sound, map);
    if (!engine)
        return out;
    const int root = reg.note;
    const double chordAt = 1.05;
    const struct {
        int note;
        double on, off;
    } notes[] = {{root, 0.0, 0.3},
                 {root + 7, 0.35, 0.65},
                 {root + 12, 0.7, 1.0},
                 {root, chordAt, chordAt + reg.hold},
                 {root + 4, chordAt, chordAt + reg.hold},
                 {root + 7, chordAt, chordAt + reg.hold},
                 {root + 12, chordAt, chordAt + reg.hold}};
    const int total = static_cast<int>((chordAt + reg.hold + 1.0) * kMeasureRate / 128.0) * 128;
    out.left.resize(total);
    out.right.resize(total);
    out.heldFrames = static_cast<int>((chordAt + reg.hold) * kMeasureRate);
    for (int at = 0; at < total; at += 128) {
        const double t0 = at / kMeasureRate, t1 = (at + 128) / kMeasureRate;
        for (const auto& n : notes)
            if (n.off >= t0 && n.off < t1)
                engine->noteOff(n.note);
        for (const auto& n : notes)
            if (n.on >= t0 && n.on < t1)
                engine->noteOn(n.note, velocity);
        engine->render(out.left.data() + at, out.right.data() + at, 128);
    }
    return out;
}

inline double peakOf(const Rendered& r)
{
    double peak = 0.0;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        peak = std::max({peak, double(std::fabs(r.left[i])), double(std::fabs(r.right[i]))});
    return peak;
}

// The held note for a profile: the hold, then at most 1.5 s of release, ended
// once 0.2 s stayed 60 dB below the held part's RMS.
inline Rendered renderHeld(const tv8::synths::SoundPreset& sound, const Register& reg,
                           const tv8::synths::PadMap& map, int velocity)
{
    Rendered out;
    auto engine = slotEngine(sound, map);
    if (!engine)
        return out;
    const int held = static_cast<int>(reg.hold * kMeasureRate / 128.0) * 128;
    const int total = held + static_cast<int>(1.5 * kMeasureRate / 128.0) * 128;
    out.left.resize(total);
    out.right.resize(total);
    out.heldFrames = held;
    engine->noteOn(reg.note, velocity);
    double sum = 0.0;
    int quiet = 0, end = total;
    for (int at = 0; at < total; at += 128) {
        if (at == held)
            engine->noteOff(reg.note);
        engine->render(out.left.data() + at, out.right.data() + at, 128);
        double top = 0.0;
        for (int i = at; i < at + 128; ++i) {
            top = std::max({top, double(std::fabs(out.left[i])), double(std::fabs(out.right[i]))});
            if (at < held)
                sum += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
        }
        const double rms = std::sqrt(sum / (2.0 * held));
        quiet = at >= held && top < 0.001 * rms ? quiet + 128 : 0;
        if (quiet >= static_cast<int>(0.2 * kMeasureRate)) {
            end = at + 128;
            break;
        }
    }
    out.left.resize(end);
    out.right.resize(end);
    return out;
}

// The peak of the phrase that ends on a four-note chord.
inline double chordPeak(const tv8::synths::SoundPreset& sound, const Register& reg,
                        const tv8::synths::PadMap& map, int velocity = 127)
{
    return peakOf(renderPhrase(sound, reg, map, velocity));
}

// The profile of the held note at a velocity (127: the slot's velocity 1).
// All but the level, peak and DC are independent of the sound's trim.
inline Profile profile(const tv8::synths::SoundPreset& sound, const Register& reg,
                       const tv8::synths::PadMap& map, int velocity = 127)
{
    Profile p;
    const Rendered r = renderHeld(sound, reg, map, velocity);
    const int held = r.heldFrames;
    if (held <= 0)
        return p;
    double sum = 0.0, sl = 0.0, sr = 0.0;
    for (int i = 0; i < held; ++i) {
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        sl += r.left[i];
        sr += r.right[i];
    }
    const double rms = std::sqrt(sum / (2.0 * held));
    p.rmsDb = toDb(rms);
    p.peak = peakOf(r);
    p.dc = std::max(std::fabs(sl), std::fabs(sr)) / held;

    // Envelope in 5 ms blocks: attack to 90 % of the loudest, decay to half of it.
    const int block = 240;
    std::vector<double> env;
    for (int at = 0; at + block <= held; at += block) {
        double s = 0.0;
        for (int i = at; i < at + block; ++i)
            s += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        env.push_back(std::sqrt(s / (2.0 * block)));
    }
    if (env.empty())
        return p;
    const auto top = std::max_element(env.begin(), env.end());
    auto reach = env.begin();
    while (*reach < 0.9 * *top)
        ++reach;
    p.attack = static_cast<double>(reach - env.begin() + 1) * block / kMeasureRate;
    auto fall = top;
    while (fall != env.end() && *fall >= 0.5 * *top)
        ++fall;
    p.decay = static_cast<double>(fall - top) * block / kMeasureRate;

    // Tail: 10 ms blocks after the release; the last one within 40 dB of the held RMS.
    const int tb = 480;
    for (int at = held; at + tb <= static_cast<int>(r.left.size()); at += tb) {
        double s = 0.0;
        for (int i = at; i < at + tb; ++i)
            s += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        if (std::sqrt(s / (2.0 * tb)) >= 0.01 * rms)
            p.tail = (at + tb - held) / kMeasureRate;
    }

    // The held part after the attack, as the ear settles on it.
    const int start = std::min(static_cast<int>(p.attack * kMeasureRate) + 960, std::max(held - 4096, 0));
    const std::size_t size = 16384;
    BandPower all;
    if (held - start >= static_cast<int>(size)) {
        for (int at = start; at + static_cast<int>(size) <= held; at += static_cast<int>(size) / 2)
            all.add(powerOf(r, at, static_cast<int>(size), size), kMeasureRate / size);
    } else {
        all.add(powerOf(r, start, held - start, size), kMeasureRate / size);
    }
    p.bands = all.levelsDb();
    p.centroid = all.total > 0.0 ? all.moment / all.total : 0.0;
    p.below200 = all.total > 0.0 ? all.below200 / all.total : 0.0;
    p.below500 = all.total > 0.0 ? all.below500 / all.total : 0.0;

    // Motion: band levels of 2048-frame windows against their mean over the
    // held part, in the bands within 40 dB of the loudest; vibrato, tremolo and
    // filter sweeps all move them.
    std::vector<std::array<double, kBands>> frames;
    for (int at = start; at + 2048 <= held; at += 1024) {
        BandPower w;
        w.add(powerOf(r, at, 2048, 2048), kMeasureRate / 2048.0);
        std::array<double, kBands> db{};
        for (int b = 0; b < kBands; ++b)
            db[b] = 10.0 * std::log10(std::max(w.band[b], 1e-30));
        frames.push_back(db);
    }
    if (frames.size() >= 2) {
        std::array<double, kBands> mean{};
        for (const auto& f : frames)
            for (int b = 0; b < kBands; ++b)
                mean[b] += f[b] / static_cast<double>(frames.size());
        const double loudest = *std::max_element(mean.begin(), mean.end());
        double dev = 0.0;
        int n = 0;
        for (const auto& f : frames)
            for (int b = 0; b < kBands; ++b)
                if (mean[b] > loudest - 40.0) {
                    const double d = std::max(f[b], loudest - 60.0) - mean[b];
                    dev += d * d;
                    ++n;
                }
        p.motion = n > 0 ? std::sqrt(dev / n) : 0.0;
    }
    return p;
}

// The profile of the same sound at another trim: trim is a gain after the engine.
inline void scaleProfile(Profile& p, double gain)
{
    p.rmsDb += toDb(gain);
    p.peak *= gain;
    p.chordPeak *= gain;
    p.dc *= gain;
}

// RMS difference in dB over the bands where either sound is above the floor.
inline double bandDistance(const Profile& a, const Profile& b)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < kBands; ++i)
        if (a.bands[i] > kBandFloorDb || b.bands[i] > kBandFloorDb) {
            const double d = a.bands[i] - b.bands[i];
            sum += d * d;
            ++n;
        }
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// Two sounds whose held spectra are close still play differently when one of
// these differs clearly: attack, decay or release time by a factor of two
// (times under 10 ms count as 10 ms), or the motion of the held note by 1.5 dB.
inline constexpr double kClearTimeRatio = 2.0;
inline constexpr double kClearMotionDb = 1.5;

// strict > 0 raises both margins by that share (the generator keeps a margin).
inline bool clearlyDiffer(const Profile& a, const Profile& b, double strict = 0.0)
{
    auto ratio = [](double x, double y) {
        x = std::max(x, 0.01);
        y = std::max(y, 0.01);
        return std::max(x, y) / std::min(x, y);
    };
    const double r = kClearTimeRatio * (1.0 + strict);
    return ratio(a.attack, b.attack) >= r || ratio(a.decay, b.decay) >= r || ratio(a.tail, b.tail) >= r ||
           std::fabs(a.motion - b.motion) >= kClearMotionDb * (1.0 + strict);
}

} // namespace tv8test
