// One voice of the "brown" core: band-limited oscillator, sub-oscillator, noise,
// FM, DC blocker, anti-alias filter, the saturating ladder and the amplifier;
// plus the drive stage on the summed voices.

#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"
#include "synths/brown/BrownSynth.h"
#include "synths/brown/BrownTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace brown {

namespace {
using namespace tables;

constexpr double kPi = 3.14159265358979323846;

const Curve kPwmDuty = makeCurve(kX21, kPwmDutyY, false);
const Curve kVibCents = makeCurve(kX21, kVibCentsY, false);
const Curve kCutoffCurve = makeCurve(kCutoffX, kCutoffY, true);
const Curve kEnvAmt = makeCurve(kQuarterX, kEnvAmtY, false);
const Curve kEnvAmtFull = makeCurve(kQuarterX, kEnvAmtFullY, false);
const Curve kModPP = makeCurve(kQuarterX, kModPPY, false);
const Curve kResK = makeCurve(kResKX, kResKY, false);
const Curve kFcMapC = makeCurve(kFcMapCX, kFcMapCY, false);
const Curve kFcRes = makeCurve(kFcResX, kFcResY, false);
const Curve kHfDrop = makeCurve(kHfDropX, kHfDropY, false);
const Curve kSeedGainDb = makeCurve(kSeedGainX, kSeedGainY, false);
const Curve kDriveGain = makeCurve(kDriveX, kDriveY, true);

constexpr double kSub1[4] = {+1, -1, +1, -1};
constexpr double kSub2[4] = {+1, +1, -1, -1};

// Polynomial correction of a unit edge at phase q (q in 0..1).
inline double residual(double q, double inc) {
    if (inc <= 0) return 0.0;
    if (q < inc) {
        const double t = q / inc;
        return 2 * t - t * t - 1;
    }
    if (q > 1 - inc) {
        const double t = (q - 1) / inc;
        return t * t + 2 * t + 1;
    }
    return 0.0;
}

inline double frac(double x) { return x - std::floor(x); }

// Sub-oscillator step table read with corrected steps at the wrap of the phase.
inline double subValue(const double (&table)[4], int step, double phase, double inc) {
    double v = table[step & 3];
    if (inc > 0) {
        if (phase < inc) {
            const double t = phase / inc;
            v += 0.5 * (table[step & 3] - table[(step + 3) & 3]) * (2 * t - t * t - 1);
        } else if (phase > 1 - inc) {
            const double t = (phase - 1) / inc;
            v += 0.5 * (table[(step + 1) & 3] - table[step & 3]) * (t * t + 2 * t + 1);
        }
    }
    return v;
}

// Saturation of the ladder: x / (1 + |x / V|^2.5)^(1/2.5). The 2.5th power is
// taken as a square times a square root: exact operations, and half the cost of
// a second pow in the hottest loop of the engine.
inline double satBase(double x, double v) {
    const double a = std::fabs(x / v);
    return 1.0 + a * a * std::sqrt(a);
}

inline double sat(double x, double v) { return x / tv8::glibc_pow(satBase(x, v), 0.4); }

inline double secant(double y, double v) { return std::fabs(y) <= 1e-15 ? 1.0 : sat(y, v) / y; }

// 2^e and 10^e with glibc_pow's bits. pow(b, ±0) is exactly 1 for every base,
// so the call can be skipped.
inline double pow2UnlessZero(double e) { return e == 0 ? 1.0 : tv8::glibc_pow_base2(e); }
inline double pow10UnlessZero(double e) { return e == 0 ? 1.0 : tv8::glibc_pow_base10(e); }

// Equal bit patterns: a cached result stands only for the very same input.
inline bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Segment and fraction of x on ascending points, held to the first and last segment.
inline void locate(const double* xs, int n, double x, int& seg, double& f) {
    if (!(x > xs[0])) {
        seg = 0;
        f = 0;
        return;
    }
    if (x >= xs[n - 1]) {
        seg = n - 2;
        f = 1;
        return;
    }
    int i = 1;
    while (xs[i] < x) ++i; // first point >= x
    seg = i - 1;
    f = (x - xs[seg]) / (xs[i] - xs[seg]);
}

double fc16Read(const double (&table)[10][20], int row, double rf, int col, double cf) {
    const double a = table[row][col] + (table[row][col + 1] - table[row][col]) * cf;
    const double b = table[row + 1][col] + (table[row + 1][col + 1] - table[row + 1][col]) * cf;
    return a + (b - a) * rf;
}

// Full 21-tap drive low-pass from its stored half.
struct DriveTaps {
    double h[21];
    constexpr DriveTaps() : h{} {
        for (int i = 0; i < 11; ++i) h[i] = h[20 - i] = kDriveHalf[i];
    }
};
constexpr DriveTaps kDriveTaps{};
} // namespace

double Synth::cutoffHz(double c) const {
    if (c < 0.3) return tv8::glibc_pow_base2(12.44 * c) * 3.6 * 1.0013573014059864;
    return kCutoffCurve(c);
}

double Synth::cutoffCorrectionCents(double fcc, double res) const {
    return correctionCents(tv8::glibc_log2(std::max(fcc, 1.0)), res,
                           std::clamp(tv8::glibc_log2(sampleRate / 48000), 0.0, 1.0));
}

double Synth::correctionCents(double log2Fcc, double res, double blend) const {
    int row, col;
    double rf, cf;
    locate(kFc16X, 10, log2Fcc, row, rf);
    locate(kFc16R, 20, res, col, cf);
    const double t48 = fc16Read(kFc16d_48, row, rf, col, cf);
    const double t96 = fc16Read(kFc16d_96, row, rf, col, cf);
    return kFcRes(res) + t48 + (t96 - t48) * blend;
}

void Synth::updateParamConsts(double dt) {
    const double* P = params;
    pc.vibCents = kVibCents(P[pDcoLfo]);
    pc.envDepth = P[pEnvFull] <= 0.5 ? kEnvAmt(P[pEnvelope]) : kEnvAmtFull(P[pEnvelope]);
    pc.modPP = kModPP(P[pModulation]);
    const double res = P[pResonance];
    const double k = kOfRes(res);
    const double a = kAdjAt(std::clamp(res, 0.0, 1.0));
    pc.k = k;
    pc.resAdjusts = a != 0 && a < k;
    pc.resAdjust = pc.resAdjusts ? tv8::glibc_pow((k - a) / k, 0.25) : 1.0;
    updateEnvConsts(dt);
}

