/*
 * Implements one monophonic voice, oversampled twice. Key presses go into a held-key list, and the
 * note to play is picked by priority. Parameters live in p_ as values from 0 to 1; a change sets
 * dirty_, and refresh() then recomputes the derived coefficients. For each oversampled sample,
 * control() advances glide, the envelopes, LFO, vibrato, oscillator 3, modulation, drift and
 * noise, and produces pitches and a cut-off exponent; sound() then runs oscillators 1 and 2, the
 * mix and the filters. processFrames() handles four output frames at a time: exp2 and tanh run in
 * lanes, then a 47-tap FIR on two rings reduces the two samples of each frame to one output frame.
 */
#include "synths/ulvara/UlvaraSynth.h"

#include "audio/GlibcDispatch.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace ulvara {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLog2Of440 = 8.7813597135246596;  // log2(440)

#ifdef TV8_GLIBC_HARDWARE
// Evaluated once, during static initialisation, and read by process() on every block.
const bool hasAvx2 = tv8::glibc_detail::processorHasAvx2();
#endif

// Parameters that move no part of the sound are left at 0.
constexpr std::array<float, kNumParams> makeDefaults()
{
    std::array<float, kNumParams> d{};
    d[0] = d[1] = d[2] = d[3] = d[4] = d[5] = d[6] = d[7] = d[8] = 0.5f;
    d[12] = 0.7f;
    d[16] = 0.5f;
    d[19] = d[22] = 0.0222222228f;
    d[20] = d[23] = 1.0f;
    d[24] = 0.159663871f;
    d[26] = 0.666666687f;
    d[27] = 0.5f;
    d[30] = 0.5f;
    d[41] = d[43] = d[45] = d[46] = d[47] = d[48] = d[49] = 0.5f;
    d[50] = d[51] = d[52] = 0.5f;
    d[54] = d[55] = d[58] = 0.5f;
    d[59] = 0.5f;
    d[60] = 0.496062994f;
    d[62] = d[63] = 0.5f;
    d[66] = 0.411764741f;
    d[75] = 0.0416666679f;
    d[76] = 0.5f;
    d[87] = d[88] = 0.7f;
    return d;
}

constexpr std::array<std::uint32_t, kNumParams> makeIds()
{
    // Each id is a fixed base plus 7 * i + 3, so different indices give different ids. For
    // example, index 2 gets base + 17. setParamId() searches this table.
    std::array<std::uint32_t, kNumParams> ids{};
    for (int i = 0; i < kNumParams; ++i)
        ids[static_cast<std::size_t>(i)] = 0x554C0000u + static_cast<std::uint32_t>(i) * 7u + 3u;
    return ids;
}

// Calibration tables.
constexpr double PORTA_V[] = {0, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4};
// Each calibration X/Y pair has the same length, as lin() requires: both arrays share its template
// size N.
constexpr double PORTA_T90[] = {0, 0.1176795559, 0.27599324, 0.5054692366, 1.170355255, 1.560719097,
                                2.0338029467543173};
constexpr double VCO1_TUNE_LOGF[] = {5.031359714, 5.531359714, 5.614693047, 6.031359714, 6.531359714,
                                     7.031359714, 7.531359714, 8.031359714, 8.531359714, 8.614693047,
                                     9.031359714, 9.531359714, 10.03135971, 10.53135971, 10.61469305,
                                     11.03135971};
constexpr double VCO1_TUNE_C[] = {-0.6128619449, 0.2492606854, 0.4038788511, 0.0002793500449,
                                  -0.924754779,  -1.829453236, -2.369188244, -2.817157106,
                                  -3.128082111,  -3.128777133, -3.306438868, -3.464577864,
                                  -3.561690441,  -3.638345267, -3.63271959,  -3.683981318};
constexpr double VCO2_TUNE_LOGF[] = {6.031359714, 8.031359714, 8.831359714, 10.03135971};
constexpr double VCO2_TUNE_C[] = {-3.89003453, -1.415146566, -0.9331003593, -0.5823384219};
constexpr double OSC_LVL_LOGF[] = {5.031218731, 5.529820947, 6.031218731, 6.531381461, 7.031218731,
                                   7.530601415, 8.030667136, 8.530601415, 9.030667136, 9.530796466,
                                   10.03080505, 10.53079647, 11.0307361,  11.53074771, 12.03077058,
                                   13.03075334, 13.53101587};
constexpr double OSC_LVL_DB[] = {-0.1401220165, -0.03387088288, 0,           -0.005153600881,
                                 -0.03806220943, -0.09697591559, -0.1876747448, -0.3208737704,
                                 -0.5152085238, -0.79981045,    -1.220927478, -1.803988721,
                                 -2.717516486,  -4.158514341,   -6.551309542, -20.66744458,
                                 -120};
constexpr double FM_X[] = {0.2, 0.4, 0.5, 0.6, 0.8, 1};
constexpr double FM_ENV_CAL[] = {0.9437118102, 1.015950422, 1.019786953,
                                 1.018942818,  1.011291944, 1.001581686};
constexpr double FM_LFO_CAL[] = {0.9320204878, 1.002108084, 1.011943261,
                                 1.014077471,  1.012794761, 1.007303748};
constexpr double ENV2VCF_D[] = {0.5, 0.55, 0.6, 0.65, 0.675, 0.7, 0.75, 0.8, 0.9, 1};
constexpr double ENV2VCF_DV[] = {0,            0.1528160429, 0.2627207421, 0.3522961928,
                                 0.3923988884, 0.4305194583, 0.4999756758, 0.5642374712,
                                 0.6927610619, 0.75};
constexpr double VCF_MAP_V[] = {0,    0.05, 0.1, 0.15, 0.2,   0.25, 0.3, 0.35, 0.375, 0.4, 0.45, 0.5,
                                0.55, 0.6,  0.625, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9,   0.95, 1};
constexpr double VCF_MAP_F_LOG[] = {5.321928095, 5.321928095, 5.392317423, 5.672425342, 6.040114324,
                                    6.799178644, 7.595314404, 8.396012021, 8.774504141, 9.131449371,
                                    9.793697811, 10.39592599, 10.94161234, 11.44369502, 11.68247958,
                                    11.90708052, 12.33688705, 12.73935193, 13.1140846,  13.46612958,
                                    13.79940272, 14.11039938, 14.4252159};
constexpr double VEL_X[] = {1, 32, 64, 96, 127};
constexpr double VEL_CUT_P05[] = {0.00005141198384, 0.04638172601, 0.3474003224, 1.034038704,
                                  2.00439223};
constexpr double VEL_CUT_P1[] = {0.001459555292, 0.1769516648, 1.191142503, 2.906553616, 3.727883135};
constexpr double VEL_CUT_M1[] = {0.001209143384, -0.1878776125, -2.008993825, -5.088531161,
                                 -5.090181384};
constexpr double AT_X[] = {0, 32, 64, 96, 127};
constexpr double AT_CUT_P05[] = {-0.001207662793, 0.3460818935, 1.183477661, 2.202194037, 3.180982212};
constexpr double AT_CUT_P1[] = {0, 0.6512230228, 2.027194405, 3.445495508, 3.726772942};
constexpr double AT_CUT_M1[] = {0.0002239556453, -0.8354559808, -5.088649917, -5.089029455,
                                -5.089730102};
