/*
 * A polyphonic voice engine: note, controller and program messages set voice and parameter state,
 * and process() renders it block by block. Each block first turns the 0..1 parameters and the
 * calibration into coefficients (updateCoefs, updateBlockValues), so parameter changes take effect
 * at the next block. Each output frame is two oversampled samples; per sample, every sounding
 * voice runs voiceFront (envelope, LFO ramp, pitch, band-limited saw, pulse, sub and noise),
 * voiceMiddle (mix shaping, high-pass, ladder feedback estimate) and voiceBack (four ladder
 * stages, VCA), with batched tanh saturation between the stages. The voice sum is decimated by a
 * 47-tap FIR, scaled, optionally low-passed, then passed through chorus and delay and clamped.
 * Calibration comes from the VUDID_CAL environment variable at first construction.
 */
#include "synths/vudid/VudidSynth.h"

#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vudid {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the breakpoints into a Curve; ys is read in step with xs, so both lists should hold the
// same count, and xs must ascend because Curve::operator() looks for the first point above x.
constexpr Curve makeCurve(std::initializer_list<double> xs, std::initializer_list<double> ys,
                          bool log)
{
    Curve c;
    c.n = static_cast<int>(xs.size());
    int i = 0;
    for (double x : xs)
        c.xs[i++] = x;
    i = 0;
    for (double y : ys)
        c.ys[i++] = y;
    c.log = log;
    return c;
}

// One step of the shared 32-bit linear congruential generator, as -1..1.
inline double lcgNext(uint32_t& seed)
{
    // seed >> 8 keeps the top 24 bits (0..16777215); times 1/8388608 that spans 0..just under 2,
    // and minus 1 gives -1..just under 1, e.g. 8388608 maps to exactly 0.
    seed = 1664525u * seed + 1013904223u;
    return static_cast<double>(seed >> 8) * (1.0 / 8388608.0) - 1.0;
}

// Band-limiting correction for a step at phase 0/1, where h is the phase increment: just after the
// wrap (t < h) it rises from -1 to 0, just before it (t > 1 - h) from 0 to 1. Subtracting it from
// a naive ramp rounds the jump over two samples; e.g. t = h/2 gives 2*0.5 - 0.25 - 1 = -0.25.
inline double blep(double t, double h)
{
    if (t < h) {
        const double x = t / h;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - h) {
        const double x = (t - 1.0) / h;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

inline double frac(double x) { return x - std::floor(x); }

// x[j] = glibc_tanh(x[j] * s) / s for j < n, n up to eight, four at a time;
// x holds eight values. A lone value costs less alone.
inline void saturateLanes(double* x, int n, double s)
{
    // Room for all eight lanes, so the four-wide call may write up to four results from any start
    // j.
    alignas(32) double t[8];
    for (int j = 0; j < n; ++j)
        x[j] = x[j] * s;
    // Groups of four; when exactly one value is left the scalar tanh is used instead of a lane
    // call.
    for (int j = 0; j < n; j += 4) {
        if (n - j == 1)
            t[j] = tv8::glibc_tanh(x[j]);
        else
            tv8::glibc_tanh_lanes(x + j, t + j, std::min(n - j, 4));
    }
    // Dividing by s keeps small inputs nearly unchanged and limits the output to ±1/s; e.g. s = 2,
    // x = 0.1 gives tanh(0.2)/2 ≈ 0.0987.
    for (int j = 0; j < n; ++j)
        x[j] = t[j] / s;
}

// The decimal number at the start of text (after white space): sign, digits,
// fraction and exponent, read up to the first character that cannot continue
// it; 0 when the text does not begin with one. Hexadecimal, "inf" and "nan"
// are not numbers here, and the locale plays no part.
double readDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const size_t start = i;
    auto digits = [&](size_t& at) {
        const size_t from = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        return at - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = digits(i);
    // The point joins the number only when digits stand on one side of it, so "5." and ".5" are
    // read but "." alone is not.
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        const size_t fraction = digits(j);
        if (mantissa + fraction > 0) {
            mantissa += fraction;
            i = j;
        }
    }
    // No digits at all (for example "abc" or "-"): the result is 0.
    if (mantissa == 0)
        return 0.0;
    // The exponent is taken only when digits follow it, so "2e" and "2e+" read as 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (digits(j) > 0)
            i = j;
    }
    // std::from_chars does not accept a leading '+', so it is skipped; a '-' is passed on.
    const size_t from = text[start] == '+' ? start + 1 : start;
    double value = 0.0;
    // The return code is not checked; when the digits are out of range for a double, from_chars
    // leaves value untouched and the result is 0.
    std::from_chars(text.data() + from, text.data() + i, value);
    return value;
}

// One program: its name and 30 values, one per entry of kPresetParams.
struct Preset {
    const char* name;
    double v[30];
};

// Parameters each program sets, in the column order of kPresets.
constexpr int kPresetParams[30] = {0,  1,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                   19, 20, 21, 35, 36, 37, 38, 45, 47, 54, 55, 56, 64, 65, 70};

// kVol, kRate and kBend equal the constructor's defaults for parameters 0, 45 and 64, to
// single-precision rounding.
constexpr double kVol = 0.415696025;
constexpr double kRate = 0.66625905;
constexpr double kThird = 0.333333333;
constexpr double kTwoThirds = 0.666666667;
constexpr double kBend = 0.166666667;

// Indexed 0..4 by programChange and presetName; each row has 30 values in kPresetParams order.
constexpr Preset kPresets[5] = {
    {"bass", {kVol, 0.5, 0, 0, 0.5, 0, 1, 1, 0.8, 0, 0.45, 0.4, 0, 0.35, 0,
              0, 0, 0, 0, 0.45, 0.2, 0.2, kRate, 0, 0, 0, 0, kBend, 0, 0}},
    {"lead", {kVol, 0.5, 0.15, 0.5, 1, 1, 1, 0, 0, 0, 0.6, 0.6, 0, 0.2, 0,
              0, 0, 0, 0.05, 0.5, 0.7, 0.3, 0.55, 0.5, 1, kThird, 0, kBend, 0, 0}},
    {"pad", {kVol, 0.5, 0, 0.3, 1, 1, 1, 0, 0, 0, 0.55, 0.2, 0, 0, 0,
             0, 0.2, 0, 0.7, 0.8, 0.8, 0.75, 0.35, 0, 1, kTwoThirds, 0, kBend, 0, 0}},
    {"brass", {kVol, 0.5, 0, 0, 0.5, 0, 1, 0, 0, 0, 0.4, 0.3, 0, 0.4, 0,
               0, 0, 0, 0.3, 0.6, 0.6, 0.3, kRate, 0, 0, 0, 0, kBend, 0, 0}},
    {"strings", {kVol, 0.5, 0, 0.6, 1, 1, 0, 0, 0, 0, 0.65, 0, 0, 0, 0,
                 0, 0.33, 0, 0.6, 0.5, 1, 0.7, 0.4, 0, 1, 1, 0, kBend, 0, 0}},
};

} // namespace