double Synth::kAdjAt(double r) const {
    auto tri = [](double x, double lo, double mid, double hi) {
        if (x <= lo || x >= hi) return 0.0;
        return x <= mid ? (x - lo) / (mid - lo) : (hi - x) / (hi - mid);
    };
    return 0.1 * tri(r, 0.5, 0.6, 0.7) + 0.05 * tri(r, 0.7, 0.75, 0.78);
}

double Synth::kOfRes(double r) const {
    r = std::clamp(r, 0.0, 1.0);
    return kResK(r) + kAdjAt(r);
}

double Synth::nextNoise() {
    uint32_t x = noiseState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noiseState = x;
    return x * 2.3283064365386963e-10 * 2.0 - 1.0;
}

double Synth::ladderStep(Voice& v, double x, double g, double k, double hfGain, double& y2out) {
    const double V = 2.84271 * hfGain;
    const double Vi = 0.23689 * hfGain;
    double* s = v.ladderState;
    double c[4] = {v.stageGain[0], v.stageGain[1], v.stageGain[2], v.stageGain[3]};
    double ci = v.inputGain;
    double y[4] = {0, 0, 0, 0};
    double satY[4] = {0, 0, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        double A[4], B[4];
        for (int n = 0; n < 4; ++n) {
            const double prev = n == 0 ? 1.0 : c[n - 1];
            const double den = 1.0 + g * c[n];
            A[n] = g * prev / den;
            B[n] = s[n] / den;
        }
        const double S = A[1] * A[2] * A[3] * B[0] + A[2] * A[3] * B[1] + A[3] * B[2] + B[3];
        const double c4 = c[3];
        const double u = (x * (0.3 * ci + 0.7) - k * ci * c4 * S) / (1.0 + k * ci * c4 * A[0] * A[1] * A[2] * A[3]);
        y[0] = A[0] * u + B[0];
        y[1] = A[1] * y[0] + B[1];
        y[2] = A[2] * y[1] + B[2];
        y[3] = A[3] * y[2] + B[3];
        // sat(y) of the four stages in one go: the four powers side by side, each
        // with the bits of its own call. The last pass keeps sat(y) of stages 2
        // and 4 for the outputs below.
        double base[4], root[4];
        for (int n = 0; n < 4; ++n) base[n] = satBase(y[n], V);
        tv8::glibc_pow4(base, 0.4, root);
        for (int n = 0; n < 4; ++n) {
            const double satN = y[n] / root[n];
            if (std::fabs(y[n]) <= 1e-15) {
                c[n] = 1.0;
                satY[n] = pass == 1 && (n & 1) ? satN : 0.0;
            } else {
                satY[n] = satN;
                c[n] = satN / y[n];
            }
        }
        const double e = 0.3 * x - c4 * k * y[3];
        ci = secant(e, Vi);
    }
    for (int n = 0; n < 4; ++n) {
        s[n] = 2 * y[n] - s[n];
        v.stageGain[n] = c[n];
    }
    v.inputGain = ci;
    y2out = satY[1] / 0.25;
    return satY[3] / 0.25;
}