constexpr double VCF_RES[] = {0, 0.25, 0.5, 0.6, 0.75, 0.9, 1};
constexpr double VCF_Q[] = {0.46, 0.6, 1.76282068, 2.638451781, 4.830219048, 7.72622519, 10.58837848};
constexpr double VEL_AMP_P05[] = {0.007706415431, 1.314050819, 3.290956219, 5.308801322, 5.952945289};
constexpr double VEL_AMP_P1[] = {0.01576797934, 2.451825243, 5.650069384, 5.953059338, 5.953017523};
constexpr double VEL_AMP_M05[] = {-0.007944382361, -1.553213249, -5.417352301, -16.71075567, -120};
constexpr double VEL_AMP_M1[] = {-0.01586281889, -3.450644367, -23.08461813, -120, -120};
constexpr double TRK_AMT[] = {0, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};
constexpr double TRK_NOTES[] = {36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96};
// There are 8 rows, one for each TRK_AMT entry, and 11 columns, one for each TRK_NOTES entry. The
// row for amount 0.5 is all zero, so a centred key track adds no cut-off shift.
constexpr double TRK_SHIFT[8][11] = {
    {3.012616306, 2.400632486, 1.614650702, 0.5022410774, -1.239414666, -2.561572997, -3.988605681,
     -5.415638366, -6.84267105, -8.269703734, -9.696736418},
    {1.879590656, 1.438368502, 0.9165489549, 0.2641100414, -0.5594229591, -1.662473781, -3.216212249,
     -4.469492287, -5.797886932, -7.126281577, -8.454676222},
    {1.086564953, 0.8072487497, 0.4981573741, 0.1290173068, -0.2638917011, -0.7208876971,
     -1.223400897, -1.812938972, -2.417136237, -3.105265971, -3.737440726},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1.705246023, -1.114449143, -0.5924742983, -0.1449170612, 0.2367814008, 0.5785414049,
     0.8630169091, 1.10793435, 1.331162105, 1.502261285, 1.656762924},
    {-4.015599235, -2.830607379, -1.310394419, -0.2930131151, 0.4649181019, 1.058971942, 1.529637783,
     1.915319165, 2.244824211, 2.489891139, 2.705739269},
    {-5.096030179, -3.624387496, -2.267616386, -0.4513589864, 0.6756689792, 1.47320659, 2.074237953,
     2.547007928, 2.934503941, 3.378849262, 3.808982256},
    {-7.763698461, -5.543237336, -3.570309838, -0.6072478309, 0.8706124119, 1.836901844, 2.531422478,
     3.063636886, 3.704055444, 4.317422965, 4.930790485},
};
// Indexed by lround(20 * p75), which runs from 0 to 20: one entry for each of the 21 steps.
constexpr double BEND_RANGE[] = {0, 2, 5, 7, 10, 12, 14, 17, 19, 22, 24, 26, 29, 31, 34, 36, 38, 41, 43, 46, 48};
// Indexed by lround(20 * p26). For example, p26 = 0.65 gives index 13 and 0.25 quarters.
constexpr double LFO_SYNC_QUARTERS[] = {4,    3,   2,   2,     1.75, 1.5,  1.5,           1.25,
                                        1,    0.75, 0.5, 0.5,  0.375, 0.25, 0.25,          0.1875,
                                        0.125, 0.0833333333, 0.0625, 0.0625, 0.03125};

template <std::size_t N>
double lin(const double (&X)[N], const double (&Y)[N], double x)
{
    // A piecewise-linear lookup held at the end values. A NaN x fails this test and returns Y[0].
    // For example, lin(PORTA_V, PORTA_T90, 0.03) lands between 0.02 and 0.05 with t = 1/3, so it
    // returns about 0.1177 + 0.1583 / 3 ≈ 0.1705.
    if (!(x > X[0]))
        return Y[0];
    if (x >= X[N - 1])
        return Y[N - 1];
    std::size_t i = 1;
    // A linear scan over an X that must increase. It stops at N - 2, so X[i] is always a valid
    // upper bound.
    for (; i < N - 1 && x > X[i]; ++i) {
    }
    // X[i-1] < x <= X[i]
    const double t = (x - X[i - 1]) / (X[i] - X[i - 1]);
    return Y[i - 1] + t * (Y[i] - Y[i - 1]);
}

// Catmull-Rom over the key-tracking notes, with mirrored end neighbours.
double cr(double x, const double* xs, const double* ys, int n)
{
    // Catmull-Rom passes through the table points: u = 0 gives y1 and u = 1 gives y2. Outside the
    // notes, the end values are held.
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    int i = 0;
    // Finds the segment i with xs[i] <= x < xs[i + 1]. Past the end neighbours, y0 and y3 are
    // mirrored, for example 2 * ys[0] - ys[1].
    while (i < n - 2 && x >= xs[i + 1])
        ++i;
    const double u = (x - xs[i]) / (xs[i + 1] - xs[i]);
    const double y0 = i > 0 ? ys[i - 1] : 2 * ys[0] - ys[1];
    const double y1 = ys[i];
    const double y2 = ys[i + 1];
    const double y3 = i + 2 < n ? ys[i + 2] : 2 * ys[n - 1] - ys[n - 2];
    return 0.5 * ((-y0 + 3 * y1 - 3 * y2 + y3) * u * u * u + (2 * y0 - 5 * y1 + 4 * y2 - y3) * u * u
                  + (y2 - y0) * u + 2 * y1);
}

inline double blep(double t, double h)
{
    // A polynomial residual for a step, h wide on each side of a wrap. It rises from -1 at t = 0
    // to 0 at t = h, and from 0 at t = 1 - h to +1 at t = 1. Callers pass h as twice the phase
    // increment per sample.
    if (t < h) {
        const double r = t / h;
        return 2 * r - r * r - 1;
    }
    if (t > 1 - h) {
        const double r = (t - 1) / h;
        return r * r + 2 * r + 1;
    }
    return 0;
}

// Four (two) lanes of doubles, each lane with its own operations in order
// (the build splits them into pairs where the processor has no wider ones).
typedef double Lanes __attribute__((vector_size(32)));
typedef double Pair __attribute__((vector_size(16)));

// trunc rounds toward zero, so the result takes the sign of x. The callers pass positive
// arguments, such as ph - pw + 1.
inline double frac(double x) { return x - std::trunc(x); }

inline double nextRandom(std::uint32_t& x)
{
    // A linear congruential step that wraps modulo 2^32. The top 24 bits, scaled by 2^-23 and
    // shifted by 1, give a value in [-1, 1); for example, x >> 8 = 2^23 gives 0.
    x = 1664525u * x + 1013904223u;
    return static_cast<double>(x >> 8) * (1.0 / 8388608.0) - 1.0;
}