// Envelope time constants: updateCoefs divides the oversampled period by them. With log set, each
// segment is interpolated geometrically, e.g. x = 0.25 lies midway between 0.0273 and 0.0563 and
// gives sqrt(0.0273 * 0.0563) ≈ 0.0392.
const Curve kAtk = makeCurve({0, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 1},
                             {0.0005, 0.0273, 0.0563, 0.1005, 0.3043, 0.5085, 0.8485, 2.3525}, true);
const Curve kDec = makeCurve({0, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 1},
                             {0.003, 0.0076, 0.0139, 0.0425, 0.16, 0.2744, 0.4553, 1.1951}, true);
const Curve kRel = makeCurve({0, 0.2, 0.4, 0.6, 0.7, 0.8, 1},
                             {0.0011, 0.0048, 0.0211, 0.0927, 0.1673, 0.2911, 0.8396}, true);
// LFO frequency in Hz; updateCoefs divides it by the oversampled rate to get the per-sample phase
// step.
const Curve kLfoHz =
    makeCurve({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1},
              {0.038, 0.404, 0.904, 1.59, 2.52, 3.79, 5.52, 7.88, 11.1, 15.5, 21.5}, true);
// Pitch LFO depth in cents peak to peak; halved in updateCoefs to a ± amplitude and divided by 100
// into semitones in voiceFront.
const Curve kLfoPP = makeCurve({0, 0.25, 0.5, 0.75, 1}, {0, 31.5, 97, 233.8, 523.9}, false);
// Delay and rise of the LFO fade-in, in seconds compared against each voice's age.
const Curve kLfoDel = makeCurve({0, 0.4, 0.7, 1}, {0, 0.103, 0.609, 1.937}, false);
const Curve kLfoRise = makeCurve({0, 0.4, 0.7, 1}, {0.005, 0.2375, 0.4425, 1.1325}, false);
// High-pass corner in Hz, limited to 0.45 of the oversampled rate before use.
const Curve kHpf = makeCurve({0, 0.05, 0.1, 0.2, 0.25, 0.33, 0.5, 0.67, 1},
                             {17, 96.5, 189.6, 401.5, 526, 750, 1362, 1970, 2687}, false);
// Ladder feedback gain; kResComp below is in dB and becomes the input make-up gain. Both stay 0 up
// to 0.25.
const Curve kResK = makeCurve({0, 0.25, 0.5, 0.6, 0.75, 0.9, 1}, {0, 0, 0.2, 0.523, 1.025, 1.685, 2.13},
                              false);
const Curve kResComp = makeCurve({0, 0.25, 0.5, 0.6, 0.75, 0.9, 1},
                                 {0, 0, 0.21, 1.31, 2.43, 3.68, 4.5}, false);
// Volume in dB for parameter 0 from 0.25 up; below 0.25 updateCoefs extends it logarithmically
// from the same -33.91 dB.
const Curve kVolDb = makeCurve({0.25, 0.4157, 0.5, 0.6, 0.75, 1},
                               {-33.91, -22.23, -18.17, -14.52, -10.73, -7.22}, false);
// Tuning offsets in cents by MIDI note, applied as semitones in voiceFront; outside 24..96 the end
// values hold.
const Curve kTuneCents =
    makeCurve({24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96},
              {-3.66, -3.34, -2.81, -1.62, -1.42, -0.83, -0.8, -0.49, -0.45, -0.22, -0.05, -0.38, -0.24},
              false);

double Curve::operator()(double x) const
{
    // Out-of-range inputs take the end values.
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    // Bounded search: a NaN passes both end tests above and must not walk
    // past the last point (it comes out as NaN).
    int i = 1;
    // Stops at the first breakpoint above x, so x lies in [xs[i-1], xs[i]).
    while (i < n - 1 && !(x < xs[i]))
        ++i;
    const double t = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    // Log interpolation needs positive ys; each log curve above has only positive values.
    if (log) {
        const double a = tv8::glibc_log(ys[i - 1]);
        const double b = tv8::glibc_log(ys[i]);
        return tv8::glibc_exp(a + t * (b - a));
    }
    return ys[i - 1] + t * (ys[i] - ys[i - 1]);
}

// The one-pole gain for a corner fc at the given rate, with tan pre-warping; e.g. fc = rate/4
// gives tan(pi/4) = 1 and a gain of 0.5.
double stageGain(double fc, double rate)
{
    const double g = tv8::glibc_tan(kPi * fc / rate);
    return g / (1.0 + g);
}

// Matches the key exactly and case-sensitively against the table and writes through the member
// pointer; an unknown key leaves the calibration unchanged and gives false.
bool Calib::set(const std::string& key, double value)
{
    struct Entry {
        const char* key;
        double Calib::*field;
    };
    static constexpr Entry kEntries[] = {
        {"outGain", &Calib::outGain},       {"mixDrive", &Calib::mixDrive},
        {"mixKnee", &Calib::mixKnee},       {"mixDrive0", &Calib::mixDrive0},
        {"fbSat", &Calib::fbSat},           {"inSat", &Calib::inSat},
        {"chorusWet", &Calib::chorusWet},   {"chorusLp", &Calib::chorusLp},
        {"chorusNoiseDb", &Calib::chorusNoiseDb}, {"voiceNoiseDb", &Calib::voiceNoiseDb},
        {"vcaGateMs", &Calib::vcaGateMs},   {"outLp", &Calib::outLp},
        {"decScale", &Calib::decScale},     {"relScale", &Calib::relScale},
        {"f3_09", &Calib::f3_09},           {"f3Top", &Calib::f3Top},
        {"mixAsym", &Calib::mixAsym},       {"cho3Wet", &Calib::cho3Wet},
        {"cho3Sign", &Calib::cho3Sign},     {"cho3Hp", &Calib::cho3Hp},
    };
    for (const Entry& e : kEntries) {
        if (key == e.key) {
            this->*e.field = value;
            return true;
        }
    }
    return false;
}

