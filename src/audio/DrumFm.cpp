#include "audio/DrumFm.h"

#include "audio/Fdlibm.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tv8::drumfm {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn1000 = 6.907755; // ln 1000: time constants here are times to fall by 60 dB
constexpr double kQ707 = 1.4144271570014144;

inline double roundHalfUp(double x) { return std::floor(x + 0.5); }
} // namespace

void Processor::Svf::set(double cutoff, double q, double sr)
{
    const double f = std::min(0.45 * sr, std::max(10.0, cutoff));
    g = tv8::fdlibm::tan(kPi * f / sr);
    k = 1.0 / std::max(0.1, q);
    a = 1.0 / ((k + g) * g + 1.0);
}

double Processor::Svf::tick(double x)
{
    hp = (x - (k + g) * s1 - s2) * a;
    bp = s1 + g * hp;
    const double lp = s2 + g * bp;
    s1 = bp + g * hp;
    s2 = lp + g * bp;
    return hp;
}

void Processor::Voice::release(double seconds)
{
    if (!active)
        return;
    releasing = true;
    releaseCoef = tv8::fdlibm::exp(-kLn1000 / (seconds * sampleRate));
}

void Processor::Voice::start(const HitParams& p, double r)
{
    const double sr = sampleRate;
    params = p;
    active = true;
    releasing = false;
    releaseLevel = 1;
    releaseCoef = 1;
    noiseFilter.s1 = noiseFilter.s2 = noiseFilter.hp = noiseFilter.bp = 0;
    phase1 = phase2 = phase3 = 0;
    fb1 = fb2 = 0;
    heldValue = 0;
    holdCount = 0;
    sampleCount = 0;

    ampLevel = fmLevel = pitchLevel = noiseLevel = 1;
    ampCoef = tv8::fdlibm::exp(-kLn1000 / (std::max(0.005, p.ampDec) * sr));
    fmCoef = tv8::fdlibm::exp(-kLn1000 / (std::max(0.001, p.fmDec) * sr));
    pitchCoef = tv8::fdlibm::exp(-1.0 / (std::max(0.0005, p.pTime) * sr));
    noiseCoef = tv8::fdlibm::exp(-kLn1000 / (std::max(0.002, p.noiseDec) * sr));

    attack = 0;
    attackStep = 1.0 / (0.0004 * sr);

    noiseFilter.set(p.noiseCut, p.noiseQ, sr);
    outFilter.s1 = outFilter.s2 = outFilter.hp = outFilter.bp = 0;
    outFilter.g = tv8::fdlibm::tan(kPi * std::min(0.45 * sr, std::max(10.0, p.hpCut)) / sr);
    outFilter.k = kQ707;
    outFilter.a = 1.0 / ((outFilter.k + outFilter.g) * outFilter.g + 1.0);

    driveGain = p.drive * p.drive * 24 + 1;
    driveNorm = 1.0 / tv8::fdlibm::tanh(driveGain);
    silence = 0.0001 / driveGain;

    fbAmount = p.fb * p.fb * 2.6;

    if (p.algo == 3) {
        holdLength = std::floor(p.warp * p.warp * 40) + 1;
        crushLevels = p.warp > 0.001 ? tv8::glibc_pow(2.0, 13 - 10 * p.warp) : 0.0;
    } else {
        holdLength = 1;
        crushLevels = 0;
    }

    burstSpacing = std::max(1.0, roundHalfUp(p.burstGap * sr));
    // The count is taken as a whole number; a NaN count means no bursts.
    const double count = std::isnan(p.bursts) ? 0.0 : std::trunc(p.bursts);
    burstLength = count * burstSpacing;
    burstLevel = 0;
    burstCoef = tv8::fdlibm::exp(-kLn1000 / (sr * 0.009));

    const double scaled = r * 4294967295.0;
    noiseState = (scaled >= 0 && scaled < 4294967296.0) ? static_cast<std::uint32_t>(scaled) : 0u;
    if (noiseState == 0)
        noiseState = 1;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TV8_DRUM_HARDWARE 1
#endif

// The same loop twice: where the processor has FMA and SSE4.1 (the choice the
// exact sine makes), floor becomes one rounding instruction instead of a
// library call. -ffp-contract=off holds in both, so both give the same bits.
void Processor::Voice::render(float* out, int from, int to)
{
#ifdef TV8_DRUM_HARDWARE
    if (tv8::glibcTrigUsesHardware()) {
        renderHardware(out, from, to);
        return;
    }
#endif
    renderSamples(out, from, to);
}

#ifdef TV8_DRUM_HARDWARE
__attribute__((target("fma,sse4.1"))) void Processor::Voice::renderHardware(float* out, int from, int to)
{
    renderSamples(out, from, to);
}
#else
void Processor::Voice::renderHardware(float* out, int from, int to)
{
    renderSamples(out, from, to);
}
#endif

namespace {
// The sines of count arguments, four at a time. args must have room for
// three values past count; they are set here, so every lane reads a value.
inline void sines(double* args, double* out, int count)
{
    args[count] = args[count + 1] = args[count + 2] = 0.0;
    for (int j = 0; j < count; j += 4)
        tv8::glibc_sin_lanes(args + j, out + j, std::min(4, count - j));
}

// A chain of sines that feeds back through F = 0.5 fbAmount (fb1 + fb2), the
// mean of the last two results: sin(arg[j] + F) in sample order. Without
// feedback F is a zero, which leaves arg as it is, so all are taken in lanes
// first; then each sum is formed as the one-at-a-time loop forms it and any
// lane whose sum came out otherwise (a NaN, arg = -0) is taken again.
inline void feedbackSines(double* arg, double* out, int count, double fbAmount, double& fb1, double& fb2)
{
    if (fbAmount == 0) {
        sines(arg, out, count);
        for (int j = 0; j < count; ++j) {
            const double F = 0.5 * fbAmount * (fb1 + fb2);
            const double x = arg[j] + F;
            if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(arg[j]))
                out[j] = tv8::glibc_sin(x);
            fb2 = fb1;
            fb1 = out[j];
        }
        return;
    }
    for (int j = 0; j < count; ++j) {
        const double F = 0.5 * fbAmount * (fb1 + fb2);
        out[j] = tv8::glibc_sin(arg[j] + F);
        fb2 = fb1;
        fb1 = out[j];
    }
}
} // namespace