// log2 of the frequency of a pitch in cents (6900 = A4 = 440 Hz).
inline double log2FreqOf(double cents) { return (cents - 6900.0) / 1200.0 + kLog2Of440; }
// The frequency is 440 * exp2(octavesFromA4(cents)).
inline double octavesFromA4(double cents) { return (cents - 6900.0) / 1200.0; }
// freqOf(6900) is 440 Hz, and freqOf(8100), one octave up, is 880 Hz.
inline double freqOf(double cents) { return 440.0 * tv8::glibc_exp2(octavesFromA4(cents)); }

inline double pow4(double e)
{
    const double e2 = e * e;
    return e2 * e2;
}

// A velocity or pressure curve with a half-way table: k in -1..1.
template <std::size_t N>
double curve(double k, const double (&X)[N], const double (&P05)[N], const double (&P1)[N],
             const double (&M1)[N], double x)
{
    // For 0 < k <= 0.5 the half-way table is scaled linearly; above that, the result blends toward
    // P1, so k = 0.75 gives half + 0.5 * (P1 - half). Negative k scales M1 alone.
    if (k > 0) {
        const double half = lin(X, P05, x);
        return k <= 0.5 ? 2 * k * half : half + 2 * (k - 0.5) * (lin(X, P1, x) - half);
    }
    if (k < 0)
        return -k * lin(X, M1, x);
    return 0;
}

} // namespace

const std::array<float, kNumParams> PARAM_DEF = makeDefaults();
const std::array<std::uint32_t, kNumParams> PARAM_ID = makeIds();

Synth::Synth(double sampleRate) : Synth(sampleRate, nullptr) {}

Synth::Synth(double sampleRate, Synth* donor)
    : sampleRate_(sampleRate), overRate_(2.0 * sampleRate), dt_(1.0 / (2.0 * sampleRate))
{
    // Takes the donor's held-key storage and empties it, so the reserve below need not allocate
    // when that storage already holds 128 entries. renew() relies on this.
    if (donor) {
        held_.swap(donor->held_);
        held_.clear();
    }
    for (int i = 0; i < kNumParams; ++i)
        p_[static_cast<std::size_t>(i)] = PARAM_DEF[static_cast<std::size_t>(i)];
    // Each key at most once: 128 entries cover every MIDI note without growing.
    held_.reserve(128);

    // A 47-tap low-pass for the reduction to one sample per frame. It is an ideal response at 0.45
    // of the output Nyquist, shaped by a Blackman window; the centre tap uses the sinc limit 0.45.
    // Dividing by the sum gives the filter unity gain at DC.
    double sum = 0;
    for (int i = 0; i < 47; ++i) {
        const double m = i - 23;
        const double s = (i == 23) ? 0.45 : 0.45 * tv8::glibc_sin(0.45 * kPi * m) / (0.45 * kPi * m);
        const double w =
            0.42 - 0.5 * tv8::glibc_cos(2 * kPi * i / 46.0) + 0.08 * tv8::glibc_cos(4 * kPi * i / 46.0);
        fir_[static_cast<std::size_t>(i)] = s * w;
        sum += s * w;
    }
    for (double& c : fir_)
        c /= sum;

    // A cookbook biquad low-pass with Q = 1/√2 (alpha = sin w / (2Q)). Its corner is 0.390625 of
    // the output rate, for example 18750 Hz at 48 kHz.
    const double w = 2 * kPi * 0.390625 * sampleRate_ / overRate_;
    const double alpha = tv8::glibc_sin(w) / 1.41421356;
    const double cw = tv8::glibc_cos(w);
    sb0_ = (1 - cw) / 2 / (1 + alpha);
    sb1_ = (1 - cw) / (1 + alpha);
    sb2_ = sb0_;
    sa1_ = -2 * cw / (1 + alpha);
    sa2_ = (1 - alpha) / (1 + alpha);

    // At 48 kHz the power term is 1, so the ceiling is 16750 Hz, well under 0.45 * 96000.
    cutoffTop_ = std::min(0.45 * overRate_, tv8::glibc_pow(sampleRate_ / 48000.0, 0.16) * 16750.0);
    driftScale_ = 0.048 / std::sqrt(kPi * dt_);
}

void Synth::renew()
{
    // Rebuilds the voice from scratch: defaults, silent state and an empty held list.
    // Move-assigning the fresh voice keeps the held-key storage.
    Synth fresh(sampleRate_, this);
    *this = std::move(fresh);
}

void Synth::setParam(int index, double v)
{
    // Indices outside the table are ignored; values are clamped to the range 0 to 1.
    if (index < 0 || index >= kNumParams)
        return;
    if (!(v >= 0))
        v = 0;  // NaN lands at 0 like a negative value
    v = std::min(v, 1.0);
    double& slot = p_[static_cast<std::size_t>(index)];
    // Only a real change sets dirty_, so repeating a value costs no refresh().
    if (slot != v) {
        slot = v;
        dirty_ = true;
    }
}

void Synth::setParamId(std::uint32_t id, double v)
{
    // A linear search by id; an unknown id changes nothing.
    for (int i = 0; i < kNumParams; ++i)
        if (PARAM_ID[static_cast<std::size_t>(i)] == id) {
            setParam(i, v);
            return;
        }
}

int Synth::octave() const
{
    // The thresholds lie between the choice values 0, 0.25, 0.5, 0.75 and 1. The default 0.5 gives
    // octave 0, and 0.75 gives +1.
    const double v = p_[63];
    if (v < 0.1375)
        return -2;
    if (v < 0.3625)
        return -1;
    if (v < 0.6375)
        return 0;
    if (v < 0.8625)
        return 1;
    return 2;
}

int Synth::selectNote() const
{
    if (held_.empty())
        return -1;
    const double a = p_[62];
    // The middle band (choice 0.5) picks the latest key, the back of held_, because noteOn() moves
    // each key there. Below it the lowest key wins; above it, the highest.
    if (a >= 0.275 && a < 0.725)
        return held_.back();
    int best = held_.front();
    for (int n : held_)
        if (a < 0.275 ? n < best : n > best)
            best = n;
    return best;
}

void Synth::noteOn(int n, int v)
{
    // A note start with velocity 0 counts as a release.
    if (v <= 0) {
        noteOff(n);
        return;
    }
    // A key pressed again is moved to the back instead of being added twice. The note started is
    // the priority choice, which need not be n. The envelopes retrigger only when mono() holds and
    // the gate is already open.
    auto it = std::find(held_.begin(), held_.end(), n);
    if (it != held_.end())
        held_.erase(it);
    held_.push_back(n);
    startNote(selectNote(), v, mono() && gate_);
}

void Synth::noteOff(int n)
{
    auto it = std::find(held_.begin(), held_.end(), n);
    // Releasing a key that is not held does nothing.
    if (it == held_.end())
        return;
    held_.erase(it);
    if (held_.empty()) {
        // With the last key up, both envelopes go straight to release, with no gap.
        gate_ = false;
        env1_.stage = env2_.stage = 3;
        env1_.gap = env2_.gap = 0;
        return;
    }
    const int chosen = selectNote();
    // If releasing a key leaves the chosen note unchanged, for example when a lower key goes up
    // under highest priority, nothing else changes.
    if (chosen == note_)
        return;
    // The remaining priority note plays with the last velocity.
    startNote(chosen, velocity_, mono());
}