Synth::Synth(double rate) : Synth(rate, nullptr) {}

// With a donor, the vectors are swapped rather than copied, so this object takes the donor's
// storage and the assign calls below can reuse its capacity; the donor is left holding this
// object's empty vectors.
Synth::Synth(double rate, Synth* donor) : sampleRate(rate), overRate(2.0 * rate)
{
    if (donor) {
        calib = donor->calib;
        fir.swap(donor->fir);
        firRing.swap(donor->firRing);
        chorusRing.swap(donor->chorusRing);
        dlyL.swap(donor->dlyL);
        dlyR.swap(donor->dlyR);
    }
    std::fill(std::begin(params), std::end(params), 0.0);
    params[0] = 0.415696025;
    params[1] = 0.5;
    params[3] = 0.473684192;
    params[8] = 0.5;
    params[9] = 1.0;
    params[14] = 1.0;
    params[25] = 0.404869556;
    params[26] = 0.3;
    params[27] = 0.3;
    params[28] = 0.3;
    params[37] = 1.0;
    params[38] = 0.0144777624;
    params[45] = 0.66625905;
    params[64] = 0.166666672;
    ext[0] = 0.0;
    ext[1] = 0.5;
    ext[2] = 0.5;
    ext[3] = 0.0;
    // Starts the voices' oscillator phases a sixth of a cycle apart.
    for (int k = 0; k < kVoices; ++k)
        voices[k].phase = k / 6.0;

    // Decimation: 47-tap Blackman-windowed sinc, cut-off 0.45 of the output
    // rate, normalised to unit sum.
    fir.assign(kDecimTaps, 0.0);
    firRing.assign(kDecimTaps, 0.0);
    double sum = 0.0;
    for (int i = 0; i < kDecimTaps; ++i) {
        // At the centre tap, x would be 0; 0.45 is the limit of 0.45 * sin(x)/x there.
        double s = 0.45;
        if (i != 23) {
            const double x = 0.45 * kPi * (i - 23);
            s = 0.45 * tv8::glibc_sin(x) / x;
        }
        // Blackman window over taps 0..46, zero at both ends.
        const double w =
            0.42 - 0.5 * tv8::glibc_cos(2.0 * kPi * i / 46.0) + 0.08 * tv8::glibc_cos(4.0 * kPi * i / 46.0);
        fir[i] = s * w;
        sum += fir[i];
    }
    // Scales the taps to sum to 1, so a constant input passes at unit gain.
    for (double& f : fir)
        f /= sum;

    // 20 ms of chorus history plus 4 samples; e.g. 964 samples at 48 kHz. The longest chorus tap,
    // 3.56 + 2.16 ms, fits inside it.
    chorusRing.assign(static_cast<size_t>(static_cast<long>(sampleRate * 0.02) + 4), 0.0);
    // Two seconds plus 8 samples per channel; updateCoefs keeps the delay time at least 4 samples
    // short of this length.
    const size_t dlyLen = static_cast<size_t>(static_cast<long>(2.0 * sampleRate) + 8);
    dlyL.assign(dlyLen, 0.0);
    dlyR.assign(dlyLen, 0.0);

    // A renewed synth keeps the donor's calibration.
    if (const char* env = donor ? nullptr : std::getenv("VUDID_CAL")) {
        const std::string text(env);
        size_t start = 0;
        // With <=, an empty last item after a trailing comma is visited; after the last item start
        // becomes size + 1 and the loop ends.
        while (start <= text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string item = text.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos) {
                const std::string value = item.substr(eq + 1);
                calib.set(item.substr(0, eq), readDecimal(value));
            }
            start = end + 1;
        }
    }

    // Built after the calibration is read, since its two top points come from calib.
    f3Map = makeCurve({0, 0.5, 0.6, 0.7, 0.8, 0.9, 1},
                      {0.5973284581228362, 110.4, 313.6, 898.6, 2708, calib.f3_09, calib.f3Top}, true);
}

Synth::~Synth() = default;

// fresh takes this object's buffers and calibration, and the move assignment hands them back, so
// renew keeps them and never re-reads the environment.
void Synth::renew()
{
    Synth fresh(sampleRate, this);
    *this = std::move(fresh);
}

void Synth::setParam(int number, double v)
{
    // Clamping comes first, so ext values are held to 0..1 too.
    v = std::clamp(v, 0.0, 1.0);
    if (number >= 10000 && number <= 10003) {
        ext[number - 10000] = v;
        return;
    }
    if (number < 0 || number > 127)
        return;
    // Turning hold off (parameter 70 falling from ≥ 0.5 to below it, e.g. 0.6 to 0.4) releases
    // every sustained voice, unless the pedal still holds them.
    const bool wasHold = params[70] >= 0.5;
    params[number] = v;
    if (number == 70 && wasHold && v < 0.5 && !pedal)
        for (Voice& vc : voices)
            if (vc.sustained)
                releaseVoice(vc);
}

void Synth::releaseVoice(Voice& v)
{
    v.gate = false;
    v.sustained = false;
    // Stage 4 is release; releaseFrom scales the target envelope the release aims below zero.
    v.stage = 4;
    v.releaseFrom = v.env;
}

void Synth::startVoice(Voice& v, int key)
{
    v.key = key;
    // When ext[3] is on, ext[2] transposes by round(24 * ext[2] - 12) semitones: 0.5 gives 0, 0.75
    // gives +6, 1 gives +12.
    const int t = ext[3] >= 0.5 ? static_cast<int>(std::lround(ext[2] * 24.0 - 12.0)) : 0;
    // key keeps the untransposed note, so noteOff still finds the voice after the transposition
    // changes.
    v.note = std::clamp(key + t, 0, 127);
    v.gate = true;
    v.sustained = false;
    // The next value of the counter: a started voice always ranks after the
    // never-used ones (order 0), so idle voices are taken in turn.
    v.order = ++serial;
    // The envelope keeps its level and only the stage restarts, so a retaken voice attacks from
    // where it was; age 0 restarts the LFO delay and rise.
    v.age = 0.0;
    v.stage = 1;
}

