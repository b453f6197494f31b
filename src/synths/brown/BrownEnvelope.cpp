// Envelope (measured attack, two-part decay, shifted-logarithmic release) and
// the global LFO of the "brown" core.

#include "audio/GlibcMath.h"
#include "synths/brown/BrownSynth.h"
#include "synths/brown/BrownTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brown {

namespace {
using namespace tables;

constexpr double kPi = 3.14159265358979323846;

constexpr std::array<double, 11> kTenths = [] {
    std::array<double, 11> a{};
    for (int i = 0; i < 11; ++i) a[i] = i * 0.1;
    return a;
}();
constexpr std::array<double, 41> kLfoX = [] {
    std::array<double, 41> a{};
    for (int i = 0; i < 41; ++i) a[i] = i * 0.025;
    return a;
}();

const Curve kAtkT90 = makeCurve(kDX, kAtkT90Y, true);
const Curve kAtkT90M24 = makeCurve(kAtkT90M24X, kAtkT90M24Y, true);
const Curve kAtkShapeRemain{kTenths.data(), kAtkShapeRemainY, 11, false};
const Curve kDecTauM22 = makeCurve(kDX, kDecTauY, true);
const Curve kRel6 = makeCurve(kDX, kRel6Y, true);
const Curve kRel20 = makeCurve(kDX, kRel20Y, true);
const Curve kRel40 = makeCurve(kDX, kRel40Y, true);
const Curve kRel60 = makeCurve(kDX, kRel60Y, true);
const Curve kLfoHz{kLfoX.data(), kLfoHzY, 41, true};

// Release breakpoints 0, -6.02, -20, -40 and -60 dB, shifted before the logarithm.
constexpr double kReleaseShift = 0.076;
// The release runs in straight lines through log(level + 0.076), which stays finite at level 0.
// Past the last breakpoint it keeps falling, so the level reaches zero in finite time.
const double kReleaseLogLevels[5] = {
    tv8::glibc_log(1 + kReleaseShift),   tv8::glibc_log(0.4999999950079739 + kReleaseShift),
    tv8::glibc_log(0.1 + kReleaseShift), tv8::glibc_log(0.01 + kReleaseShift),
    tv8::glibc_log(0.001 + kReleaseShift)};

// Attack position at which the remaining distance to full level equals r,
// reading the (falling) shape curve backwards.
double attackPositionFor(double r) {
    // Lets an attack resume from the voice's present level instead of from silence.
    if (r >= 1) return 0;
    if (r <= 0.01) return 1;
    for (int i = 1; i < 11; ++i) {
        const double y0 = kAtkShapeRemainY[i - 1], y1 = kAtkShapeRemainY[i];
        // The shape falls with position, so the first segment whose lower end is at or below r
        // holds it.
        if (r >= y1) return kTenths[i - 1] + (r - y0) / (y1 - y0) * (kTenths[i] - kTenths[i - 1]);
    }
    return 1;
}
} // namespace

// Three table rows over the 22 kDX points. x interpolates within a segment, and s, clamped to
// 0..0.5 and scaled to 0..2, blends neighbouring rows. s = 0.3 mixes rows 1 and 2 by 0.2, and s =
// 0.5 lands fully on row 2.
double vcaFastLookup(const double (&table)[3][22], double x, double s) {
    x = std::clamp(x, 0.0, 1.0);
    int seg = 0;
    while (seg < 20 && x > kDX[seg + 1]) ++seg;
    const double t = (x - kDX[seg]) / (kDX[seg + 1] - kDX[seg]);
    const double r = std::clamp(s, 0.0, 0.5) * 4;
    const int k = std::min(static_cast<int>(std::floor(r)), 1);
    const double a = table[k][seg] + (table[k][seg + 1] - table[k][seg]) * t;
    const double b = table[k + 1][seg] + (table[k + 1][seg + 1] - table[k + 1][seg]) * t;
    return a + (b - a) * (r - k);
}

void Synth::triggerEnv(Voice& v) {
    v.envStage = 1;
    if (v.level <= 0) {
        // Starting from silence runs a short pre-delay while the phase goes from -1 to 0.
        v.envPhase = -1;
    } else {
        // At level 0.7 the attack resumes where the shape leaves 0.3 to go.
        const double r = std::max(std::clamp(1 - v.level, 0.0, 1.0), 0.01);
        v.envPhase = attackPositionFor(r);
    }
}