namespace {
using V2 = __m128d;

// ladderStep for 2K voices side by side, voice 2j + i in lane i of pair j:
// every operation of ladderStep in the same order on each lane (SSE2 is exact
// per lane), so each voice keeps its bits. Side by side, the voices' chains of
// divisions overlap, and a pass's powers (four stages and the input of each
// voice) go in one batch. The inputs hold 2K values; lanes from count on
// repeat the last voice and are not stored.
template <int K>
void ladderLanes(Synth::Voice* const* v, int count, const double* xs, const double* gs, const double* ks,
                 const double* hfs, double* y4out, double* y2out) {
    constexpr int kLanes = 2 * K;
    constexpr int kPowers = 10 * K;
    const Synth::Voice* in[kLanes];
    for (int i = 0; i < kLanes; ++i) in[i] = v[std::min(i, count - 1)];
    const V2 one = _mm_set1_pd(1.0);
    const V2 absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const V2 tiny = _mm_set1_pd(1e-15);
    // 1 + |z / v|^2 sqrt|z / v|, as satBase.
    auto base = [&](V2 z, V2 w) {
        const V2 q = _mm_and_pd(_mm_div_pd(z, w), absMask);
        return _mm_add_pd(one, _mm_mul_pd(_mm_mul_pd(q, q), _mm_sqrt_pd(q)));
    };
    // when ? t : f, lane by lane.
    auto pick = [](V2 when, V2 t, V2 f) { return _mm_or_pd(_mm_and_pd(when, t), _mm_andnot_pd(when, f)); };

    V2 x[K], g[K], k[K], Vs[K], Vi[K], s[4][K], c[4][K], ci[K], y[4][K], satY[4][K];
    for (int j = 0; j < K; ++j) {
        const Synth::Voice& a = *in[2 * j];
        const Synth::Voice& b = *in[2 * j + 1];
        const V2 hf = _mm_loadu_pd(hfs + 2 * j);
        Vs[j] = _mm_mul_pd(_mm_set1_pd(2.84271), hf);
        Vi[j] = _mm_mul_pd(_mm_set1_pd(0.23689), hf);
        x[j] = _mm_loadu_pd(xs + 2 * j);
        g[j] = _mm_loadu_pd(gs + 2 * j);
        k[j] = _mm_loadu_pd(ks + 2 * j);
        for (int n = 0; n < 4; ++n) {
            s[n][j] = _mm_set_pd(b.ladderState[n], a.ladderState[n]);
            c[n][j] = _mm_set_pd(b.stageGain[n], a.stageGain[n]);
        }
        ci[j] = _mm_set_pd(b.inputGain, a.inputGain);
    }
    // The batch: stage n of pair j at 2 (n K + j), the input of pair j at
    // 2 (4 K + j); room to a multiple of four.
    alignas(32) double bases[(kPowers + 3) / 4 * 4], roots[(kPowers + 3) / 4 * 4];
    for (int i = kPowers; i < (kPowers + 3) / 4 * 4; ++i) bases[i] = 1.0;
    V2 e[K];
    for (int pass = 0; pass < 2; ++pass) {
        // Each stage of the solve for every pair before the next stage: the
        // pairs' chains of divisions then overlap instead of waiting one
        // behind another.
        V2 A[4][K], B[4][K];
        for (int n = 0; n < 4; ++n)
            for (int j = 0; j < K; ++j) {
                const V2 prev = n == 0 ? one : c[n - 1][j];
                const V2 den = _mm_add_pd(one, _mm_mul_pd(g[j], c[n][j]));
                A[n][j] = _mm_div_pd(_mm_mul_pd(g[j], prev), den);
                B[n][j] = _mm_div_pd(s[n][j], den);
            }
        V2 u[K];
        for (int j = 0; j < K; ++j) {
            const V2 S = _mm_add_pd(
                _mm_add_pd(
                    _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(A[1][j], A[2][j]), A[3][j]), B[0][j]),
                               _mm_mul_pd(_mm_mul_pd(A[2][j], A[3][j]), B[1][j])),
                    _mm_mul_pd(A[3][j], B[2][j])),
                B[3][j]);
            const V2 kcic4 = _mm_mul_pd(_mm_mul_pd(k[j], ci[j]), c[3][j]);
            const V2 num = _mm_sub_pd(
                _mm_mul_pd(x[j], _mm_add_pd(_mm_mul_pd(_mm_set1_pd(0.3), ci[j]), _mm_set1_pd(0.7))),
                _mm_mul_pd(kcic4, S));
            const V2 den = _mm_add_pd(
                one, _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(kcic4, A[0][j]), A[1][j]), A[2][j]), A[3][j]));
            u[j] = _mm_div_pd(num, den);
        }
        for (int j = 0; j < K; ++j) {
            y[0][j] = _mm_add_pd(_mm_mul_pd(A[0][j], u[j]), B[0][j]);
            y[1][j] = _mm_add_pd(_mm_mul_pd(A[1][j], y[0][j]), B[1][j]);
            y[2][j] = _mm_add_pd(_mm_mul_pd(A[2][j], y[1][j]), B[2][j]);
            y[3][j] = _mm_add_pd(_mm_mul_pd(A[3][j], y[2][j]), B[3][j]);
            // The input's value is known with the stages' (c4: the gain the pass began with).
            e[j] = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(0.3), x[j]), _mm_mul_pd(_mm_mul_pd(c[3][j], k[j]), y[3][j]));
        }
        for (int n = 0; n < 4; ++n)
            for (int j = 0; j < K; ++j) _mm_store_pd(bases + 2 * (n * K + j), base(y[n][j], Vs[j]));
        for (int j = 0; j < K; ++j) _mm_store_pd(bases + 2 * (4 * K + j), base(e[j], Vi[j]));
        tv8::glibc_pow_many(bases, 0.4, roots, kPowers);
        for (int j = 0; j < K; ++j) {
            for (int n = 0; n < 4; ++n) {
                const V2 satN = _mm_div_pd(y[n][j], _mm_load_pd(roots + 2 * (n * K + j)));
                const V2 small = _mm_cmple_pd(_mm_and_pd(y[n][j], absMask), tiny);
                c[n][j] = pick(small, one, _mm_div_pd(satN, y[n][j]));
                satY[n][j] = pass == 1 && (n & 1) ? satN : pick(small, _mm_setzero_pd(), satN);
            }
            const V2 satE = _mm_div_pd(e[j], _mm_load_pd(roots + 2 * (4 * K + j)));
            ci[j] = pick(_mm_cmple_pd(_mm_and_pd(e[j], absMask), tiny), one, _mm_div_pd(satE, e[j]));
        }
    }
    alignas(16) double lane[2];
    for (int j = 0; j < K; ++j) {
        const int voices = std::min(2, count - 2 * j);
        for (int n = 0; n < 4; ++n) {
            _mm_store_pd(lane, _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), y[n][j]), s[n][j]));
            for (int i = 0; i < voices; ++i) v[2 * j + i]->ladderState[n] = lane[i];
            _mm_store_pd(lane, c[n][j]);
            for (int i = 0; i < voices; ++i) v[2 * j + i]->stageGain[n] = lane[i];
        }
        _mm_store_pd(lane, ci[j]);
        for (int i = 0; i < voices; ++i) v[2 * j + i]->inputGain = lane[i];
        _mm_storeu_pd(y2out + 2 * j, _mm_div_pd(satY[1][j], _mm_set1_pd(0.25)));
        _mm_storeu_pd(y4out + 2 * j, _mm_div_pd(satY[3][j], _mm_set1_pd(0.25)));
    }
}
} // namespace

double Synth::cutoffLog2Now() {
    return cutoffLog2Kept.get(cutoffSmoothed, [this](double c) { return tv8::glibc_log2(cutoffHz(c)); });
}

// The ladder's coefficients and the input's gain for a clamped cut-off fc:
// the corrections of the cut-off, then the tangents.
void Synth::filterCoefficients(Voice& v, double fc, double res, double dtOs, double w) {
    double fcc = fc * rc.centsShift;
    if (pc.resAdjusts) fcc *= pc.resAdjust;
    // The correction's log2 is that of the map's when the map leaves fcc as it was.
    const double mapAt = std::max(fcc, 1.0);
    const double mapLog2 = tv8::glibc_log2(mapAt);
    fcc *= pow2UnlessZero(kFcMapC(mapLog2) / 1200);
    const double tableAt = std::max(fcc, 1.0);
    const double tableLog2 = same(tableAt, mapAt) ? mapLog2 : tv8::glibc_log2(tableAt);
    fcc *= pow2UnlessZero(correctionCents(tableLog2, res, rc.tableBlend) / 1200);

    const double g0 = tv8::glibc_tan(kPi * std::min(fcc, 0.49 / dtOs) * dtOs);
    v.filterKnown = true;
    v.filterRes = res;
    v.filterRate = sampleRate;
    v.filterDtOs = dtOs;
    v.filterW = w;
    v.filterFc = fc;
    v.filterK = pc.k;
    v.filterG = g0 / tv8::glibc_tan(tv8::glibc_atan(w / g0) / 4 + kPi / 4);
    v.filterHfGain = pow10UnlessZero(-kHfDrop(fc) / 20);
}