void Synth::gateGap()
{
    // Both envelopes release for 0.0037 s of gap; envTick() then restarts their attack from the
    // level they fell to.
    env1_.stage = env2_.stage = 3;
    env1_.gap = env2_.gap = 0.0037;
}

void Synth::startNote(int n, int v, bool retrigger)
{
    // Pitch is in cents, 100 per semitone, so note 69 becomes 6900, which is 440 Hz.
    const double target = 100.0 * n;
    glideTarget_ = target;
    const double t90 = p_[64] <= 0 ? 0.0 : lin(PORTA_V, PORTA_T90, p_[64]);
    if (t90 > 0) {
        const double f = freqOf(target);
        glideElapsed_ = 0;
        // At a target of 261.63 Hz the frequency factor is 1; higher targets get shorter glides.
        glideDuration_ = t90 / 0.8660659830736148 * tv8::glibc_pow(f / 261.63, -0.115);
        // The glide starts from the current pitch_, so a glide cut off half-way continues from
        // where it was.
        glideStartRatio_ = tv8::glibc_exp2(pitch_ / 1200.0);
        glideTargetRatio_ = tv8::glibc_exp2(target / 1200.0);
    } else {
        pitch_ = target;
        glideDuration_ = 0;
        glideElapsed_ = 0;
    }

    note_ = n;
    velocity_ = v;
    dirty_ = true;
    // An open gate with retrigger passes through a short release gap; a closed gate starts both
    // attacks at once from their current levels.
    if (gate_) {
        if (!retrigger)
            return;  // legato: only the pitch moves
        gateGap();
    } else {
        env1_.stage = env2_.stage = 1;
        env1_.gap = env2_.gap = 0;
    }
    gate_ = true;

    lfoAge_ = 0;
    // The retrigger switch p38 sets the phase by shape. Triangle starts at 0.25 and ramp at 0.5,
    // so both begin at an output of 0; sine starts at 0.
    if (p_[38] >= 0.5) {
        const double shape = p_[37];
        lfoPhase_ = shape < 0.125 ? 0.25 : (shape >= 0.275 && shape < 0.525) ? 0.5 : 0.0;
    }
    if (p_[32] >= 0.5)
        phase3_ = 0;
}

void Synth::pitchBend(int value)
{
    // The 14-bit value maps to a range from -1 at 0 to +1 at 16383, with 8192 at centre. For
    // example, 16383 with p75 = 0.1 selects 5 semitones, so bendCents_ is 500.
    value = std::clamp(value, 0, 16383);
    const double range = BEND_RANGE[std::lround(20.0 * p_[75])];
    const double x = (value - 8192) / (value >= 8192 ? 8191.0 : 8192.0);
    // std::min keeps bend_ at or below 36 semitones.
    bend_ = std::min(x * range, 36.0);
    bendCents_ = 100 * bend_;
}

void Synth::aftertouch(int value)
{
    // refresh() reads pressure for the cut-off, the amp and, through updateRate(), the LFO rate.
    pressure_ = std::clamp(value, 0, 127);
    dirty_ = true;
}

__attribute__((always_inline)) inline void Synth::envTick(Env& env, int which, double s)
{
    // Stage 0 is idle. Stage 1 moves toward 1.0524, so the attack reaches 1 in finite time and
    // then switches to decay. Stage 2 moves exponentially toward the sustain level s. Stage 3
    // releases; when a gap runs out it goes back to attack, and otherwise it goes idle below 1e-9.
    switch (env.stage) {
    case 1:
        env.level += attackCoef_[which] * (1.0524 - env.level);
        if (env.level >= 1) {
            env.level = 1;
            env.stage = 2;
        }
        break;
    case 2:
        env.level = s + (env.level - s) * decayMul_[which];
        break;
    case 3:
        env.level *= decayMul_[which];
        if (env.gap > 0) {
            env.gap -= dt_;
            if (env.gap <= 0) {
                env.gap = 0;
                env.stage = 1;
            }
        } else if (env.level < 1e-9) {
            env.level = 0;
            env.stage = 0;
        }
        break;
    default:
        break;
    }
}