// These are the per-frame multipliers for the decay stage. Time constants are floored at 10 µs.
void Synth::updateEnvConsts(double dt) {
    // The decay stage's two factors per frame, as envTick would work them out.
    const double S = params[pSustain];
    const double D = params[pDecay];
    const double tau = std::max(kDecTauM22(D), 0.00001);
    pc.decayFactor = tv8::glibc_exp(-dt / tau);
    const double tf = std::max(vcaFastLookup(kVcaFastT, D, S), 0.00001);
    pc.vcaFastFactor = tv8::glibc_exp(-dt / tf);
}

void Synth::envTick(Voice& v, double dt) {
    const double S = params[pSustain];
    switch (v.envStage) {
    case 0:
        v.level = 0;
        v.envVca = 0;
        break;
    case 1: {
        const double A = params[pAttack];
        // The measured curves switch at 0.15. T stretches t90 over the whole 0..1 phase.
        const double t90 = A >= 0.15 ? kAtkT90(A) : kAtkT90M24(A);
        const double T = std::max(t90 / 0.8628, 0.00001);
        if (v.envPhase < 0) {
            // The pre-delay lasts 0.015·t90. When it ends, the phase jumps to w/T, so the delay
            // counts as part of the attack.
            const double w = A == 0 ? 0.0 : 0.015 * t90;
            if (w <= 0) {
                v.envPhase = 0;
            } else {
                v.envPhase += dt / w;
                if (v.envPhase >= 0) v.envPhase = w / T;
            }
        } else {
            v.envPhase += dt / T;
        }
        if (v.envPhase >= 1) {
            v.level = 1;
            v.envVca = 1;
            v.envStage = 2;
            v.envPhase = 0;
            // The extra decay dip is limited to 1-S. Its size is looked up from decay and sustain.
            v.fastRemain = std::min(std::max(1 - S, 0.0), 0.065);
            const double amount = std::clamp(vcaFastLookup(kVcaFastA, params[pDecay], S) * (1 - S), 0.0, 1 - S);
            v.vcaFastAmount = v.vcaFastRemain = amount;
        } else {
            const double pos = v.envPhase;
            if (pos <= 0) v.level = 0;
            else if (pos < 0.1) v.level = 0.129 * tv8::glibc_pow(pos / 0.1, 1.47);
            else v.level = 1 - kAtkShapeRemain(pos);
            // Maps level 0 to about 0.02 and level 1 to 1. The decay stage inverts this mapping.
            v.envVca = (v.level + 0.0204) / 1.0204;
        }
        break;
    }
    case 2: {
        v.envVca = S + (v.envVca - S) * pc.decayFactor;
        v.fastRemain *= rc.fastDecay;
        v.vcaFastRemain *= pc.vcaFastFactor;
        // As vcaFastRemain decays, the subtracted share grows toward vcaFastAmount, adding a fall
        // that settles. The 1e-9 floor covers sustain 1.
        const double e2 = v.envVca - (v.envVca - S) * (v.vcaFastAmount - v.vcaFastRemain) / std::max(1 - S, 1e-9);
        v.level = std::max(std::clamp(e2, 0.0, 1.0) * 1.0204 - 0.0204, 0.0);
        break;
    }
    case 3: {
        const double R = params[pRelease];
        // Times are in units of the -40 dB time. p60 is kept above 1 so the last segment has
        // width.
        const double t40 = std::max(kRel40(R), 0.00001);
        const double p6 = kRel6(R) / t40;
        const double p20 = kRel20(R) / t40;
        const double p60 = std::max(kRel60(R) / t40, 1.0001);
        constexpr double c = kReleaseShift;
        const double T[5] = {0, p6, p20, 1, p60};
        const double* L = kReleaseLogLevels;
        // Phase 0 occurs only right after releaseVoice. The start is placed where the curve equals
        // the release level, so a release from mid-decay does not jump; from full level it starts
        // at 0. The 1e-12 floor keeps this lookup from running again.
        if (v.envPhase == 0) {
            const double s = std::clamp(v.releaseLevel, 0.0, 1.0);
            const double Ls = tv8::glibc_log(s + c);
            double pos = 0;
            if (Ls < L[0]) {
                int i = 0;
                if (Ls < L[1]) i = 1;
                if (Ls < L[2]) i = 2;
                if (Ls < L[3]) i = 3;
                pos = T[i] + (Ls - L[i]) * (T[i + 1] - T[i]) / (L[i + 1] - L[i]);
            }
            v.envPhase = std::max(pos, 1e-12);
        }
        v.envPhase += dt / t40;
        // Beyond p60, segment 3 extrapolates until the level hits zero and the stage ends.
        int i = 0;
        if (v.envPhase > p6) i = 1;
        if (v.envPhase > p20) i = 2;
        if (v.envPhase > 1) i = 3;
        const double l = tv8::glibc_exp(L[i] + (v.envPhase - T[i]) * (L[i + 1] - L[i]) / (T[i + 1] - T[i])) - c;
        v.level = std::max(l, 0.0);
        v.envVca = (v.level + 0.0204) / 1.0204;
        if (v.level <= 0) {
            v.envStage = 0;
            v.level = 0;
            v.envVca = 0;
        }
        break;
    }
    default:
        break;
    }

    // Shaped output.
    if (v.envStage == 2) {
        // Soft knee: linear up to 0.8, then a quadratic bend to 0.885 at 0.9, then slope 0.7. The
        // pieces are continuous at both joins.
        const double x = 1.085 * v.envVca - 0.022;
        if (x <= 0.8) v.envOut = std::max(x, 0.0);
        else if (x <= 0.9) v.envOut = x - 0.3 * (x - 0.8) * (x - 0.8) / 0.2;
        else v.envOut = 0.885 + 0.7 * (x - 0.9);
    } else if (v.envStage == 3) {
        // Scales by the shaped-to-raw ratio captured at release, so the output starts from the
        // shaped value.
        v.envOut = v.levelAtRelease == 0 ? 0.0 : v.level * v.envOutAtRelease / v.levelAtRelease;
    } else {
        v.envOut = v.level;
    }
}