Synth::VoiceFrame Synth::prepareVoice(Voice& v, const Frame& f, double dt) {
    double fcExponent;
    VoiceFrame vf = prepareControls(v, f, dt, fcExponent);
    const double dtOs = dt / vf.os;
    const double res = params[pResonance];
    const double w = rc.w;
    const bool sameSetting = v.filterKnown && same(res, v.filterRes) && same(sampleRate, v.filterRate) &&
                             same(dtOs, v.filterDtOs) && same(w, v.filterW);
    if (!sameSetting || !same(fcExponent, v.filterExponent)) {
        // Above 2^15 the power is far past the highest clamp, whatever its last
        // bit, so a cut-off held at the clamp (an open filter under its
        // envelope) needs no power.
        const double fcMax = std::min(20600.0, 0.47 / dtOs);
        const double fc = fcExponent >= 15.0 ? fcMax : std::clamp(tv8::glibc_pow_base2(fcExponent), 1.0, fcMax);
        v.filterExponent = fcExponent;
        // The rest of the chain reads only the clamped cut-off and the setting.
        if (!sameSetting || !same(fc, v.filterFc))
            filterCoefficients(v, fc, res, dtOs, w);
    }
    filterValues(vf, v.filterFc, v.filterK, v.filterG, v.filterHfGain);
    return vf;
}

void Synth::filterValues(VoiceFrame& vf, double fc, double k, double g, double hfGain) const {
    const double* P = params;
    // Only the first sample of a fresh voice uses the seed.
    const double seedGain = vf.fresh ? pow10UnlessZero(kSeedGainDb(tv8::glibc_log2(std::max(fc, 1.0))) / 20) : 0.0;
    const double volComp = P[pVolComp] > 0.5 ? 0.26 * k + 1 : 1.0;
    vf.g = g;
    vf.k = k;
    vf.hfGain = hfGain;
    vf.inGain = (0.274 * k + 1) * volComp;
    vf.seedGain = seedGain;
}

Synth::VoiceFrame Synth::prepareControls(Voice& v, const Frame& f, double dt, double& fcExponentOut) {
    const double lfo = f.lfo;
    const double* P = params;
    glideTick(v, dt);
    envTick(v, dt);

    // Pitch.
    const double range = P[pDcoRange];
    const int rangeOct = range < 1.0 / 6 ? -2 : range < 0.5 ? -1 : range < 5.0 / 6 ? 0 : 1;
    const int octShift = P[pOctave] < 0.25 ? -1 : P[pOctave] >= 0.75 ? 1 : 0;
    double lfoSin = f.lfoSin;
    if (P[pInv] > 0.5) lfoSin = -lfoSin;
    double vib = 1.097 * pc.vibCents * lfo + lfoSin * 1.013 * 1184 * P[pBenderMod] * modWheel;
    if (P[pDcoLfoSnap] > 0.5) vib = std::round(vib / 100.0) * 100.0;
    const double bend = P[pMpe] >= 0.5 ? 48.0 * channelBend[v.channel & 15] : 12.0 * P[pBenderDco] * f.bend;
    const double pitchExponent = (vib / 100 + P[pFineTune] - 0.5 + 12 * (rangeOct + octShift) + v.pitch + bend - 69) / 12;
    if (!v.pitchKnown || !same(pitchExponent, v.pitchExponent)) {
        v.pitchKnown = true;
        v.pitchExponent = pitchExponent;
        v.pitchRatio = tv8::glibc_pow_base2(pitchExponent);
    }
    const double r = v.pitchRatio;

    const int os = sampleRate < 80000 ? 2 : 1;
    const double dtOs = dt / os;

    // Filter envelope.
    double fenv;
    if (v.envStage == 1) {
        const double L = std::max(v.level, 0.0);
        fenv = tv8::glibc_pow(L, 0.8 + 0.16 * std::min(L / 0.3, 1.0));
    } else {
        const double S = P[pSustain];
        const double fast = v.envStage == 2 ? std::min(std::max(1 - S, 0.0), 0.065) - v.fastRemain : 0.0;
        fenv = std::clamp(v.envVca - (v.envVca - S) * fast / std::max(1 - S, 1e-9), 0.0, 1.0);
    }

    // Cutoff.
    const double c0 = f.cutoffLog2 + (v.pitch - 48) * P[pKeyboard] / 12 * 1.00092;
    const double envDepth = pc.envDepth;
    const double fcExponent = c0 + f.bend * P[pBenderFilter] * 12.472 + 0.5 * pc.modPP * f.lfoValue2 +
                              (0.0984 * P[pVelEnvelope] * v.velocity + envDepth) * fenv;
    fcExponentOut = fcExponent;

    double pw = P[pDcoPwm];
    const double src = P[pDcoPwmSource];
    if (src < 0.25) pw *= v.envOut;
    else if (src >= 0.75) pw *= (lfo + 1) / 2;
    const double duty = kPwmDuty(pw);

    const double inc = 440 * r * dtOs;
    return VoiceFrame{0, 0, 0, 0, 0, duty, inc, os, v.fresh};
}

Synth::InputConsts Synth::inputConsts() const {
    const double* P = params;
    InputConsts ic;
    ic.gd = rc.gd;
    ic.ga = rc.ga;
    ic.a1 = rc.a1;
    ic.a2 = rc.a2;
    ic.I = P[pFmIntensity];
    ic.subMode = P[pSubMode];
    ic.whiteNoise = P[pNoiseWhite] > 0.5;
    ic.fmPulse = P[pFmPulse] > 0.5;
    ic.fmSaw = P[pFmSaw] > 0.5;
    ic.fmSub = P[pFmSub] > 0.5;
    ic.fmNoise = P[pFmNoise] > 0.5;
    return ic;
}