// Picks the idle voice (stage 0) with the lowest order, otherwise steals the voice with the lowest
// order overall; on ties the lower index wins.
int Synth::chooseVoice() const
{
    int idle = -1;
    int oldest = 0;
    for (int i = 0; i < kVoices; ++i) {
        if (voices[i].stage == 0 && (idle < 0 || voices[i].order < voices[idle].order))
            idle = i;
        if (voices[i].order < voices[oldest].order)
            oldest = i;
    }
    return idle >= 0 ? idle : oldest;
}

void Synth::noteOn(int note, int velocity)
{
    // Velocity 0 means note off; no other velocity value is used.
    if (velocity <= 0) {
        noteOff(note);
        return;
    }
    // Every non-idle voice already on this key, releasing ones and both unison voices included,
    // restarts, and no new voice is taken.
    bool retook = false;
    for (Voice& v : voices) {
        if (v.key == note && v.stage != 0) {
            startVoice(v, note);
            retook = true;
        }
    }
    if (retook)
        return;
    const bool unison = params[2] >= 0.5;
    Voice& first = voices[chooseVoice()];
    startVoice(first, note);
    first.unisonSide = unison ? -1 : 0;
    if (unison) {
        // The first voice now has the highest order and is busy, so this pick lands on a different
        // voice whenever another exists.
        Voice& second = voices[chooseVoice()];
        startVoice(second, note);
        second.unisonSide = 1;
    }
}

// Only gated voices with this key; under hold or pedal they keep their gate and are marked
// sustained for release later.
void Synth::noteOff(int note)
{
    const bool hold = params[70] >= 0.5;
    for (Voice& v : voices) {
        if (v.key != note || !v.gate)
            continue;
        if (hold || pedal)
            v.sustained = true;
        else
            releaseVoice(v);
    }
}

void Synth::pitchBend(int value)
{
    // 0 gives -8192/8191, clamped to -1; 8192 gives 0; 16383 gives 1.
    bend = std::clamp((value - 8192) / 8191.0, -1.0, 1.0);
}

void Synth::releaseHeld()
{
    // Sustained voices stay while either hold or the pedal keeps them.
    if (params[70] >= 0.5 || pedal)
        return;
    for (Voice& v : voices)
        if (v.sustained)
            releaseVoice(v);
}

void Synth::controlChange(int number, int value)
{
    switch (number) {
    // Sustain pedal: values from 64 count as down; the release happens only on the down-to-up
    // change.
    case 64: {
        const bool down = value >= 64;
        const bool wasDown = pedal;
        pedal = down;
        if (wasDown && !down)
            releaseHeld();
        break;
    }
    // All notes off: gated and sustained voices enter release.
    case 123:
        for (Voice& v : voices)
            if (v.gate || v.sustained)
                releaseVoice(v);
        break;
    // All sound off: voices are cut to silence at once, with no release.
    case 120:
        for (Voice& v : voices) {
            v.gate = false;
            v.sustained = false;
            v.stage = 0;
            v.env = 0.0;
            v.releaseFrom = 0.0;
            v.vca = 0.0;
        }
        break;
    default:
        break;
    }
}

const char* Synth::presetName(int program)
{
    return program >= 0 && program < 5 ? kPresets[program].name : "";
}

// Applies the preset's 30 columns through setParam (so clamped), then resets a fixed set of
// parameters outside the table; ext[0] is left as it is.
bool Synth::programChange(int program)
{
    if (program < 0 || program >= 5)
        return false;
    const Preset& p = kPresets[program];
    for (int i = 0; i < 30; ++i)
        setParam(kPresetParams[i], p.v[i]);
    setParam(2, 0.0);
    setParam(3, 0.473684192);
    setParam(10001, 0.5);
    setParam(10002, 0.5);
    setParam(10003, 0.0);
    setParam(22, 0.0);
    setParam(25, 0.404869556);
    setParam(26, 0.3);
    setParam(27, 0.3);
    setParam(28, 0.3);
    return true;
}

// ---- State text -----------------------------------------------------------

const std::vector<int>& Synth::stateIds()
{
    // Built once on first call from kStateIds.
    static const std::vector<int> ids(std::begin(kStateIds), std::end(kStateIds));
    return ids;
}

std::string Synth::formatState(const std::vector<std::pair<int, double>>& pairs)
{
    std::string out = "VUDID-STATE 1\n";
    char buf[64];
    for (const auto& [n, v] : pairs) {
        // %.17g prints enough digits for the double to read back identical; e.g. id 1 with 0.5
        // writes "1 0.5".
        std::snprintf(buf, sizeof buf, "%d %.17g\n", n, v);
        out += buf;
    }
    return out;
}

std::string Synth::saveState() const
{
    std::vector<std::pair<int, double>> pairs;
    pairs.reserve(std::size(kStateIds));
    for (int n : kStateIds)
        pairs.emplace_back(n, n >= 10000 ? ext[n - 10000] : params[n]);
    return formatState(pairs);
}

bool Synth::parseState(const std::string& text, std::vector<std::pair<int, double>>& pairs)
{
    pairs.clear();
    size_t lineEnd = text.find('\n');
    const std::string first = text.substr(0, lineEnd);
    // The header must begin the first line; text after its 13 characters is allowed.
    if (first.size() < 13 || first.compare(0, 13, "VUDID-STATE 1") != 0)
        return false;
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = text.find('\n', start);
        const std::string line = text.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        // Blank lines, such as the one after a final newline, and lines starting with '#' are
        // skipped.
        if (line.empty() || line[0] == '#')
            continue;
        const char* s = line.c_str();
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(s, &end, 10);
        const bool numberOk = end != s && errno == 0;
        // The id must be followed directly by a space or tab; text after the value on the same
        // line is not checked.
        const bool separated = numberOk && (*end == ' ' || *end == '\t');
        char* end2 = nullptr;
        const double v = separated ? std::strtod(end, &end2) : 0.0;
        // One bad line (no id, no separator, no value or a non-finite value) fails the whole text
        // and leaves pairs empty.
        if (!separated || end2 == end || !std::isfinite(v)) {
            pairs.clear();
            return false;
        }
        // Ids not in kStateIds are dropped without failing.
        if (std::find(std::begin(kStateIds), std::end(kStateIds), n) == std::end(kStateIds))
            continue;
        pairs.emplace_back(static_cast<int>(n), v);
    }
    return true;
}