void Synth::refresh()
{
    // Derives every coefficient that depends only on parameters, velocity, pressure or the note.
    // control() calls it before ticking the envelopes, so the coefficients it sets are current for
    // that tick.
    dirty_ = false;
    const double* p = p_.data();
    const double vel = velocity_;
    const double P = pressure_;
    oct_ = octave();
    // p76 sets a reference from 430 to 450 Hz. At 1.0 this gives 1200 * log2(450/440) ≈ +38.9
    // cents.
    tuneCents_ = 1200.0 * tv8::glibc_log2((20 * p[76] + 430) / 440.0);

    // Envelopes: velocity lengthens the attack (k > 0) or shortens it (k < 0).
    for (int e = 0; e < 2; ++e) {
        double a = p[e == 0 ? 18 : 21];
        const double d = p[e == 0 ? 19 : 22];
        const double k = 2 * p[e == 0 ? 48 : 49] - 1;
        double factor = 1;
        if (k > 0)
            a += tv8::glibc_pow((vel < 2 ? 0 : vel - 1) / 126.0, 1.73) * k * 0.525;
        else if (k < 0)
            factor = std::max(0.003, 1 + k * std::min(1.0, vel / 48.0));
        // A parameter of 1 gives a 4.752 s attack constant, floored at 0.00215 s. The decay
        // constant is d * 9.9036, so d = 0.1 gives about 0.99 s, and decayMul_ is its factor per
        // oversampled sample.
        const double time = factor * a * 4.752;
        attackCoef_[e] = 1 - tv8::glibc_exp(-dt_ / std::max(0.00215, time));
        const double tau = std::max(0.0049, d * 9.9036);
        decayMul_[e] = tv8::glibc_exp(-dt_ / tau);
    }

    c3Velocity_ = 0;
    {
        // Cents added to oscillator 3 only for p52 above centre. At velocity 127 the amount is k *
        // 3508; at 64, k * 129.
        const double k = 2 * p[52] - 1;
        if (k > 0)
            c3Velocity_ = k * (vel > 64 ? (vel - 64) * 3379.0 / 63.0 + 129 : (vel - 1) * 129.0 / 63.0);
    }

    for (int o = 0; o < 2; ++o) {
        const double amount = p[o == 0 ? 7 : 8];
        const double velAmount = p[o == 0 ? 45 : 46];
        const double sel = p[o == 0 ? 9 : 10];
        fmScale_[o] = 0;
        // FM is active only below centre. With amount 0 and a centred velocity amount, d = 1, so
        // envelope FM gives 1138 * 1.00158 ≈ 1139.8 cents per unit of source.
        if (amount < 0.5) {
            const double d = std::clamp(
                2 * (0.5 - amount) + (velAmount < 0.5 ? (1 - 2 * velAmount) * vel / 127.0 * 0.43 : 0.0), 0.0,
                1.0);
            fmScale_[o] = sel < 0.275 ? 1138 * tv8::glibc_pow(d, 2.6) * lin(FM_X, FM_ENV_CAL, d)
                                      : 452.5 * tv8::glibc_pow(d, 2.58) * lin(FM_X, FM_LFO_CAL, d);
        }
    }

    // Up to +6 dB at velocity 127 with p50 = 1. At or below centre the exponent is 0 and the gain
    // is 1.
    g1_ = tv8::glibc_pow(10.0, 6 * std::max(0.0, 2 * p[50] - 1) * tv8::glibc_pow(vel / 127.0, 1.4) / 20);
    g2_ = tv8::glibc_pow(10.0, 6 * std::max(0.0, 2 * p[51] - 1) * tv8::glibc_pow(vel / 127.0, 1.4) / 20);
    g3_ = 1;
    // Below centre, p52 sets oscillator 3's level by velocity; above centre, it moves the pitch
    // (c3Velocity_).
    if (p[52] < 0.5) {
        const double dv = vel > 64 ? (vel - 64) * 3.8 / 63 + 3.3 : (vel - 1) * 3.3 / 63;
        g3_ = tv8::glibc_pow(10.0, dv * (1 - 2 * p[52]) / 20);
    }

    // Symmetric about the centre: 0.5 gives 0, 1 gives +0.75 and 0 gives -0.75.
    env2Vcf_ = p[16] >= 0.5 ? lin(ENV2VCF_D, ENV2VCF_DV, p[16]) : -lin(ENV2VCF_D, ENV2VCF_DV, 1 - p[16]);

    // Key tracking: interpolate between the two neighbouring amount rows.
    {
        // With no note, 60 is used. The default p60 of 63/127 rounds to 63, so keyNote is the note
        // itself.
        const double keyNote = (note_ < 0 ? 60 : note_) + std::lround(127 * p[60]) - 63;
        const double amt = p[59];
        int i = 0;
        // i counts TRK_AMT[1..6] below amt, so rows i and i + 1 both exist. For amt = 0.5, i = 2
        // and t = 1, giving the all-zero row 3.
        for (int j = 1; j <= 6; ++j)
            if (TRK_AMT[j] < amt)
                ++i;
        const double t = std::clamp((amt - TRK_AMT[i]) / (TRK_AMT[i + 1] - TRK_AMT[i]), 0.0, 1.0);
        const double a = cr(keyNote, TRK_NOTES, TRK_SHIFT[i], 11);
        const double b = cr(keyNote, TRK_NOTES, TRK_SHIFT[i + 1], 11);
        cutOctaves_ = a + t * (b - a);
    }
    cutOctaves_ += curve(2 * p[41] - 1, VEL_X, VEL_CUT_P05, VEL_CUT_P1, VEL_CUT_M1, vel);
    cutOctaves_ += curve(2 * p[54] - 1, AT_X, AT_CUT_P05, AT_CUT_P1, AT_CUT_M1, P);

    // The excess over the minimum Q of 0.46; sound() adds 0.46 back.
    resonance_ = lin(VCF_RES, VCF_Q, p[13]) - 0.46;
    mode_ = std::clamp(p[14] + tv8::glibc_pow(vel / 127.0, 1.5) * std::max(0.0, 2 * p[43] - 1), 0.0, 1.0);

    // Like curve(), but the negative side has its own half-way table.
    double dB;
    const double kv = 2 * p[47] - 1;
    if (kv > 0) {
        const double half = lin(VEL_X, VEL_AMP_P05, vel);
        dB = kv <= 0.5 ? 2 * kv * half : half + 2 * (kv - 0.5) * (lin(VEL_X, VEL_AMP_P1, vel) - half);
    } else if (kv < 0) {
        const double half = lin(VEL_X, VEL_AMP_M05, vel);
        dB = kv >= -0.5 ? 2 * (-kv) * half : half + 2 * (-0.5 - kv) * (lin(VEL_X, VEL_AMP_M1, vel) - half);
    } else {
        dB = 0;
    }
    // Full pressure adds or takes away up to 5.95 dB.
    dB += (2 * p[55] - 1) * 5.95 * P / 127;
    // Dividing by 0.53 cancels the 0.53 in arg. For small signals, gain * tanh(0.53 * out) ≈
    // 10^(dB/20) * p87 * p88 * out.
    outGain_ = tv8::glibc_pow(10.0, dB / 20) / 0.53 * p[87] * p[88];

    // No exponent will equal this value, so the next control() marks the cut-off as new and
    // sound() recomputes Q.
    filterKey_ = 1e300;  // the resonance may have changed

    octCents_ = 1200.0 * oct_;
    // ±2400 cents, two octaves either way, with 0.5 at zero.
    oscOffset_[0] = (p[0] - 0.5) * 4800;
    oscOffset_[1] = (p[1] - 0.5) * 4800;
    oscOffset_[2] = (p[27] - 0.5) * 4800;
    // A rate from 0.1 to 12 Hz, times 1.09, turned into a phase step per oversampled sample.
    vibInc_ = (11.9 * p[66] + 0.1) * 1.09 * dt_;
    vibDepth_ = p[67] * 117.5 * (1.0247 - 0.051 * p[66]);
    introTime_ = 10 * p[39];
    for (int o = 0; o < 2; ++o) {
        const double mix = p[4 + o];
        // A mix below 0.5 gives some saw and no pulse; above 0.5, some pulse and no saw.
        sawAmount_[o] = std::max(0.0, 1 - 2 * mix);
        pulseAmount_[o] = std::max(0.0, 2 * mix - 1);
        const double w = p[2 + o];
        const double amount = p[7 + o];
        // Widths below 0.1 are compressed to the range 0.02 to 0.1, and widths above 0.9 are
        // capped. The same centred control means FM below 0.5 and pulse-width modulation above it.
        pwBase_[o] = w < 0.1 ? 0.8 * w + 0.02 : std::min(0.9, w);
        pwMod_[o] = amount > 0.5;
        pwDepth_[o] = amount - 0.5;
        pwFixed_[o] = std::clamp(pwBase_[o] + 0.0, 0.02, 0.98);
    }
    // p6 crossfades oscillator 3 (at 0) against noise (at 1).
    mix3_ = g3_ * std::max(0.0, 1 - 2 * p[6]);
    noiseAmount_ = std::max(0.0, 2 * p[6] - 1);
    oneMinusMode_ = 1 - mode_;
    // With no depth the envelope's term is +0 whatever its level (the level's
    // fourth power is never negative), and the control is p12 + 0.
    cutoffMoves_ = !(p[15] < 0.275) || env2Vcf_ != 0;
    cutoffFixed_ = p[12] + 0.0;
    updateRate();
}