// Inline where it is used, so that a run's loop keeps the constants in
// registers.
[[gnu::always_inline]] inline double Synth::filterInput(Voice& v, const VoiceFrame& vf, const Frame& f, int step,
                                                       uint32_t& noiseGen, const InputConsts& ic) {
    const double gd = ic.gd, ga = ic.ga, a1 = ic.a1, a2 = ic.a2;
    const double duty = vf.duty;
    const double inc = vf.inc;
    const double I = ic.I;
    const double subMode = ic.subMode;
    const bool whiteNoise = ic.whiteNoise;
    const bool fmPulse = ic.fmPulse, fmSaw = ic.fmSaw;
    const bool fmSub = ic.fmSub, fmNoise = ic.fmNoise;

    const double p = frac(v.oscPhase + (I > 0 ? v.pmOffset : 0.0));
    const double saw = 2 * p - 1 - residual(p, inc);
    double pulse = p >= 1 - duty ? 1.0 : -1.0;
    pulse = pulse - residual(p, inc) + residual(frac(p + duty), inc);

    double sub;
    if (subMode >= 0.75) sub = -subValue(kSub1, v.subStep, v.oscPhase, inc);
    else if (subMode >= 0.25) sub = -subValue(kSub2, v.subStep, v.oscPhase, inc);
    else sub = 0.72 * (subValue(kSub2, v.subStep, v.oscPhase, inc) + 0.902 * subValue(kSub1, v.subStep, v.oscPhase, inc));

    // White noise, stepped inline like nextNoise().
    uint32_t ns = noiseGen;
    ns ^= ns << 13;
    ns ^= ns >> 17;
    ns ^= ns << 5;
    noiseGen = ns;
    const double white = 1.7320508 * (ns * 2.3283064365386963e-10 * 2.0 - 1.0);
    double noise;
    if (whiteNoise) {
        noise = 0.368 * white;
    } else {
        v.noiseLp1 += (white - v.noiseLp1) * (1 - a1);
        v.noiseLp2 += (v.noiseLp1 - v.noiseLp2) * (1 - a2);
        noise = v.noiseLp2 * 0.0838 * 4.2;
    }

    double fm = 1.0;
    if (I > 0) {
        v.pmOffset = fmSub ? tv8::glibc_pow(I, 2.5) * -0.0017 * sub : 0.0;
        double m = 0;
        if (fmPulse) m += -0.75 * pulse;
        if (fmSaw) m += -0.75 * saw;
        if (fmNoise) m += 0.05 * white * 0.577;
        fm = std::max(1 + I * m, 0.02);
        if (fmPulse && !fmSaw) {
            const double aa = std::min(-0.75 * I, 0.98);
            fm *= duty / (1 + aa) + (1 - duty) / (1 - aa);
        } else if (fmPulse && fmSaw) {
            v.fmSmoothed += (fm - v.fmSmoothed) * (1 - tv8::glibc_exp(-inc));
            fm *= 1 / std::max(v.fmSmoothed, 0.05);
        }
    } else {
        v.pmOffset = 0;
    }

    v.oscPhase += fm * inc;
    if (v.oscPhase >= 1) {
        v.oscPhase -= std::floor(v.oscPhase);
        v.subStep = (v.subStep + 1) & 3;
    }

    double m = noise * f.noise + sub * f.sub * 0.0697 + saw * f.saw * 0.1299 + pulse * f.pulse * 0.1083;
    m += -0.004 * m * m / 0.3079;

    // DC blocker, trapezoidal one-pole at 5.7 Hz.
    {
        const double vv = (m - v.dcState) * gd / (1 + gd);
        const double lp = v.dcState + vv;
        v.dcState = vv + lp;
        m = m - lp;
    }

    // Anti-alias: two state-variable low-pass sections (4th-order Butterworth).
    {
        const double damp[2] = {1.8477457501847745, 0.765345170671973};
        double xin = m;
        for (int sct = 0; sct < 2; ++sct) {
            double& s1 = v.aaState[2 * sct];
            double& s2 = v.aaState[2 * sct + 1];
            const double d = damp[sct];
            const double h = (xin - (ga + d) * s1 - s2) / (1 + d * ga + ga * ga);
            const double b = ga * h + s1;
            const double l = ga * b + s2;
            s1 = ga * h + b;
            s2 = ga * b + l;
            xin = l;
        }
        m = xin;
    }

    const double seed = (vf.fresh && step == 0) ? 5e-8 * vf.seedGain : 0.0;
    return 0.25 * (m * vf.inGain + seed);
}