[[gnu::always_inline]] inline void Processor::Voice::renderSamples(float* out, int from, int to)
{
    // In blocks, in stages: the voice first runs its envelopes, phases and
    // noise for every sample of the block, then takes the operators' sines
    // operator by operator (four samples at a time where no sample waits for
    // the one before), then forms the samples up to the saturation, takes the
    // block's tanh at once and runs the closing high-pass.
    constexpr int kBlock = 128;
    constexpr int kRoom = kBlock + 3; // sines() reads up to three past the end
    double a1[kRoom], a2[kRoom], a3[kRoom], arg[kRoom];
    double J[kBlock], nz[kBlock], np[kBlock], amp[kBlock], att[kBlock], level[kBlock];
    double o[kBlock], o2[kBlock], o3[kBlock];
    double driven[kBlock];
    const double sr = sampleRate;
    const HitParams& p = params;
    const bool chain = p.algo == 0 || p.algo == 2;
    const bool warped = p.algo != 3 && p.warp > 0.0005;
    for (int start = from; start < to && active; start += kBlock) {
        const int stop = std::min(to, start + kBlock);
        int count = 0;
        for (int i = start; i < stop; ++i) {
            const int j = i - start;
            const double m = tv8::fdlibm::exp(pitchLevel * p.pEnv * 0.057762265046662105);
            pitchLevel *= pitchCoef;
            const double fc = m * p.freq;

            phase1 += fc / sr;
            phase1 -= std::floor(phase1);
            phase2 += fc * p.ratio / sr;
            phase2 -= std::floor(phase2);
            phase3 += fc * p.stackRatio * p.ratio / sr;
            phase3 -= std::floor(phase3);
            a1[j] = kTwoPi * phase1;
            a2[j] = kTwoPi * phase2;
            a3[j] = kTwoPi * phase3;

            std::uint32_t x = noiseState;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            noiseState = x;
            const double n = x * 4.656612873077393e-10 - 1.0; // x * 2^-31 - 1

            J[j] = fmLevel * p.index;
            nz[j] = 2 * fmLevel * p.noise * n;

            noiseFilter.tick(n);
            const double w = p.noiseMode == 1 ? noiseFilter.hp : noiseFilter.bp;
            double e;
            if (sampleCount < burstLength) {
                e = std::fmod(sampleCount, burstSpacing) == 0 ? 1.0 : burstLevel;
                burstLevel = e * burstCoef;
            } else {
                e = noiseLevel;
                noiseLevel *= noiseCoef;
            }
            sampleCount += 1;

            np[j] = e * w * (p.noiseGain * p.noise);
            amp[j] = ampLevel;
            ampLevel *= ampCoef;
            fmLevel *= fmCoef;

            // Multiplying by 1 once the attack is over leaves every value as it is.
            att[j] = 1.0;
            if (attack < 1) {
                att[j] = attack;
                attack += attackStep;
            }

            level[j] = releaseLevel;
            count = j + 1;

            if (releasing)
                releaseLevel *= releaseCoef;

            if ((silence > ampLevel && silence > noiseLevel) || releaseLevel < 0.0001) {
                active = false;
                break;
            }
        }

        // The operators: within a sample each waits for the one it is
        // modulated by; across samples only the fed-back one waits.
        if (chain) {
            feedbackSines(a3, o3, count, fbAmount, fb1, fb2);
            const double depth = p.algo == 0 ? 0.5 : 0.7;
            for (int j = 0; j < count; ++j)
                a2[j] = a2[j] + o3[j] * depth * J[j];
            sines(a2, o2, count);
            if (p.algo == 0) {
                for (int j = 0; j < count; ++j)
                    a1[j] = a1[j] + o2[j] * J[j];
                sines(a1, o, count);
            } else {
                for (int j = 0; j < count; ++j)
                    a1[j] = a1[j] + 0.35 * J[j] * o2[j];
                sines(a1, o3, count);
                for (int j = 0; j < count; ++j)
                    o[j] = 0.2 * o3[j] + 1.2 * o2[j] * o3[j];
            }
        } else {
            sines(a2, o2, count);
            sines(a3, o3, count);
            for (int j = 0; j < count; ++j)
                a1[j] = a1[j] + (0.75 * o3[j] + o2[j]) * J[j] + nz[j];
            feedbackSines(a1, o, count, fbAmount, fb1, fb2);
        }
        if (warped) {
            for (int j = 0; j < count; ++j)
                arg[j] = o[j] * (7 * p.warp + 1) * 1.5707963;
            sines(arg, o2, count);
            for (int j = 0; j < count; ++j)
                o[j] = o2[j] * p.warp + (1 - p.warp) * o[j];
        }

        for (int j = 0; j < count; ++j) {
            double s = np[j] + o[j] * amp[j] * (1 - 0.55 * p.noise);
            s *= att[j];

            if (p.algo == 3) {
                if (holdCount <= 0) {
                    heldValue = s;
                    holdCount = holdLength;
                } else {
                    s = heldValue;
                }
                holdCount -= 1;
                if (crushLevels != 0)
                    s = roundHalfUp(s * crushLevels) / crushLevels;
            }
            driven[j] = s * driveGain;
        }
        tv8::fdlibm::tanh(driven, count);
        for (int j = 0; j < count; ++j) {
            double y = driven[j] * driveNorm;
            y = outFilter.tick(y);
            out[start + j] = static_cast<float>(out[start + j] + y * p.gain * level[j]);
        }
    }
}