bool Synth::loadState(const std::string& text)
{
    std::vector<std::pair<int, double>> pairs;
    // Nothing is applied until the whole text parses, so a rejected text changes no parameter.
    if (!parseState(text, pairs))
        return false;
    for (const auto& [n, v] : pairs)
        setParam(n, v);
    return true;
}

// ---- Sound ----------------------------------------------------------------

void Synth::updateCoefs(double dt)
{
    const double* p = params;
    const Calib& k = calib;

    // Parameter 1 sets the reference pitch from 400 to 480 Hz in semitones from 440: 0.5 gives 0,
    // 0 gives 12 * log2(400/440) ≈ -1.65.
    c.tune = 12.0 * tv8::glibc_log2((400.0 + 80.0 * p[1]) / 440.0);
    // With the default 0.473684192 this is (0.45 + 0.05) * 0.008334 ≈ 0.004167, the ± frequency
    // ratio of unison voices.
    c.detune = (0.95 * p[3] + 0.05) * 0.008334;
    // ext[1] in thirds selects octave -1, 0 or +1; the default 0.5 gives 0.
    c.octave = ext[1] < 1.0 / 3.0 ? -1 : (ext[1] < 2.0 / 3.0 ? 0 : 1);

    // One-pole step coefficients 1 - exp(-dt/tau) for the oversampled period.
    c.attack = 1.0 - tv8::glibc_exp(-dt / (kAtk(p[35]) * 1.8298261665141813));
    c.decay = 1.0 - tv8::glibc_exp(-dt / (kDec(p[36]) * k.decScale));
    c.release = 1.0 - tv8::glibc_exp(-dt / (kRel(p[38]) * k.relScale));
    c.gateSmooth = 1.0 - tv8::glibc_exp(-dt / (k.vcaGateMs * 0.001));
    c.sustain = p[37];

    c.lfoDelay = kLfoDel(p[47]);
    c.lfoRise = kLfoRise(p[47]);
    c.lfoInc = kLfoHz(p[45]) / overRate;
    c.lfoDepth = kLfoPP(p[6]) / 2.0;
    // Bend range in whole semitones; the default 0.166666672 gives round(2.0) = 2.
    c.bendRange = static_cast<double>(std::lround(12.0 * p[64]));

    c.subLevel = 1.083 * (p[12] * p[12]);
    c.noiseLevel = 1.06 * tv8::glibc_pow(p[13], 1.94);
    c.bgLevel = 0.00516 * tv8::glibc_pow(10.0, (k.voiceNoiseDb + 73.0) / 20.0);

    const double fHp = std::min(0.45 * overRate, kHpf(p[20]));
    const double t = tv8::glibc_tan(kPi * fHp / overRate);
    c.gHp = t / (1.0 + t);

    c.base = tv8::glibc_log2(f3Map(p[14]));
    c.k = kResK(p[15]);
    c.comp = tv8::glibc_pow(10.0, kResComp(p[15]) / 20.0);

    // Volume 0 gives an exact zero gain; below 0.25 the log extension continues the curve, e.g.
    // 0.125 gives -22.7 * ln 2 - 33.91 ≈ -49.6 dB.
    double gain = 0.0;
    if (p[0] > 0.0) {
        const double dB = p[0] < 0.25 ? -22.7 * tv8::glibc_log(0.25 / p[0]) - 33.91 : kVolDb(p[0]);
        gain = tv8::glibc_pow(10.0, dB / 20.0 + 1.1115);
    }
    c.outFactor = gain * k.outGain * 0.134;

    // Exponential time map from 2 ms (p25 = 0) to 2000 ms (p25 = 1), since the divisor is e^3 - 1.
    const double ms = (tv8::glibc_exp(3.0 * p[25]) - 1.0) * 1998.0 / 19.085536923187668 + 2.0;
    // The cap keeps the four interpolation taps behind the write position.
    c.dlyTime = std::min(ms * 0.001 * sampleRate, static_cast<double>(dlyL.size()) - 4.0);
    c.dlyFb = 1.02 * p[26];
    c.dlyCross = p[27];
    // With the delay off, dry is 1 and input 0 while the wet level stays, so an existing tail
    // still plays out.
    const bool on = p[22] >= 0.5;
    c.dlyWet = std::min(1.0, 2.0 * p[28]);
    c.dlyDry = on ? std::min(1.0, 2.0 * (1.0 - p[28])) : 1.0;
    c.dlyIn = on ? 1.0 : 0.0;
    // Smoothing coefficients with time constants of 60 ms (delay time, input) and 10 ms (dry, wet
    // levels).
    c.dlySlow = 1.0 - tv8::glibc_exp(-1.0 / (0.06 * sampleRate));
    c.dlyFast = 1.0 - tv8::glibc_exp(-1.0 / (0.01 * sampleRate));
    // Feedback low-pass at 6000 Hz or 0.4 of the rate, whichever is lower; dly60 is a 60 Hz
    // low-pass whose output delayTick subtracts.
    c.dlyFbLp = 1.0 - tv8::glibc_exp(-2.0 * kPi * std::min(0.4 * sampleRate, 6000.0) / sampleRate);
    c.dly60 = 1.0 - tv8::glibc_exp(-2.0 * kPi * 60.0 / sampleRate);

    // Pole coefficients; the users step by 1 - a.
    c.aOut = tv8::glibc_exp(-2.0 * kPi * k.outLp / sampleRate);
    c.aCho = tv8::glibc_exp(-2.0 * kPi * k.chorusLp / sampleRate);
    c.choNoise = tv8::glibc_pow(10.0, k.chorusNoiseDb / 20.0);
    c.aHp = tv8::glibc_exp(-2.0 * kPi * k.cho3Hp / sampleRate);
}

void Synth::envTick(Voice& v)
{
    // Each stage aims past its end point so it reaches it in finite time; attack aims at 2 and
    // thus reaches 1 after about 0.69 time constants.
    const double S = c.sustain;
    switch (v.stage) {
    case 1:
        v.env += (2.0 - v.env) * c.attack;
        if (v.env >= 1.0) {
            v.env = 1.0;
            v.stage = 2;
        }
        break;
    case 2: {
        // The target sits just below S so the decay crosses S; with S = 1 the envelope is already
        // at S and moves straight to stage 3.
        const double target = S - 0.0073 * (1.0 - S);
        v.env += (target - v.env) * c.decay;
        if (v.env <= S) {
            v.env = S;
            v.stage = 3;
        }
        break;
    }
    case 3:
        // Sustain follows the parameter live.
        v.env = S;
        break;
    case 4:
        // The release aims slightly below zero in proportion to the level it started from (at
        // least 1e-6), so it ends at 0 and the voice becomes idle.
        v.env += (-0.0073 * std::max(1e-6, v.releaseFrom) - v.env) * c.release;
        if (v.env <= 0.0) {
            v.env = 0.0;
            v.stage = 0;
        }
        break;
    default:
        v.env = 0.0;
        break;
    }
}