void Synth::updateRate()
{
    const double* p = p_.data();
    double rate;
    // For example, 120 bpm with p26 = 0.65 (0.25 quarters) gives 2 / (4 * 0.25) = 2 Hz. Without
    // sync, the rate runs from 0.1 to 12 Hz.
    if (p[25] >= 0.5)
        rate = tempo / 60.0 / (4.0 * LFO_SYNC_QUARTERS[std::lround(20.0 * p[26])]);
    else
        rate = 0.1 + 11.9 * p[24];
    {
        const double q = 2 * p[58] - 1;
        const double pr = pressure_ / 127.0;
        // Pressure draws the rate toward 12 Hz (q > 0) or toward 0.1 Hz (q < 0), in proportion to
        // q and pressure.
        if (q > 0)
            rate += (12 - rate) * q * pr;
        else if (q < 0)
            rate += (rate - 0.1) * q * pr;
    }
    lfoRate_ = rate;
    // Recorded so that control() calls updateRate() again when the tempo changes.
    rateTempo_ = tempo;
}

__attribute__((always_inline)) inline double Synth::lfoValue(double rate)
{
    lfoPhase_ += rate * dt_;
    if (lfoPhase_ >= 1 || lfoPhase_ < 0) {  // a negative tempo must not run the phase away
        // A new held random value is drawn at each wrap, for the noise shape.
        lfoPhase_ -= std::floor(lfoPhase_);
        lfoHeld_ = nextRandom(genLfo_);
    }
    const double ph = lfoPhase_;
    const double shape = p_[37];
    // The thresholds fall between the choice values 0, 0.2, 0.4, 0.6, 0.8 and 1.
    if (shape < 0.125)
        return 1 - 4 * std::fabs(ph - 0.5);
    if (shape < 0.275)
        return tv8::glibc_sin(2 * kPi * ph);
    if (shape < 0.525)
        return 2 * ph - 1;
    if (shape < 0.675)
        return ph < 0.5 ? 1.0 : 0.0;
    if (shape < 0.925)
        return ph < 0.5 ? 1.0 : -1.0;
    return lfoHeld_ * 0.258 - 0.186;
}

double Synth::sample(double& lfoOut)
{
    double arg, gain;
    // One oversampled sample, saturated, with no decimation; it is 0 when the amp envelope is
    // zero.
    return step(lfoOut, arg, gain) ? gain * tv8::glibc_tanh(arg) : 0.0;
}

__attribute__((always_inline)) inline void Synth::control(double& lfoOut, Control& c)
{
    const double* p = p_.data();
    const double dt = dt_;

    // Glide: a straight line in frequency.
    if (glideDuration_ > 0 && glideElapsed_ < glideDuration_) {
        glideElapsed_ += dt;
        const double r = glideStartRatio_
                         + (glideTargetRatio_ - glideStartRatio_) * std::min(1.0, glideElapsed_ / glideDuration_);
        pitch_ = 1200.0 * tv8::glibc_log2(r);
    } else {
        pitch_ = glideTarget_;
    }

    if (dirty_)
        refresh();
    if (!(tempo == rateTempo_))  // NaN included
        updateRate();
    envTick(env1_, 0, p[20]);
    envTick(env2_, 1, p[23]);
    const double E1 = env1_.level, E2 = env2_.level;
    const double E1p4 = pow4(E1), E2p4 = pow4(E2);
    c.E1p4 = E1p4;

    // LFO (its rate moves only with parameters, pressure and tempo).
    const double rate = lfoRate_;
    const double L = lfoValue(rate);
    lfoOut = L;
    lfoAge_ += dt;
    // A cubic fade from 0 to 1 over introTime_. The p39 test keeps the division off a zero time.
    // The fade applies only where the LFO feeds oscillators 1 and 2.
    double fade = 1;
    if (p[39] > 1e-6) {
        const double r = std::min(1.0, lfoAge_ / introTime_);
        fade = r * r * r;
    }

    // Vibrato.
    vibPhase_ += vibInc_;
    if (vibPhase_ >= 1)
        vibPhase_ -= 1;
    const double V = p[67] > 0 ? vibDepth_ * tv8::glibc_sin(2 * kPi * vibPhase_) : 0.0;

    const double B = bendCents_ + pitch_ + octCents_ + tuneCents_;

    // 1. Oscillator 3.
    const bool lfoMode = p[31] >= 0.275;
    const double c3 = oscOffset_[2] + B - 0.72 + c3Velocity_;
    double f3 = rate;
    if (!lfoMode) {
        if (c3 != f3Key_) {  // the pitch of oscillator 3 seldom moves
            f3Key_ = c3;
            f3Hz_ = freqOf(c3);
        }
        f3 = f3Hz_;
    }
    phase3_ += f3 * dt;
    if (phase3_ >= 1)
        phase3_ -= std::floor(phase3_);
    // Two samples' worth of phase: the width of the blep.
    const double h3 = 2 * f3 * dt;
    double w3;
    if (p[28] < 0.275)
        w3 = 1 - 2 * phase3_ + (lfoMode ? 0.0 : blep(phase3_, h3));
    else if (p[28] < 0.725)
        w3 = tv8::glibc_sin(2 * kPi * phase3_);
    else
        w3 = (phase3_ < 0.5 ? 1.0 : -1.0)
             + (lfoMode ? 0.0 : blep(phase3_, h3) - blep(frac(phase3_ + 0.5), h3));
    c.w3 = w3;

    // 2. Oscillator 3 as a modulator.
    const double e3 = w3 * (p[30] < 0.275 ? E1p4 : p[30] >= 0.725 ? E2p4 : 1.0);

    // 3. Modulation sources of oscillators 1 and 2.
    auto source = [&](double sel, double E, double Ep4, double& fadeOut) {
        // The envelope source is trimmed near the peak and scaled by 1/0.98. Oscillator 3 is
        // boosted 2.5 times in LFO mode. Only the LFO carries the intro fade.
        fadeOut = 1;
        if (sel < 0.275)
            return (1 - 0.4 * std::max(0.0, E - 0.95)) * Ep4 / 0.98;
        if (sel < 0.725)
            return e3 * (lfoMode ? 2.5 : 1.0);
        fadeOut = fade;
        return L;
    };
    // Only FM and pulse-width modulation read them.
    double fade1 = 1, fade2 = 1;
    const double m1 = fmScale_[0] != 0 || pwMod_[0] ? source(p[9], E1, E1p4, fade1) : 0.0;
    const double m2 = fmScale_[1] != 0 || pwMod_[1] ? source(p[10], E2, E2p4, fade2) : 0.0;

    // 4. FM.
    const double fm1 = fmScale_[0] != 0 ? fade1 * m1 * fmScale_[0] : 0.0;
    const double fm2 = fmScale_[1] != 0 ? fade2 * m2 * fmScale_[1] : 0.0;

    // 5. Drift.
    drift1_ += (nextRandom(genDrift1_) * 1.732 - drift1_) * 2 * kPi * dt;
    drift2_ += (nextRandom(genDrift2_) * 1.732 - drift2_) * 2 * kPi * dt;
    const double dr1 = drift1_ * driftScale_;
    const double dr2 = drift2_ * driftScale_;

    // 6. Pitches, with tuning offsets looked up without bend, octave and tune.
    const double r1 = oscOffset_[0] + B, r2 = oscOffset_[1] + B;
    const double c1 = r1 + V + fm1;
    const double c2 = r2 + V + fm2;
    const double keyOffset = bendCents_ + octCents_ + tuneCents_;
    const double key1 = c1 - keyOffset, key2 = c2 - keyOffset;
    // Recomputed only when the key moves, which happens every sample while vibrato, FM or drift
    // change it.
    if (key1 != tuneKey_[0]) {
        tuneKey_[0] = key1;
        tuneOffset_[0] = lin(VCO1_TUNE_LOGF, VCO1_TUNE_C, log2FreqOf(key1));
    }
    if (key2 != tuneKey_[1]) {
        tuneKey_[1] = key2;
        tuneOffset_[1] = lin(VCO2_TUNE_LOGF, VCO2_TUNE_C, log2FreqOf(key2));
    }
    const double T1 = tuneOffset_[0];
    const double T2 = tuneOffset_[1];
    // As octaves from A4, so 2^octaves * 440 is the frequency sound() uses.
    c.octaves[0] = octavesFromA4(c1 + dr1 + T1);
    c.octaves[1] = octavesFromA4(c2 + dr2 + T2);

    // 13. Cut-off control.
    double h;
    if (!cutoffMoves_) {
        h = cutoffFixed_;
    } else if (p[15] < 0.275) {
        const double e = E2p4 * env2Vcf_ / 0.75;
        h = p[12] + e * (e >= 0 ? 1 - p[12] : p[12]);
    } else {
        // Oscillator 3 or the LFO shifts the control by up to ±0.25 at full depth.
        h = p[12] + (p[15] < 0.725 ? e3 : L) * (p[16] - 0.5) * 0.5;
    }
    if (h != mapKey_) {
        mapKey_ = h;
        mapLog_ = lin(VCF_MAP_V, VCF_MAP_F_LOG, h);
    }
    // In log2 Hz; sound() receives 2^exponent as cutoffPower.
    const double exponent = cutOctaves_ + mapLog_;
    c.exponent = exponent;
    c.newCutoff = exponent != filterKey_;
    // Only a changed exponent costs an exp2 and new filter coefficients.
    if (c.newCutoff)
        filterKey_ = exponent;

    // 8. Pulse widths.
    auto pulseWidth = [&](int o, double m, double fd) {
        return pwMod_[o] ? std::clamp(pwBase_[o] + m * fd * pwDepth_[o] * 0.376, 0.02, 0.98) : pwFixed_[o];
    };
    c.pw1 = pulseWidth(0, m1, fade1);
    c.pw2 = pulseWidth(1, m2, fade2);

    // 9. Levels.
    // The level calibration depends on the key pitch only; it is cached per pitch.
    auto level = [&](int k, double r) {
        if (r != lvlKey_[k]) {
            lvlKey_[k] = r;
            lvlGain_[k] = tv8::glibc_pow(10.0, lin(OSC_LVL_LOGF, OSC_LVL_DB, log2FreqOf(r)) / 20);
        }
        return lvlGain_[k];
    };
    c.L1 = level(0, r1);
    c.L2 = level(1, r2);
    // In LFO mode, oscillator 3 keeps unity level.
    c.L3 = lfoMode ? 1.0 : level(2, oscOffset_[2] + B);

    // 11. Pink noise.
    // The six filters side by side: b = a * b + c * n in each lane (the last
    // one's "- 0.016898 * n" as "+ -0.016898 * n", the same double).
    const double n = nextRandom(genNoise_);
    double* b = pink_;
    {
        Lanes b03;
        Pair b45;
        __builtin_memcpy(&b03, b, sizeof b03);
        __builtin_memcpy(&b45, b + 4, sizeof b45);
        b03 = Lanes{0.99886, 0.99332, 0.969, 0.8665} * b03 + Lanes{0.0555179, 0.0750759, 0.153852, 0.3104856} * n;
        b45 = Pair{0.55, -0.7616} * b45 + Pair{0.5329522, -0.016898} * n;
        __builtin_memcpy(b, &b03, sizeof b03);
        __builtin_memcpy(b + 4, &b45, sizeof b45);
    }
    // pink_ holds at least seven values. b[6] is added before it is set, so it carries the
    // previous sample's term.
    const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * n;
    b[6] = 0.115926 * n;
    // Times an amount of +0 the noise is a zero of the pink sample's sign.
    c.noise = noiseAmount_ != 0 ? pink * 0.11 * noiseAmount_ * 0.1124 / 0.33 : std::copysign(0.0, pink);
}