// filterInput of voices two by two in the lanes of SSE2 registers (voice 2q
// and 2q + 1 in pair q), where a pair needs neither FM nor a band-limiting
// correction (no edge of the saw, the pulse or the sub within the step): the
// operations of filterInput in the same order, lane by lane (SSE2 is exact per
// lane), so each voice keeps its bits. A pair that needs more goes through
// filterInput; most steps do not, since the edges come once or twice a cycle.
// Each stage runs for every pair before the next stage starts, so that the
// pairs' chains of divisions overlap instead of waiting one behind another.
[[gnu::always_inline]] inline void Synth::inputPairs(Voice* const* vs, const VoiceFrame* const* vf, int pairs,
                                                    const Frame& f, int step, uint32_t* noise, const InputConsts& ic,
                                                    double* x) {
    using V2 = __m128d;
    constexpr int kPairs = kVoices / 2;
    const V2 one = _mm_set1_pd(1.0);
    V2 phase[kPairs], inc[kPairs], m[kPairs];
    Voice* a[kPairs];
    Voice* b[kPairs];
    int first[kPairs]; // the pair's first voice
    int lanes = 0; // pairs in lanes, packed to the front
    for (int q = 0; q < pairs; ++q) {
        Voice& va = *vs[2 * q];
        Voice& vb = *vs[2 * q + 1];
        const VoiceFrame& fa = *vf[2 * q];
        const VoiceFrame& fb = *vf[2 * q + 1];
        const V2 ph = _mm_set_pd(vb.oscPhase, va.oscPhase);
        const V2 in = _mm_set_pd(fb.inc, fa.inc);
        const V2 duty = _mm_set_pd(fb.duty, fa.duty);
        // Without FM p = frac(oscPhase) = oscPhase, for a phase in [0, 1);
        // p + duty lies in [0, 2), so its fraction is itself or itself less 1.
        const V2 t = _mm_add_pd(ph, duty);
        const V2 q2 = _mm_sub_pd(t, _mm_and_pd(_mm_cmpge_pd(t, one), one));
        const V2 oneLessInc = _mm_sub_pd(one, in);
        // Lanes that filterInput would take elsewhere: a phase outside [0, 1)
        // or p + duty outside [0, 2) (NaN included), or a residual that is not
        // 0 (the sub's corrections come with the saw's: it reads the same phase).
        const V2 inRange = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(ph, _mm_setzero_pd()), _mm_cmplt_pd(ph, one)),
                                      _mm_and_pd(_mm_cmpge_pd(t, _mm_setzero_pd()), _mm_cmplt_pd(t, _mm_set1_pd(2.0))));
        const V2 edge = _mm_or_pd(_mm_or_pd(_mm_cmplt_pd(ph, in), _mm_cmpgt_pd(ph, oneLessInc)),
                                  _mm_or_pd(_mm_cmplt_pd(q2, in), _mm_cmpgt_pd(q2, oneLessInc)));
        if (_mm_movemask_pd(_mm_andnot_pd(edge, inRange)) != 3) {
            x[2 * q] = filterInput(va, fa, f, step, noise[2 * q], ic);
            x[2 * q + 1] = filterInput(vb, fb, f, step, noise[2 * q + 1], ic);
            continue;
        }

        const V2 p = ph;
        // saw = 2p - 1 - 0; pulse = ±1 - 0 + 0: subtracting and adding +0 keep the bits.
        const V2 saw = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), p), one);
        const V2 high = _mm_cmpge_pd(p, _mm_sub_pd(one, duty));
        const V2 pulse = _mm_or_pd(_mm_and_pd(high, one), _mm_andnot_pd(high, _mm_set1_pd(-1.0)));
        // The step tables' values, uncorrected away from the phase's wrap.
        auto subOf = [&](int stepNo) {
            const double s1 = kSub1[stepNo & 3], s2 = kSub2[stepNo & 3];
            if (ic.subMode >= 0.75) return -s1;
            if (ic.subMode >= 0.25) return -s2;
            return 0.72 * (s2 + 0.902 * s1);
        };
        const V2 sub = _mm_set_pd(subOf(vb.subStep), subOf(va.subStep));
        // White noise, each voice's generator stepped as in filterInput.
        auto white = [](uint32_t& gen) {
            uint32_t ns = gen;
            ns ^= ns << 13;
            ns ^= ns >> 17;
            ns ^= ns << 5;
            gen = ns;
            return static_cast<double>(ns);
        };
        const double wa = white(noise[2 * q]);
        const V2 ns = _mm_set_pd(white(noise[2 * q + 1]), wa);
        const V2 w = _mm_mul_pd(
            _mm_set1_pd(1.7320508),
            _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(ns, _mm_set1_pd(2.3283064365386963e-10)), _mm_set1_pd(2.0)), one));
        V2 nz;
        if (ic.whiteNoise) {
            nz = _mm_mul_pd(_mm_set1_pd(0.368), w);
        } else {
            V2 lp1 = _mm_set_pd(vb.noiseLp1, va.noiseLp1);
            V2 lp2 = _mm_set_pd(vb.noiseLp2, va.noiseLp2);
            lp1 = _mm_add_pd(lp1, _mm_mul_pd(_mm_sub_pd(w, lp1), _mm_set1_pd(1 - ic.a1)));
            lp2 = _mm_add_pd(lp2, _mm_mul_pd(_mm_sub_pd(lp1, lp2), _mm_set1_pd(1 - ic.a2)));
            _mm_storel_pd(&va.noiseLp1, lp1);
            _mm_storeh_pd(&vb.noiseLp1, lp1);
            _mm_storel_pd(&va.noiseLp2, lp2);
            _mm_storeh_pd(&vb.noiseLp2, lp2);
            nz = _mm_mul_pd(_mm_mul_pd(lp2, _mm_set1_pd(0.0838)), _mm_set1_pd(4.2));
        }
        m[lanes] = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(nz, _mm_set1_pd(f.noise)),
                                  _mm_mul_pd(_mm_mul_pd(sub, _mm_set1_pd(f.sub)), _mm_set1_pd(0.0697))),
                       _mm_mul_pd(_mm_mul_pd(saw, _mm_set1_pd(f.saw)), _mm_set1_pd(0.1299))),
            _mm_mul_pd(_mm_mul_pd(pulse, _mm_set1_pd(f.pulse)), _mm_set1_pd(0.1083)));
        phase[lanes] = ph;
        inc[lanes] = in;
        a[lanes] = &va;
        b[lanes] = &vb;
        first[lanes] = 2 * q;
        ++lanes;
    }
    if (lanes == 0) return;

    for (int q = 0; q < lanes; ++q) {
        // No FM: fm = 1 and 1 * inc = inc.
        a[q]->pmOffset = 0;
        b[q]->pmOffset = 0;
        const V2 moved = _mm_add_pd(phase[q], inc[q]);
        _mm_storel_pd(&a[q]->oscPhase, moved);
        _mm_storeh_pd(&b[q]->oscPhase, moved);
        for (Voice* v : {a[q], b[q]})
            if (v->oscPhase >= 1) {
                v->oscPhase -= std::floor(v->oscPhase);
                v->subStep = (v->subStep + 1) & 3;
            }
    }
    for (int q = 0; q < lanes; ++q)
        m[q] = _mm_add_pd(m[q], _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(-0.004), m[q]), m[q]),
                                           _mm_set1_pd(0.3079)));
    // DC blocker.
    const V2 gd = _mm_set1_pd(ic.gd);
    for (int q = 0; q < lanes; ++q) {
        const V2 dc = _mm_set_pd(b[q]->dcState, a[q]->dcState);
        const V2 vv = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(m[q], dc), gd), _mm_add_pd(one, gd));
        const V2 lp = _mm_add_pd(dc, vv);
        const V2 dcNew = _mm_add_pd(vv, lp);
        _mm_storel_pd(&a[q]->dcState, dcNew);
        _mm_storeh_pd(&b[q]->dcState, dcNew);
        m[q] = _mm_sub_pd(m[q], lp);
    }
    // Anti-alias sections.
    const double damp[2] = {1.8477457501847745, 0.765345170671973};
    const V2 ga = _mm_set1_pd(ic.ga);
    for (int sct = 0; sct < 2; ++sct) {
        const V2 d = _mm_set1_pd(damp[sct]);
        const V2 den = _mm_add_pd(_mm_add_pd(one, _mm_mul_pd(d, ga)), _mm_mul_pd(ga, ga));
        for (int q = 0; q < lanes; ++q) {
            double* sa = a[q]->aaState + 2 * sct;
            double* sb = b[q]->aaState + 2 * sct;
            V2 s1 = _mm_set_pd(sb[0], sa[0]);
            V2 s2 = _mm_set_pd(sb[1], sa[1]);
            const V2 h = _mm_div_pd(_mm_sub_pd(_mm_sub_pd(m[q], _mm_mul_pd(_mm_add_pd(ga, d), s1)), s2), den);
            const V2 bb = _mm_add_pd(_mm_mul_pd(ga, h), s1);
            const V2 l = _mm_add_pd(_mm_mul_pd(ga, bb), s2);
            s1 = _mm_add_pd(_mm_mul_pd(ga, h), bb);
            s2 = _mm_add_pd(_mm_mul_pd(ga, bb), l);
            _mm_storel_pd(sa, s1);
            _mm_storeh_pd(sb, s1);
            _mm_storel_pd(sa + 1, s2);
            _mm_storeh_pd(sb + 1, s2);
            m[q] = l;
        }
    }
    for (int q = 0; q < lanes; ++q) {
        const int i = first[q];
        const VoiceFrame& fa = *vf[i];
        const VoiceFrame& fb = *vf[i + 1];
        const V2 seed = _mm_set_pd((fb.fresh && step == 0) ? 5e-8 * fb.seedGain : 0.0,
                                   (fa.fresh && step == 0) ? 5e-8 * fa.seedGain : 0.0);
        const V2 inGain = _mm_set_pd(fb.inGain, fa.inGain);
        const V2 out = _mm_mul_pd(_mm_set1_pd(0.25), _mm_add_pd(_mm_mul_pd(m[q], inGain), seed));
        _mm_storel_pd(x + i, out);
        _mm_storeh_pd(x + i + 1, out);
    }
}