void Synth::updateBlockValues()
{
    const double* p = params;
    h.lfoRise = std::max(1e-4, c.lfoRise);
    h.bendCents = c.bendRange * bend;
    h.pwDepth = 0.4555 * p[7];
    // Parameter 16 picks the envelope's cut-off sweep: +8.7 octaves or -11 octaves at full depth.
    const double P = p[16] < 0.5 ? 8.7 : -11.0;
    h.cutBase = c.base + p[65] * 4.1 * bend;
    h.cutLfo = p[18] * 3.135;
    h.cutEnv = p[17] * P;
    h.inSat = calib.inSat > 0.0 && c.k > 0.0;
    h.inSatScale = c.k * calib.inSat / 1.685;
    for (int i = 0; i < kVoices; ++i) {
        const Voice& v = voices[i];
        h.unison[i] = 1.0 + v.unisonSide * c.detune;
        // Key tracking in octaves from note 36: note 48 with p19 = 1 adds 1 octave.
        h.cutKey[i] = (v.note - 36) * p[19] / 12.0;
    }
}

double Synth::voiceFront(Voice& v, double& u, double lfo, double dt, double unison)
{
    const double* p = params;
    // The envelope advances first, so every stage of this sample reads its new value.
    envTick(v);

    v.age += dt;
    // 0 until lfoDelay, then linear to 1 over lfoRise; e.g. delay 0.103 s, rise 0.2375 s, age 0.22
    // s gives ≈ 0.49. The 1e-4 floor keeps the division finite.
    const double ramp = std::clamp((v.age - c.lfoDelay) / h.lfoRise, 0.0, 1.0);
    u = lfo * ramp;

    // An unassigned voice (note -1) plays as note 60; the tuning lookup is cached per note.
    const int n = (v.note < 0 ? 60 : v.note) + 12 * c.octave;
    if (n != v.tuneNote) {
        v.tuneNote = n;
        v.tuneSemis = kTuneCents(n) / 100.0;
    }
    // Octaves from A4: with n = 69 and all offsets 0, pe = 0 and the pitch is 440 Hz; the cache
    // avoids pow when nothing moved.
    const double pe = (c.lfoDepth * u / 100.0 + h.bendCents + v.tuneSemis + n + c.tune - 69.0) / 12.0;
    if (pe != v.pitchExp) {
        v.pitchExp = pe;
        v.pitchHz = 440.0 * tv8::glibc_pow(2.0, pe);
    }
    double f = v.pitchHz;
    f *= unison;
    // The same frequency (to its sign: zeros) divides to the same increment.
    if (!(f == v.incFrom && std::signbit(f) == std::signbit(v.incFrom))) {
        v.incFrom = f;
        v.lastInc = f / overRate;
    }
    const double inc = v.lastInc;

    // The waveforms use the phase from before the step; each wrap toggles subFlip, which the sub
    // oscillator uses to run at half speed.
    const double ph = v.phase;
    const double F = v.subFlip;
    v.phase += inc;
    if (v.phase >= 1.0) {
        v.phase -= 1.0;
        v.subFlip = v.subFlip == 0.0 ? 0.5 : 0.0;
    }

    double saw = 0.0;
    if (p[10] >= 0.5)
        saw = 2.0 * ph - 1.0 - blep(ph, inc);
    double pulse = 0.0;
    if (p[9] >= 0.5) {
        // Pulse-width source: below 0.25 the envelope, above 0.75 the LFO mapped to 0..1 and faded
        // in, otherwise a fixed full depth.
        const double m = p[8] < 0.25 ? v.env : (p[8] > 0.75 ? (lfo + 1.0) / 2.0 * ramp : 1.0);
        const double pw = std::clamp(0.4905 - h.pwDepth * m, 0.01, 0.5);
        // High from 1 - pw to the wrap; the two corrections smooth the falling edge at the wrap
        // and the rising edge at 1 - pw.
        pulse = 0.99 * ((ph >= 1.0 - pw ? 1.0 : -1.0) - blep(ph, inc) + blep(frac(ph + pw), inc));
    }
    // Phase of the half-speed sub square; its step is half the voice increment, so the corrections
    // use inc/2.
    const double q = (ph + (F < 0.25 ? 0.0 : 1.0)) / 2.0;
    const double sub = (q < 0.5 ? 1.0 : -1.0) + blep(q, inc / 2.0) - blep(frac(q + 0.5), inc / 2.0);
    // Two draws per voice per sample from one shared generator: the audible noise and the
    // background noise.
    const double n1 = lcgNext(noiseSeed);
    const double n2 = lcgNext(noiseSeed);
    return pulse + saw + c.subLevel * sub + n1 * c.noiseLevel + n2 * c.bgLevel;
}

double Synth::voiceMiddle(Voice& v, double u, double mix, double cutKey)
{
    const Calib& k = calib;
    // Soft knee: below mixKnee the mix passes unchanged; above it, the excess is tanh-compressed,
    // e.g. knee 1, drive 2, mix 1.5 gives 1 + tanh(1)/2 ≈ 1.38.
    if (std::fabs(mix) > k.mixKnee) {
        const double s = mix < 0.0 ? -1.0 : 1.0;
        mix = s * (k.mixKnee + tv8::glibc_tanh((std::fabs(mix) - k.mixKnee) * k.mixDrive) / k.mixDrive);
    }
    mix += k.mixAsym * mix * mix;

    const double x = mix - lowpassStep(mix, v.hpState, c.gHp);

    // Cut-off in log2 Hz; the tan and divides are redone only when it changes.
    const double ce = h.cutBase + h.cutLfo * u + h.cutEnv * v.env + cutKey;
    if (ce != v.cutExp) {
        v.cutExp = ce;
        const double fc = std::min(tv8::glibc_exp2(ce) / 0.4349, 0.45 * overRate);
        const double g = tv8::glibc_tan(kPi * fc / overRate);
        v.cutG = g / (1.0 + g);
        v.cutA = 1.0 / (1.0 + g);
    }
    const double G = v.cutG;
    const double a = v.cutA;

    const double* s = v.ladder;
    const double G2 = G * G;
    const double G3 = G2 * G;
    const double G4 = G3 * G;
    // Solves the ladder's output for this sample from the input and the four stage states with the
    // feedback loop closed, dividing by 1 + k G^4; the result is the feedback-corrected input that
    // voiceBack feeds into the four stages.
    double y = (c.comp * G4 * x + a * (G3 * s[0] + G2 * s[1] + G * s[2] + s[3])) / (1.0 + c.k * G4);
    if (k.fbSat > 0.0)
        y = tv8::glibc_tanh(y * k.fbSat) / k.fbSat;
    return c.comp * x - c.k * y;
}