Processor::Processor(double sr, std::function<double()> rnd) : sampleRate(sr), random(std::move(rnd))
{
    for (Voice& v : voices)
        v.sampleRate = sr;
}

bool Processor::post(const Event& e)
{
    return ring.post(e);
}

void Processor::takeIn()
{
    Event e;
    while (ring.pop(e)) {
        if (e.kind == Event::Panic) {
            pending = 0;
            for (Voice& v : voices)
                v.active = false;
        } else if (e.kind == Event::Hit || e.kind == Event::Release) {
            e.time = e.timed ? e.time : 0.0;
            // A NaN time could never come due and would hold up every later
            // event behind it; it is due at once instead.
            if (std::isnan(e.time))
                e.time = 0.0;
            insertByTime(pendingEvents, pending, e);
        }
    }
}

double Processor::offsetOf(const Event& e, double t0) const { return roundHalfUp((e.time - t0) * sampleRate); }

void Processor::apply(const Event& e)
{
    if (e.kind == Event::Release) {
        for (Voice& v : voices)
            if (v.active)
                v.release(0.008);
        return;
    }
    if (e.kind != Event::Hit)
        return;
    for (Voice& v : voices)
        if (v.active && !v.releasing)
            v.release(0.004);
    Voice* target = nullptr;
    for (Voice& v : voices)
        if (!v.active) {
            target = &v;
            break;
        }
    if (!target) {
        target = &voices[0];
        for (Voice& v : voices)
            if (v.releaseLevel < target->releaseLevel)
                target = &v;
    }
    double r = 0.0;
    if (drawCount >= 0) {
        // plan() counted exactly the hits process() applies; running past them
        // would be a fault in that count, and a fresh draw keeps the sound.
        if (drawNext < drawCount)
            r = draws[static_cast<std::size_t>(drawNext++)];
        else if (random)
            r = random();
    } else if (random) {
        r = random();
    }
    target->start(e.params, r);
}