double Synth::amplify(Voice& v, double y, double dt) {
    vcaStep(v, dt);
    return y * v.vcaGain * v.velocityGain;
}

void Synth::vcaStep(Voice& v, double dt) {
    const double* P = params;
    const bool envMode = P[pVcaMode] > 0.5;
    const bool declick = P[pDeClick] > 0.5;
    if (!envMode) {
        if (!declick) {
            if (v.gate) {
                v.vcaGain = std::min(v.vcaGain + dt / 0.00072, 1.0);
            } else {
                v.vcaGain *= rc.gateFall;
                if (v.vcaGain < 1e-9) v.vcaGain = 0;
            }
        } else {
            if (v.gate) {
                if (v.vcaGain < 1) v.vcaGain = std::min(v.vcaGain + rc.gateRiseDeclick * (1.556 - v.vcaGain), 1.0);
            } else if (v.vcaGain > 0) {
                v.vcaGain = std::max(v.vcaGain + rc.gateFallDeclick * (-0.155 - v.vcaGain), 0.0);
            }
        }
    } else {
        const double target = v.level;
        if (!declick) {
            v.vcaGain = target;
        } else if (v.vcaGain < target) {
            v.vcaGain = std::min(v.vcaGain + rc.envFollow * (1.556 * target - v.vcaGain), target);
        } else if (target <= 0.0001 && v.vcaGain > 0) {
            v.vcaGain = std::max(v.vcaGain + rc.envFallDeclick * (-0.125 - v.vcaGain), 0.0);
        } else {
            v.vcaGain += rc.envFollow * (target - v.vcaGain);
        }
    }
    if (!v.gate) {
        if (!envMode) {
            if (v.vcaGain <= 0) {
                v.active = false;
                v.envStage = 0;
                v.level = 0;
            }
        } else if (v.envStage == 0 && v.vcaGain < 1e-9) {
            v.active = false;
        }
    }
}

void Synth::controlRun(Voice& v, int first, int count, VoiceFrame* vf, double* vca) {
    double fcExponent[kRun];
    for (int j = 0; j < count; ++j) {
        const Frame& f = blockFrame[first + j];
        if (f.retrigger && v.gate) triggerEnv(v);
        vf[j] = prepareControls(v, f, blockDt, fcExponent[j]);
        v.fresh = false;
        vcaStep(v, blockDt);
        vca[j] = v.vcaGain;
    }
    filterRun(v, vf, fcExponent, count);
}

namespace {
// base^y[i] with glibc_pow's bits for each y[i] of n, the non-zero ones in one
// batch; pow(b, ±0) is exactly 1.
template <int N>
void powersUnlessZero(void (*many)(const double*, double*, int), const double* y, double* out, int n) {
    alignas(32) double ys[N + 3] = {}, ps[N + 3];
    int at[N];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = 1.0;
        if (y[i] != 0) {
            ys[m] = y[i];
            at[m++] = i;
        }
    }
    if (m == 0) return;
    many(ys, ps, m);
    for (int i = 0; i < m; ++i) out[at[i]] = ps[i];
}
} // namespace

// prepareVoice's filter values for a run of a voice's frames, whose controls
// are worked out (fcExponent[j] from frame j). Each frame's values are those
// prepareVoice would give it one frame after another: a frame takes the
// previous frame's cut-off when its exponent is the same, and the previous
// frame's coefficients when its clamped cut-off is; only the order of the work
// differs. The chains of the frames that move go stage by stage, so that their
// powers go in batches and each stage's calls, which do not wait for each
// other, overlap.
void Synth::filterRun(Voice& v, VoiceFrame* vf, const double* fcExponent, int count) {
    if (count <= 0) return;
    const double dtOs = blockDt / vf[0].os;
    const double res = params[pResonance];
    const double w = rc.w;
    const bool sameSetting = v.filterKnown && same(res, v.filterRes) && same(sampleRate, v.filterRate) &&
                             same(dtOs, v.filterDtOs) && same(w, v.filterW);
    const double fcMax = std::min(20600.0, 0.47 / dtOs);

    // The cut-offs: the powers of the exponents that moved, below 2^15 (see prepareVoice).
    bool moved[kRun];
    double ys[kRun], powers[kRun];
    int n = 0;
    for (int j = 0; j < count; ++j) {
        const double e = fcExponent[j];
        moved[j] = (j == 0 && !sameSetting) || !same(e, j == 0 ? v.filterExponent : fcExponent[j - 1]);
        if (moved[j] && !(e >= 15.0)) ys[n++] = e;
    }
    powersUnlessZero<kRun>(tv8::glibc_pow_base2_many, ys, powers, n);
    double fc[kRun];
    bool recomputed[kRun];
    int changed[kRun];
    int nc = 0;
    for (int j = 0, i = 0; j < count; ++j) {
        const double before = j == 0 ? v.filterFc : fc[j - 1];
        if (!moved[j]) fc[j] = before;
        else if (fcExponent[j] >= 15.0) fc[j] = fcMax;
        else fc[j] = std::clamp(powers[i++], 1.0, fcMax);
        recomputed[j] = (j == 0 && !sameSetting) || !same(fc[j], before);
        if (recomputed[j]) changed[nc++] = j;
    }
    v.filterExponent = fcExponent[count - 1];

    // The coefficients of the frames whose cut-off changed, stage by stage, as filterCoefficients.
    double g[kRun], hfGain[kRun];
    if (nc > 0) {
        double fcc[kRun], mapAt[kRun], mapLog2[kRun], e[kRun], p[kRun];
        for (int i = 0; i < nc; ++i) {
            fcc[i] = fc[changed[i]] * rc.centsShift;
            if (pc.resAdjusts) fcc[i] *= pc.resAdjust;
            mapAt[i] = std::max(fcc[i], 1.0);
            mapLog2[i] = tv8::glibc_log2(mapAt[i]);
            e[i] = kFcMapC(mapLog2[i]) / 1200;
        }
        powersUnlessZero<kRun>(tv8::glibc_pow_base2_many, e, p, nc);
        for (int i = 0; i < nc; ++i) {
            fcc[i] *= p[i];
            const double tableAt = std::max(fcc[i], 1.0);
            const double tableLog2 = same(tableAt, mapAt[i]) ? mapLog2[i] : tv8::glibc_log2(tableAt);
            e[i] = correctionCents(tableLog2, res, rc.tableBlend) / 1200;
        }
        powersUnlessZero<kRun>(tv8::glibc_pow_base2_many, e, p, nc);
        for (int i = 0; i < nc; ++i) {
            fcc[i] *= p[i];
            const double g0 = tv8::glibc_tan(kPi * std::min(fcc[i], 0.49 / dtOs) * dtOs);
            g[i] = g0 / tv8::glibc_tan(tv8::glibc_atan(w / g0) / 4 + kPi / 4);
            e[i] = -kHfDrop(fc[changed[i]]) / 20;
        }
        powersUnlessZero<kRun>(tv8::glibc_pow_base10_many, e, hfGain, nc);
    }

    // Each frame's values: its own new coefficients, or those it kept.
    double keptG = v.filterG, keptHf = v.filterHfGain, keptK = v.filterK;
    for (int j = 0, i = 0; j < count; ++j) {
        if (recomputed[j]) {
            keptG = g[i];
            keptHf = hfGain[i++];
            keptK = pc.k;
        }
        filterValues(vf[j], fc[j], keptK, keptG, keptHf);
    }
    if (nc > 0) {
        v.filterKnown = true;
        v.filterRes = res;
        v.filterRate = sampleRate;
        v.filterDtOs = dtOs;
        v.filterW = w;
        v.filterFc = fc[count - 1];
        v.filterK = keptK;
        v.filterG = keptG;
        v.filterHfGain = keptHf;
    }
}