double Synth::voiceBack(Voice& v, double e)
{
    const double* p = params;
    const double G = v.cutG;
    double* s = v.ladder;
    // The same G as in voiceMiddle, so the stages match the estimate above.
    for (int i = 0; i < 4; ++i)
        e = lowpassStep(e, s[i], G);

    double gv;
    // Parameter 21 below 0.25 makes the envelope the VCA; otherwise a smoothed gate rises toward 1
    // while gated or sustained.
    if (p[21] < 0.25) {
        gv = v.env;
    } else {
        const double target = (v.gate || v.sustained) ? 1.0 : 0.0;
        gv = v.vca + (target - v.vca) * c.gateSmooth;
    }
    // process treats a voice at stage 0 with vca below 1e-7 as silent.
    v.vca = gv;
    return e * gv;
}

// Reads delay samples behind the write position with four-point cubic (Catmull-Rom) interpolation;
// f = 0 returns x0 exactly.
double Synth::delayRead(const std::vector<double>& ring, double delay) const
{
    const int len = static_cast<int>(ring.size());
    double r = dlyPos - delay;
    while (r < 0.0)
        r += len;
    const int i = static_cast<int>(r);
    const double f = r - i;
    const double xm1 = ring[(i - 1 + len) % len];
    const double x0 = ring[i % len];
    const double x1 = ring[(i + 1) % len];
    const double x2 = ring[(i + 2) % len];
    return x0 + f * (0.5 * (x1 - xm1) +
                     f * ((xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) + f * (0.5 * (x2 - xm1) + 1.5 * (x0 - x1))));
}

void Synth::delayTick(double& left, double& right)
{
    // On a restart the time snaps to its target so no pitch sweep is heard, the input fades in
    // from 0 and dry starts at 1.
    if (!dlyRunning) {
        dlyRunning = true;
        dlySilence = 0;
        dlyTimeS = c.dlyTime;
        dlyInS = 0.0;
        dlyDryS = 1.0;
        dlyWetS = c.dlyWet;
    }
    dlyTimeS += (c.dlyTime - dlyTimeS) * c.dlySlow;
    dlyInS += (c.dlyIn - dlyInS) * c.dlySlow;
    dlyDryS += (c.dlyDry - dlyDryS) * c.dlyFast;
    dlyWetS += (c.dlyWet - dlyWetS) * c.dlyFast;

    const double dL = delayRead(dlyL, dlyTimeS);
    const double dR = delayRead(dlyR, dlyTimeS);

    dlyLpL += (dL - dlyLpL) * c.dlyFbLp;
    dlyLpR += (dR - dlyLpR) * c.dlyFbLp;
    dlyHpL += (dlyLpL - dlyHpL) * c.dly60;
    dlyHpR += (dlyLpR - dlyHpR) * c.dly60;
    // The low-pass minus its 60 Hz low-pass band-limits the feedback at both ends.
    const double fbSigL = dlyLpL - dlyHpL;
    const double fbSigR = dlyLpR - dlyHpR;
    // Below 1e-20 the states are set to exact zero so the filters settle.
    if (std::fabs(dlyLpL) + std::fabs(dlyLpR) + std::fabs(dlyHpL) + std::fabs(dlyHpR) < 1e-20)
        dlyLpL = dlyLpR = dlyHpL = dlyHpR = 0.0;

    const double cross = c.dlyCross;
    // A mono input enters on the left; the right gets (1 - cross) of it, so with cross = 1 the
    // right hears only crossed feedback and the echoes alternate sides.
    const double in = dlyInS * (left + right) / 2.0;
    const double fbL = ((1.0 - cross) * fbSigL + cross * fbSigR) * c.dlyFb;
    const double fbR = ((1.0 - cross) * fbSigR + cross * fbSigL) * c.dlyFb;
    // tanh keeps the stored signal within ±1.5.
    dlyL[dlyPos] = 1.5 * tv8::glibc_tanh((in + fbL) / 1.5);
    dlyR[dlyPos] = 1.5 * tv8::glibc_tanh(((1.0 - cross) * in + fbR) / 1.5);
    if (++dlyPos >= static_cast<int>(dlyL.size()))
        dlyPos = 0;

    left = left * dlyDryS + dlyWetS * dL;
    right = right * dlyDryS + dlyWetS * dR;

    // Once the delay is off, its input faded and dry back at 1, it stops after more than a line
    // length of near-silent reads, clearing the lines so process skips it until it is switched on
    // again.
    if (c.dlyIn == 0.0 && dlyInS < 1e-9 && std::fabs(dlyDryS - 1.0) < 1e-9) {
        if (std::fabs(dL) + std::fabs(dR) < 1e-7)
            ++dlySilence;
        else
            dlySilence = 0;
        if (dlySilence > static_cast<long>(dlyL.size())) {
            dlyRunning = false;
            std::fill(dlyL.begin(), dlyL.end(), 0.0);
            std::fill(dlyR.begin(), dlyR.end(), 0.0);
            dlyPos = 0;
            dlyLpL = dlyLpR = dlyHpL = dlyHpR = 0.0;
        }
    } else {
        dlySilence = 0;
    }
}