__attribute__((always_inline)) inline bool Synth::sound(const Control& c, double power1, double power2,
                                                        double cutoffPower, double& arg, double& gain)
{
    const double* p = p_.data();
    const double dt = dt_;
    // Frequency times dt: the phase step per oversampled sample.
    const double inc1 = 440.0 * power1 * dt;
    const double inc2 = 440.0 * power2 * dt;
    phase1_ += inc1;
    bool wrapped1 = false;
    if (phase1_ >= 1) {
        phase1_ -= std::floor(phase1_);
        wrapped1 = true;
    }
    phase2_ += inc2;
    if (phase2_ >= 1)
        phase2_ -= std::floor(phase2_);

    // 7. Hard sync.
    if (p[11] >= 0.5 && wrapped1)
        phase2_ = phase1_ * inc2 / inc1;

    // 10. Waves.
    auto oscillator = [this](int o, double ph, double inc, double pw) __attribute__((always_inline)) {
        const double h = 2 * inc;
        const double sawAmount = sawAmount_[o];
        const double pulseAmount = pulseAmount_[o];
        double out = 0;
        if (sawAmount > 0)
            out += sawAmount * (1 - 2 * ph + blep(ph, h));
        if (pulseAmount > 0)
            out += pulseAmount * ((ph < pw ? 1.0 : -1.0) + blep(ph, h) - blep(frac(ph - pw + 1), h));
        return out;
    };
    const double osc1 = oscillator(0, phase1_, inc1, c.pw1);
    const double osc2 = oscillator(1, phase2_, inc2, c.pw2);

    // 12. Mix.
    const double x = 0.236 * (mix3_ * c.L3 * c.w3 + g1_ * c.L1 * osc1 + g2_ * c.L2 * osc2) + c.noise;

    // 14-15. Cut-off and resonance, recomputed only when the cut-off moves.
    if (c.newCutoff) {
        // The cut-off is held between 20 Hz and cutoffTop_, and Q is capped at 16.
        fc_ = std::min(std::max(cutoffPower * 1.0273, 20.0), cutoffTop_);
        const double yq = fc_ / 1347;
        const double Q = std::min(16.0, 0.46 + resonance_ * tv8::glibc_pow(yq, yq < 1 ? 0.156 : 0.276));
        // A prewarped trapezoidal integrator gain: denom_ = 1 + g/Q + g², the state-variable
        // filter's denominator.
        g_ = tv8::glibc_tan(kPi * fc_ / overRate_);
        k_ = 1 / Q + g_;
        denom_ = 1 + g_ * k_;
    }
    lastCutoff_ = fc_;

    // 16. State-variable filter, trapezoidal.
    const double g = g_;
    const double hp = (x - k_ * s1_ - s2_) / denom_;
    const double bp = g * hp + s1_;
    const double lp = g * bp + s2_;
    s1_ = bp + g * hp;
    s2_ = lp + g * bp;

    // 17. Smoothing low-pass.
    const double y = sb0_ * lp + sb1_ * lp1_ + sb2_ * lp2_ - sa1_ * y1_ - sa2_ * y2_;
    lp2_ = lp1_;
    lp1_ = lp;
    y2_ = y1_;
    y1_ = y;

    // 18. Output selection.
    double out;
    if (p[17] >= 0.5) {
        out = 0.75 * bp + 0.25 * bpPrev2_;
    } else {
        out = oneMinusMode_ * y + mode_ * hp;
    }
    // The band-pass history moves every sample, so switching to band-pass finds it current.
    bpPrev2_ = bpPrev1_;
    bpPrev1_ = bp;

    // 19-20. Level and soft saturation (by the caller).
    if (c.E1p4 == 0)
        return false;
    arg = 0.53 * out;
    gain = outGain_ * c.E1p4;
    return true;
}