double Synth::filterFrame(Voice& v, const VoiceFrame& vf, const Frame& f, uint32_t& noiseGen) {
    const InputConsts ic = inputConsts();
    double y4 = 0, y2 = 0;
    for (int step = 0; step < vf.os; ++step) {
        const double x = filterInput(v, vf, f, step, noiseGen, ic);
        y4 = ladderStep(v, x, vf.g, vf.k, vf.hfGain, y2);
    }
    return params[pFilter12] > 0.5 ? y2 : y4;
}

void Synth::filterFrames(Voice* const* vs, const VoiceFrame* const* vf, int count, const Frame& f, uint32_t* noise,
                         double* y) {
    const InputConsts ic = inputConsts();
    double x[2][kVoices];
    for (int step = 0; step < vf[0]->os; ++step)
        for (int i = 0; i < count; ++i) x[step][i] = filterInput(*vs[i], *vf[i], f, step, noise[i], ic);
    ladderFrames(vs, vf, count, x, y);
}

void Synth::inputRun(Voice* const* vs, int count, const int* rank, int first, int runLength,
                     const VoiceFrame (*vf)[kRun], double (*x)[2][kVoices]) {
    const InputConsts ic = inputConsts();
    const int os = vf[0][0].os;
    // Without FM, two voices at a time in lanes where they can.
    const bool lanes = !(ic.I > 0);
    const int pairs = lanes ? count / 2 : 0;
    for (int j = 0; j < runLength; ++j) {
        const int frame = first + j;
        const Frame& f = blockFrame[frame];
        uint32_t noise[kVoices];
        const VoiceFrame* vfs[kVoices];
        for (int i = 0; i < count; ++i) {
            noise[i] = blockNoise[frame][rank[i]];
            vfs[i] = &vf[i][j];
        }
        for (int step = 0; step < os; ++step) {
            if (pairs > 0) inputPairs(vs, vfs, pairs, f, step, noise, ic, x[j][step]);
            for (int i = 2 * pairs; i < count; ++i) x[j][step][i] = filterInput(*vs[i], vf[i][j], f, step, noise[i], ic);
        }
    }
}

void Synth::ladderFrames(Voice* const* vs, const VoiceFrame* const* vf, int count, const double (*x)[kVoices],
                         double* y) {
    // Two lanes a pair; a missing partner repeats the last voice.
    double g[kVoices], k[kVoices], hf[kVoices], xs[kVoices], y4[kVoices], y2[kVoices];
    const int lanes = (count + 1) & ~1;
    for (int i = 0; i < lanes; ++i) {
        const VoiceFrame& w = *vf[std::min(i, count - 1)];
        g[i] = w.g;
        k[i] = w.k;
        hf[i] = w.hfGain;
    }
    for (int step = 0; step < vf[0]->os; ++step) {
        for (int i = 0; i < lanes; ++i) xs[i] = x[step][std::min(i, count - 1)];
        switch (lanes) {
        case 2: ladderLanes<1>(vs, count, xs, g, k, hf, y4, y2); break;
        case 4: ladderLanes<2>(vs, count, xs, g, k, hf, y4, y2); break;
        default: ladderLanes<3>(vs, count, xs, g, k, hf, y4, y2); break;
        }
    }
    const bool twelve = params[pFilter12] > 0.5;
    for (int i = 0; i < count; ++i) y[i] = twelve ? y2[i] : y4[i];
}

double Synth::renderVoice(Voice& v, const Frame& f, double dt, uint32_t& noiseGen) {
    const VoiceFrame vf = prepareVoice(v, f, dt);
    const double y = filterFrame(v, vf, f, noiseGen);
    v.fresh = false;
    return amplify(v, y, dt);
}

double Synth::distort(double x) {
    const double d = params[pDistortion];
    if (d <= 0) return x;
    const double gain = driveGainKept.get(d, [](double x) { return kDriveGain(x); });
    const double wet = std::min(d / 0.2, 1.0);
    const double clip = 0.0833;
    const double* h = kDriveTaps.h;
    for (int j = 5; j > 0; --j) driveIn[j] = driveIn[j - 1];
    driveIn[0] = gain * x;
    for (int q = 0; q < 4; ++q) {
        for (int j = 20; j > 0; --j) driveClip[j] = driveClip[j - 1];
        double acc = 0;
        for (int j = 0; q + 4 * j <= 20; ++j) acc += h[q + 4 * j] * driveIn[j];
        driveClip[0] = std::clamp(4 * acc, -clip, clip);
    }
    double out = 0;
    for (int i = 0; i < 21; ++i) out += h[i] * driveClip[i];
    return (1 - wet) * x + wet * out;
}

} // namespace brown