double Synth::lfoRandom() {
    uint32_t x = lfoRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    lfoRandomState = x;
    // The 32-bit value is scaled by 1/2^32 onto -1..1.
    return x * 2.3283064365386963e-10 * 2.0 - 1.0;
}

double Synth::lfoTick(double dt) {
    lfoAdvance(dt);
    return lfoShape();
}

void Synth::lfoAdvance(double dt) {
    double f;
    if (params[pLfoSync] <= 0.5) {
        f = lfoHzKept.get(params[pLfoRate], [](double rate) { return kLfoHz(rate); });
    } else {
        const int q = std::clamp(static_cast<int>(std::floor(params[pLfoRate] * 40 + 0.5)), 0, 40);
        // Period in seconds is the division's beat count times 60/tempo.
        f = 1.0 / (kLfoSyncQ[q] * 60.0 / std::max(tempo, 1.0));
    }
    lfoPhase += f * dt;
    lfoCycleStart = false;
    // Only the fraction is kept. lfoCycleStart lets frameStep retrigger envelopes, and the held
    // random value is redrawn.
    if (lfoPhase >= 1) {
        lfoPhase -= std::floor(lfoPhase);
        lfoCycleStart = true;
        lfoHold = lfoRandom();
    }
    // A value is drawn on every call, whatever the wave, and smoothed by two one-pole lowpasses.
    const double white = lfoRandom();
    lfoNoiseSlow += (white - lfoNoiseSlow) * rc.lfoSlow;
    lfoNoiseFast += (white - lfoNoiseFast) * rc.lfoFast;
}

double Synth::lfoShape() {
    const double wave = params[pLfoWave];
    const double p = lfoPhase;
    double out;
    // Triangle (0, +1 at 0.25, -1 at 0.75), square, sample-and-hold, then smoothed noise clamped
    // to ±1.
    if (wave < 1.0 / 6) out = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
    else if (wave < 0.5) out = p < 0.5 ? 1.0 : -1.0;
    else if (wave < 5.0 / 6) out = lfoHold;
    else out = std::clamp(2.15 * lfoNoiseSlow, -1.0, 1.0);
    // The second output differs only for noise, where it carries the faster noise clamped to ±2.
    double out2 = wave >= 5.0 / 6 ? std::clamp(1.72 * lfoNoiseFast, -2.0, 2.0) : out;
    if (params[pInv] > 0.5) {
        out = -out;
        out2 = -out2;
    }
    lfoValue = out;
    lfoValue2 = out2;
    return lfoValue;
}

} // namespace brown