void Synth::chorusTick(double y, double& left, double& right)
{
    const double* p = params;
    const int len = static_cast<int>(chorusRing.size());
    // Written before the taps read, so a zero-delay tap would return the current sample.
    chorusRing[chorusPos] = y;

    // Parameter 55: below 0.5 mode I, 0.5 to 0.85 mode II, from 0.85 a fast sine mode with one
    // mono output.
    const bool both = p[55] >= 0.85;
    double rate, dLms, dRms;
    if (!both) {
        const bool modeI = p[55] < 0.5;
        rate = modeI ? 0.409 : 0.745;
        chorusPhase += rate / sampleRate;
        if (chorusPhase >= 1.0)
            chorusPhase -= 1.0;
        const double tri = std::fabs(chorusPhase - 0.5) * 4.0 - 1.0;
        dLms = (modeI ? 3.29 : 3.38) + 2.16 * tri;
        dRms = (modeI ? 3.56 : 3.5) - 2.16 * tri;
    } else {
        rate = 8.02;
        chorusPhase += rate / sampleRate;
        if (chorusPhase >= 1.0)
            chorusPhase -= 1.0;
        dLms = dRms = 3.44 + 0.2285 * tv8::glibc_sin(2.0 * kPi * chorusPhase);
    }

    // The hiss joins after the volume stage; at volume 0 it is muted too, so
    // that volume 0 stays exact silence.
    double n = 0.0;
    if (p[56] >= 0.5) {
        n = lcgNext(chorusSeed) * c.choNoise * 1.732;
        if (c.outFactor == 0.0)
            n = 0.0;
    }

    auto tap = [&](double ms) {
        // Linear interpolation between the two samples around the tap position.
        double r = chorusPos - ms * 0.001 * sampleRate;
        while (r < 0.0)
            r += len;
        const int i = static_cast<int>(r);
        const double f = r - i;
        const double a = chorusRing[i % len];
        const double b = chorusRing[(i + 1) % len];
        return a + f * (b - a);
    };
    choLpL += (tap(dLms) + n - choLpL) * (1.0 - c.aCho);
    choLpR += (tap(dRms) + n - choLpR) * (1.0 - c.aCho);

    if (!both) {
        left = 0.707 * y + calib.chorusWet * choLpL;
        right = 0.707 * y + calib.chorusWet * choLpR;
    } else {
        double w = choLpL;
        if (calib.cho3Hp > 0.0) {
            choHp += (choLpL - choHp) * (1.0 - c.aHp);
            w = choLpL - choHp;
        }
        left = right = 0.707 * y + calib.cho3Sign * calib.cho3Wet * w;
    }
    // Advanced after the taps, so positions are measured from the sample just written.
    if (++chorusPos >= len)
        chorusPos = 0;
}

void Synth::process(float* left, float* right, int frames)
{
    // An empty block changes nothing, coefficients included.
    if (frames <= 0)
        return;
    // Per oversampled sample; voiceFront adds it to each voice's age.
    const double dt = 1.0 / overRate;
    updateCoefs(dt);
    updateBlockValues();
    const double* p = params;
    const bool chorusOn = p[54] >= 0.5 && p[55] > 0.1;
    const double drive0 = calib.mixDrive0;
    // The lanes read four values: those past the sounding voices hold older
    // numbers, never uninitialised ones.
    // Each sounding voice's LFO after its delay and rise, and its value
    // between the stages of its sample.
    double lfoUse[kVoices];
    alignas(32) double args[8] = {};

    for (int fr = 0; fr < frames; ++fr) {
        for (int half = 0; half < 2; ++half) {
            lfoPhase += c.lfoInc;
            if (lfoPhase >= 1.0)
                lfoPhase -= 1.0;
            // Only a sounding voice reads the LFO: an idle engine skips the sine.
            int sounding[kVoices];
            int count = 0;
            for (int i = 0; i < kVoices; ++i) {
                Voice& v = voices[i];
                // A silent voice skips its stages, but its phase keeps running at its last
                // increment so a restarted voice continues its cycle; its envelope and age do not
                // advance.
                if (v.stage == 0 && v.vca < 1e-7) {
                    v.phase += v.lastInc;
                    if (v.phase >= 1.0) {
                        v.phase -= 1.0;
                        v.subFlip = v.subFlip == 0.0 ? 0.5 : 0.0;
                    }
                    continue;
                }
                sounding[count++] = i;
            }
            double sum = 0.0;
            if (count > 0) {
                const double lfo = tv8::glibc_sin(2.0 * kPi * lfoPhase);
                // Each voice's stages in voice order (the noise draws keep their
                // order), its tanhs taken four voices at a time between them,
                // and the voices summed in order.
                for (int j = 0; j < count; ++j) {
                    const int i = sounding[j];
                    args[j] = voiceFront(voices[i], lfoUse[j], lfo, dt, h.unison[i]);
                }
                // Shared saturation of each voice's raw mix, before voiceMiddle's knee.
                if (drive0 > 0.0)
                    saturateLanes(args, count, drive0);
                for (int j = 0; j < count; ++j) {
                    const int i = sounding[j];
                    args[j] = voiceMiddle(voices[i], lfoUse[j], args[j], h.cutKey[i]);
                }
                if (h.inSat)
                    saturateLanes(args, count, h.inSatScale);
                for (int j = 0; j < count; ++j)
                    sum += voiceBack(voices[sounding[j]], args[j]);
            }
            firRing[firPos] = sum;
            if (++firPos >= kDecimTaps)
                firPos = 0;
            // Counts consecutive zero sums, capped at the tap count.
            firZeros = sum == 0.0 ? std::min(firZeros + 1, kDecimTaps) : 0;
        }

        double x = 0.0;
        // When all 47 ring values are zero, the convolution is skipped and the frame is 0.
        if (firZeros < kDecimTaps) {
            // Starting at firPos, the oldest sample, fir[0] weights the oldest and fir[46] the
            // newest.
            for (int j = 0, idx = firPos; j < kDecimTaps; ++j) {
                x += fir[j] * firRing[idx];
                if (++idx >= kDecimTaps)
                    idx = 0;
            }
        }

        double y = x * c.outFactor;
        if (calib.outLp > 0.0) {
            outState += (y - outState) * (1.0 - c.aOut);
            y = outState;
        }

        double l = y, r = y;
        if (chorusOn)
            chorusTick(y, l, r);
        if (dlyRunning || p[22] >= 0.5)
            delayTick(l, r);

        // kOutLimit bounds both channels before the conversion to float.
        left[fr] = static_cast<float>(std::clamp(l, -kOutLimit, kOutLimit));
        right[fr] = static_cast<float>(std::clamp(r, -kOutLimit, kOutLimit));
    }
}

} // namespace vudid
