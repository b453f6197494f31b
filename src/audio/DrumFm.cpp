#include "audio/DrumFm.h"

#include "audio/Fdlibm.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <algorithm>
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

[[gnu::always_inline]] inline void Processor::Voice::renderSamples(float* out, int from, int to)
{
    // In blocks: the voice first runs up to its saturation for every sample
    // of the block, then takes the block's tanh at once (four samples at a
    // time where the processor allows) and runs the closing high-pass.
    constexpr int kBlock = 128;
    double driven[kBlock];
    double level[kBlock];
    const double sr = sampleRate;
    const HitParams& p = params;
    for (int start = from; start < to && active; start += kBlock) {
        const int stop = std::min(to, start + kBlock);
        int end = start;
        for (int i = start; i < stop; ++i) {
            const double m = tv8::fdlibm::exp(pitchLevel * p.pEnv * 0.057762265046662105);
            pitchLevel *= pitchCoef;
            const double fc = m * p.freq;

            phase1 += fc / sr;
            phase1 -= std::floor(phase1);
            phase2 += fc * p.ratio / sr;
            phase2 -= std::floor(phase2);
            phase3 += fc * p.stackRatio * p.ratio / sr;
            phase3 -= std::floor(phase3);

            std::uint32_t x = noiseState;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            noiseState = x;
            const double n = x * 4.656612873077393e-10 - 1.0; // x * 2^-31 - 1

            const double J = fmLevel * p.index;
            const double F = 0.5 * fbAmount * (fb1 + fb2);

            double o;
            if (p.algo == 0) {
                const double o3 = tv8::glibc_sin(kTwoPi * phase3 + F);
                fb2 = fb1;
                fb1 = o3;
                const double o2 = tv8::glibc_sin(kTwoPi * phase2 + o3 * 0.5 * J);
                o = tv8::glibc_sin(kTwoPi * phase1 + o2 * J);
            } else if (p.algo == 2) {
                const double o3 = tv8::glibc_sin(kTwoPi * phase3 + F);
                fb2 = fb1;
                fb1 = o3;
                const double o2 = tv8::glibc_sin(kTwoPi * phase2 + o3 * 0.7 * J);
                const double o1 = tv8::glibc_sin(kTwoPi * phase1 + 0.35 * J * o2);
                o = 0.2 * o1 + 1.2 * o2 * o1;
            } else {
                const double m2 = tv8::glibc_sin(kTwoPi * phase2);
                const double m3 = tv8::glibc_sin(kTwoPi * phase3);
                o = tv8::glibc_sin(kTwoPi * phase1 + (0.75 * m3 + m2) * J + 2 * fmLevel * p.noise * n + F);
                fb2 = fb1;
                fb1 = o;
            }

            if (p.algo != 3 && p.warp > 0.0005)
                o = tv8::glibc_sin(o * (7 * p.warp + 1) * 1.5707963) * p.warp + (1 - p.warp) * o;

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

            double s = e * w * (p.noiseGain * p.noise) + o * ampLevel * (1 - 0.55 * p.noise);
            ampLevel *= ampCoef;
            fmLevel *= fmCoef;

            if (attack < 1) {
                s *= attack;
                attack += attackStep;
            }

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

            driven[i - start] = s * driveGain;
            level[i - start] = releaseLevel;
            end = i + 1;

            if (releasing)
                releaseLevel *= releaseCoef;

            if ((silence > ampLevel && silence > noiseLevel) || releaseLevel < 0.0001) {
                active = false;
                break;
            }
        }
        tv8::fdlibm::tanh(driven, end - start);
        for (int i = start; i < end; ++i) {
            double y = driven[i - start] * driveNorm;
            y = outFilter.tick(y);
            out[i] = static_cast<float>(out[i] + y * p.gain * level[i - start]);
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
