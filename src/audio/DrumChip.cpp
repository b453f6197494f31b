/*
 * Implements the chip drum: events posted from any thread wait in a ring until process() moves
 * them, sorted by time, into a pending list, then starts or chokes the single voice at the sample
 * each falls on. start() resets the voice from the hit and its type's table row, frame()
 * recomputes pitch and stepped volume at 240 Hz, and sample() forms one value from a noise shift
 * register and a 32-step phase. process() then passes each value through a sample-and-hold and a
 * quantiser; the held value lasts across calls in held.
 */
#include "audio/DrumChip.h"

#include "audio/GlibcMath.h"

#include <algorithm>
#include <cmath>

namespace tv8::drumchip {

namespace {

// Per-type settings; shortMode makes the noise register feed back from bit 6 rather than bit 1.
struct TypeRow {
    double length;    // L, base length in seconds
    double sweep;     // X, pitch sweep depth
    double sweepTime; // Y, sweep time constant in seconds
    double noiseClock;
    bool shortMode;
};

constexpr TypeRow kTypes[9] = {
    {0.28, 6, 0.035, 0, false},  {0.2, 1, 0.03, 9000, false}, {0.3, 1.2, 0.06, 0, false},
    {0.045, 0, 1, 0, false},     {0.22, 0, 1, 7000, false},   {0.045, 0, 1, 22000, true},
    {0.32, 0, 1, 22000, true},   {1.1, 0, 1, 16000, false},   {0.7, 0, 1, 26000, true},
};
constexpr TypeRow kOtherType = {0.2, 0, 1, 0, false};

// Types past 8 share kOtherType instead of indexing past the table.
const TypeRow& rowOf(std::uint8_t type) { return type < 9 ? kTypes[type] : kOtherType; }

} // namespace

Processor::Processor(double sr) : sampleRate(sr) {}

bool Processor::post(const Event& e)
{
    return ring.post(e);
}

void Processor::takeIn()
{
    Event e;
    while (ring.pop(e)) {
        if (e.kind == Event::Panic) {
            // Panic drops every queued event and silences the voice at once, with no release ramp.
            pending = 0;
            voice.active = false;
            continue;
        }
        // A NaN time could never come due and would hold up every later
        // event behind it; it is due at once instead.
        if (std::isnan(e.time))
            e.time = 0.0;
        insertByTime(pendingEvents, pending, e);
    }
}

void Processor::start(const HitParams& p)
{
    Voice& v = voice;
    // A zero countdown makes the frame() call below set frequency and volume before the first
    // sample.
    v.age = v.countdown = v.phase = v.frequency = v.volume = v.noiseClock = v.noiseRate = 0;
    v.shiftRegister = 1;
    v.noiseOut = 1;
    v.releaseLevel = 1;
    v.releasing = false;
    v.active = true;
    v.type = p.type;
    v.pitch = p.pitch;
    v.tone = p.tone;
    v.decay = p.decay;
    v.gain = p.gain;
    const TypeRow& row = rowOf(p.type);
    // Example: type 1 with tone 1 clocks noise at 9000 Hz; a zero clock never shifts, so noiseOut
    // stays 1.
    v.noiseRate = row.noiseClock > 0 ? row.noiseClock * p.tone : 0.0;
    v.shortMode = row.shortMode;
    frame(v);
}

void Processor::frame(Voice& v)
{
    const TypeRow& row = rowOf(v.type);
    // The 0.01 s floor keeps the divisor positive when decay is zero or negative.
    const double len = std::max(0.01, row.length * v.decay);
    // The pitch sweeps down toward pitch: type 0 at 50 Hz starts at 350 Hz.
    v.frequency = v.pitch * (1 + row.sweep * tv8::glibc_exp(-v.age / row.sweepTime));
    double r = 1 - v.age / len;
    // r falls linearly from 1 to 0 over len; type 4 instead restarts three 10 ms ramps in its
    // first 30 ms.
    if (v.type == 0 || v.type == 2)
        r = tv8::glibc_pow(std::max(r, 0.0), 1.3);
    else if (v.type == 4 && v.age < 0.03)
        r = 1 - std::fmod(v.age, 0.01) / 0.012;
    // Volume has 16 steps: r = 0.5 rounds 7.5 up to 8, giving 8/15.
    v.volume = r < 0 ? 0.0 : std::round(std::min(r, 1.0) * 15) / 15;
    if (v.age > len)
        v.active = false;
    // Adding keeps the fractional remainder: at 44100 Hz frames come every 183.75 samples.
    v.countdown += sampleRate / 240;
}

double Processor::sample(Voice& v)
{
    if (v.countdown <= 0) {
        frame(v);
        if (!v.active)
            return 0.0;
    }
    v.age += 1 / sampleRate;
    v.countdown -= 1;

    if (v.noiseRate > 0) {
        v.noiseClock += v.noiseRate / sampleRate;
        bool shifted = false;
        while (v.noiseClock >= 1) {
            v.noiseClock -= 1;
            const unsigned reg = v.shiftRegister;
            const unsigned bit = ((reg >> (v.shortMode ? 6 : 1)) ^ reg) & 1u;
            v.shiftRegister = static_cast<std::uint16_t>((reg >> 1) | (bit << 14));
            shifted = true;
        }
        if (shifted)
            v.noiseOut = (v.shiftRegister & 1u) ? 1 : -1;
    }

    const double advanced = v.phase + v.frequency / sampleRate;
    v.phase = advanced - std::floor(advanced);
    // A non-finite frequency leaves a NaN phase; read it as the table's start.
    const double scaled = v.phase * 32;
    // Steps 16 to 31 fold back to levels 15 to 0, so level 15 gives +1 and level 0 gives -1.
    const int step = (scaled >= 0 && scaled < 32) ? static_cast<int>(scaled) & 31 : 0;
    const int level = step < 16 ? step : (step ^ 31);
    const double tri = level / 7.5 - 1;

    double w;
    switch (v.type) {
    case 0:
        w = tri + (v.age < 0.006 ? 0.5 * v.noiseOut : 0.0);
        break;
    case 1:
        w = 0.7 * v.noiseOut + (v.age < 0.05 ? tri * (1 - v.age / 0.05) * 0.6 : 0.0);
        break;
    case 2:
        w = tri;
        break;
    case 3:
        w = v.phase < 0.25 ? 1.0 : -1.0;
        break;
    case 8:
        w = 0.6 * v.noiseOut + (v.phase < 0.125 ? 0.3 : -0.3);
        break;
    default:
        w = v.noiseOut;
        break;
    }

    if (v.releasing) {
        // The release falls linearly to zero in 5 ms, 240 samples at 48000 Hz.
        v.releaseLevel -= 1 / (0.005 * sampleRate);
        if (v.releaseLevel <= 0) {
            v.active = false;
            return 0.0;
        }
    }
    return static_cast<float>(w * v.volume * v.releaseLevel * v.gain);
}

bool Processor::quietQuantum() const
{
    return ring.empty() && pending == 0 && !voice.active && held.load(std::memory_order_relaxed) == 0.0;
}

void Processor::process(float* out, int frames, double t0)
{
    takeIn();
    double h = held.load(std::memory_order_relaxed);
    if (pending == 0 && !voice.active && h == 0.0)
        return;

    const double depth = bitDepth.load(std::memory_order_relaxed);
    const double rate = holdRate.load(std::memory_order_relaxed);
    // Argument orders chosen so that a NaN setting falls back to 16 bits and
    // a pass-through hold.
    const double levels = depth < 1 ? 1.0 : tv8::glibc_pow(2.0, std::min(16.0, depth) - 1);
    // Example: holdRate 12000 at 48000 Hz gives step 0.25, a capture every fourth sample;
    // holdPhase starts at 1, so the first sample captures.
    const double step = std::min(1.0, std::max(rate, 1.0) / sampleRate);

    for (int i = 0; i < frames; ++i) {
        int taken = 0;
        // Offsets round to the nearest sample; late events fall due at frame 0, and all events due
        // on one frame apply in order.
        while (taken < pending &&
               std::round((pendingEvents[static_cast<std::size_t>(taken)].time - t0) * sampleRate) <= i) {
            const Event& e = pendingEvents[static_cast<std::size_t>(taken)];
            if (e.kind == Event::Hit)
                start(e.params);
            else if (e.kind == Event::Choke && voice.active)
                voice.releasing = true;
            ++taken;
        }
        if (taken > 0) {
            std::copy(pendingEvents.begin() + taken, pendingEvents.begin() + pending, pendingEvents.begin());
            pending -= taken;
        }

        double u = voice.active ? sample(voice) : 0.0;
        holdPhase += step;
        if (holdPhase >= 1) {
            holdPhase -= 1;
            h = u;
        } else {
            u = h;
        }
        // Depth below 1 leaves one level, rounding output to -1, 0 or 1; the result is added into
        // out.
        out[i] += static_cast<float>(std::round(u * levels) / levels);
    }
    held.store(h, std::memory_order_relaxed);
}

} // namespace tv8::drumchip