void Processor::plan(int frames, double t0)
{
    takeIn();
    int count = 0;
    // process() applies exactly the pending events that fall before the
    // quantum's end; they lead the list, which is sorted by time.
    for (int i = 0; i < pending; ++i) {
        const Event& e = pendingEvents[static_cast<std::size_t>(i)];
        if (!(offsetOf(e, t0) < frames))
            break;
        if (e.kind == Event::Hit)
            draws[static_cast<std::size_t>(count++)] = random ? random() : 0.0;
    }
    drawCount = count;
    drawNext = 0;
}

bool Processor::busy() const
{
    if (pending > 0)
        return true;
    for (const Voice& v : voices)
        if (v.active)
            return true;
    return false;
}

bool Processor::quietQuantum()
{
    // Without a plan, process() would take in what the ring holds; with one,
    // what came after the plan waits for the next quantum.
    if (busy() || (drawCount < 0 && !ring.empty()))
        return false;
    drawCount = -1;
    drawNext = 0;
    return true;
}

void Processor::process(float* out, int frames, double t0)
{
    // With a plan in force the events were taken in with it: one posted since
    // has no drawn value and waits for the next quantum.
    if (drawCount < 0)
        takeIn();
    renderEvents(out, frames, t0);
    drawCount = -1;
    drawNext = 0;
}

void Processor::renderEvents(float* out, int frames, double t0)
{
    if (frames < 1)
        return;
    int pos = 0;
    for (;;) {
        int end = frames;
        if (pending > 0) {
            const double f = offsetOf(pendingEvents[0], t0);
            if (f < frames)
                end = f > pos ? static_cast<int>(f) : pos;
        }
        for (Voice& v : voices)
            if (v.active)
                v.render(out, pos, end);
        if (end >= frames)
            return;
        int taken = 0;
        while (taken < pending && offsetOf(pendingEvents[static_cast<std::size_t>(taken)], t0) <= end) {
            apply(pendingEvents[static_cast<std::size_t>(taken)]);
            ++taken;
        }
        if (taken > 0) {
            std::copy(pendingEvents.begin() + taken, pendingEvents.begin() + pending, pendingEvents.begin());
            pending -= taken;
        }
        pos = end;
    }
}

} // namespace tv8::drumfm