bool Synth::step(double& lfoOut, double& arg, double& gain)
{
    Control c;
    control(lfoOut, c);
    // The fourth lane is padding; only two or three lanes are computed.
    const double octaves[4] = {c.octaves[0], c.octaves[1], c.exponent, 0.0};
    double powers[4];
    tv8::glibc_exp2_lanes(octaves, powers, c.newCutoff ? 3 : 2);
    return sound(c, powers[0], powers[1], powers[2], arg, gain);
}

__attribute__((always_inline)) inline void Synth::processFrames(float* left, float* right, int frames)
{
    double lfo = 0;
    // Four output frames at a time. Their eight samples run their controls
    // first (nothing in them depends on the sound path), so that the pitches
    // take their exp2 two samples to a call and the sound paths of
    // neighbouring samples overlap; then their saturations four at a time,
    // as nothing in the voice depends on them; then the four decimation sums
    // in four lanes, each in tap order.
    for (int j = 0; j < frames; j += 4) {
        // The last group may hold fewer than four frames, and each frame has two oversampled
        // samples.
        const int batch = std::min(4, frames - j);
        const int count = 2 * batch;
        Control cs[8];
        for (int s = 0; s < count; ++s)
            control(lfo, cs[s]);
        double powers[8][2];
        for (int s = 0; s < count; s += 2) {
            const double octaves[4] = {cs[s].octaves[0], cs[s].octaves[1], cs[s + 1].octaves[0], cs[s + 1].octaves[1]};
            double out[4];
            tv8::glibc_exp2_lanes(octaves, out, 4);
            powers[s][0] = out[0];
            powers[s][1] = out[1];
            powers[s + 1][0] = out[2];
            powers[s + 1][1] = out[3];
        }
        // The cut-off's exp2 only for the samples where it moved.
        double cutoffs[8] = {};
        {
            double exponents[4] = {0, 0, 0, 0};
            int at[4];
            int moved = 0;
            auto run = [&] {
                // Unused lanes are set to 0 so that every lane passed to exp2 is finite.
                for (int m = moved; m < 4; ++m)
                    exponents[m] = 0;
                double out[4];
                tv8::glibc_exp2_lanes(exponents, out, moved);
                for (int m = 0; m < moved; ++m)
                    cutoffs[at[m]] = out[m];
                moved = 0;
            };
            for (int s = 0; s < count; ++s) {
                if (!cs[s].newCutoff)
                    continue;
                exponents[moved] = cs[s].exponent;
                at[moved++] = s;
                if (moved == 4)
                    run();
            }
            if (moved > 0)
                run();
        }
        double args[8], gains[8], saturated[8];
        int lane[8];  // each sample's place among the sounding ones, -1 if silent
        int sounding = 0;
        for (int s = 0; s < count; ++s) {
            double arg, gain;
            lane[s] = -1;
            if (sound(cs[s], powers[s][0], powers[s][1], cutoffs[s], arg, gain)) {
                args[sounding] = arg;
                gains[sounding] = gain;
                lane[s] = sounding++;
            }
        }
        // The spare lanes read as 0 for tanh.
        for (int k = sounding; k < 8; ++k)
            args[k] = 0;
        for (int k = 0; k < sounding; k += 4)
            tv8::glibc_tanh_lanes(args + k, saturated + k, std::min(4, sounding - k));
        for (int b = 0; b < batch; ++b) {
            double x[2];
            for (int h = 0; h < 2; ++h) {
                const int at = lane[2 * b + h];
                x[h] = at < 0 ? 0.0 : gains[at] * saturated[at];
            }
            const std::size_t pos = static_cast<std::size_t>(ringPos_);
            // Each sample is written twice, kRing apart, so a window ending at the newest frame
            // can be read in one straight run.
            ringEven_[pos] = ringEven_[pos + kRing] = x[0];
            ringOdd_[pos] = ringOdd_[pos + kRing] = x[1];
            if (++ringPos_ == kRing)
                ringPos_ = 0;
        }
        // Lane k sums the frame 3 - k frames before the last one written
        // (lanes before the batch give earlier frames again, unused). Frame
        // f's window is samples 2f - 45 .. 2f + 1: even taps read the odd
        // samples of frames f - 23 .., odd taps the even samples of frames
        // f - 22 ...
        const int newest = (ringPos_ + kRing - 1) % kRing + kRing;
        const double* odd = ringOdd_.data() + newest - 26;
        const double* even = ringEven_.data() + newest - 25;
        const double* fir = fir_.data();
        Lanes acc = {0, 0, 0, 0};
        for (int m = 0; m < 23; ++m) {
            Lanes w;
            __builtin_memcpy(&w, odd + m, sizeof w);
            acc += fir[2 * m] * w;
            __builtin_memcpy(&w, even + m, sizeof w);
            acc += fir[2 * m + 1] * w;
        }
        Lanes w;
        __builtin_memcpy(&w, odd + 23, sizeof w);
        acc += fir[46] * w;
        for (int b = 0; b < batch; ++b) {
            // A short group's frames sit in the last lanes, so frame b reads lane 4 - batch + b.
            // Output is limited to ±4.
            const float y = static_cast<float>(std::clamp(acc[4 - batch + b], -4.0, 4.0));
            left[j + b] = y;
            // Mono: both channels get the same value.
            right[j + b] = y;
        }
    }
}

void Synth::process(float* left, float* right, int frames)
{
#ifdef TV8_GLIBC_HARDWARE
    // The AVX2 build is used only when it is compiled in and the processor and dispatch checks
    // allow it.
    if (hasAvx2 && tv8::glibc_detail::hardware()) {
        processAvx2(left, right, frames);
        return;
    }
#endif
    processFrames(left, right, frames);
}

#ifdef TV8_GLIBC_HARDWARE
// The same code built for processors with AVX2 (without FMA, and with
// contraction off as everywhere): each operation is the same IEEE operation on
// the same values, only in wider registers and with fewer moves, so the
// samples are those of the plain build.
__attribute__((target("avx2"))) void Synth::processAvx2(float* left, float* right, int frames)
{
    processFrames(left, right, frames);
}
#endif

} // namespace ulvara
