// CHIP MODE of the slot host: the arpeggiator and the delayed vibrato between
// the engine's render spans, and the crush / stepped volume / width stage over
// each finished quantum.

#include "audio/GlibcMath.h"
#include "synths/SlotSynth.h"

#include <algorithm>
#include <cmath>

namespace tv8::synths {

namespace {

// Lets a non-finite setting fall back to its start value instead of reaching the per-frame math.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

// The negated test also catches NaN, so NaN, zero and negative counts give 1; 2.5 rounds to 3, and
// anything above 1e9 stops at 1e9.
std::int32_t SlotSynth::framesFor(double frames)
{
    if (!(frames >= 1.0)) return 1;
    if (frames > 1e9) return 1000000000;
    return static_cast<std::int32_t>(std::max(1L, std::lround(frames)));
}

// Frames per arpeggio step: at 48000 Hz a speed of 0 gives 48000 / 8 = 6000 frames (8 steps a
// second) and a speed of 1 gives 48000 / 60 = 800.
std::int32_t SlotSynth::arpFrames() const
{
    return framesFor(sampleRate / (tv8::glibc_pow(7.5, arpSpeed.load()) * 8.0));
}

// With the slot off, the arpeggio mode and vibrato depth are stored as 0 while crush, rate, steps
// and width keep their amounts; chipOn goes last so a render that reads it already sees the
// amounts stored with it.
void SlotSynth::setChip(const SlotChip& c)
{
    // A non-finite amount would poison every quantum; such values fall back
    // to the start values.
    arpMode.exchange(c.on ? std::clamp(c.arp, 0, 3) : 0);
    arpSpeed.exchange(finiteOr(c.speed, 0.6));
    vibrato.exchange(c.on ? finiteOr(c.vibrato, 0.0) : 0.0);
    bits.exchange(finiteOr(c.bits, 0.0));
    rate.exchange(finiteOr(c.rate, 0.0));
    steps.exchange(finiteOr(c.steps, 0.0));
    width.exchange(finiteOr(c.width, 0.5));
    chipOn.exchange(c.on);
}

void SlotSynth::chipReset()
{
    heldCount = 0;
    sounding = -1;
    arpIndex = -1;
    arpDirection = 1;
    arpCountdown = 0;
}

void SlotSynth::sendBend(SynthEngine& engine, double b)
{
    sentBend = b;
    engine.pitchBend(slotBendValue(b));
}

void SlotSynth::chipTransitions()
{
    SynthEngine& engine = *engines[static_cast<std::size_t>(current)];
    const bool on = chipOn.load();
    const bool arpWanted = on && arpMode.load() != 0;
    // Leaving the arpeggio releases its one sounding note and forgets the held notes.
    if (arpActive && !arpWanted) {
        if (sounding >= 0) engine.noteOff(sounding);
        chipReset();
    }
    if (postActive && !on) {
        if (std::fabs(bend - sentBend) > 1e-9) sendBend(engine, bend);
    } else if (on && !postActive) {
        // Starting the hold phase at 1.0 makes the first frame of chipPost take a fresh sample,
        // and the zero countdown makes it compute a step level at once.
        holdPhase = 1.0;
        stepCountdown = 0;
        envelope = 0.0;
        controlCountdown = 0;
    }
    arpActive = arpWanted;
    postActive = on;
}

void SlotSynth::chipNote(SynthEngine& engine, const SynthEvent& ev)
{
    // The search keeps the last matching entry; a note-off for a note not held goes straight to
    // the engine.
    if (ev.type == SynthEvent::NoteOff) {
        int found = -1;
        for (int i = 0; i < heldCount; ++i)
            if (held[static_cast<std::size_t>(i)].note == ev.note) found = i;
        if (found < 0) {
            engine.noteOff(ev.note);
            return;
        }
        for (int i = found; i + 1 < heldCount; ++i)
            held[static_cast<std::size_t>(i)] = held[static_cast<std::size_t>(i + 1)];
        --heldCount;
        // The sounding note keeps playing while any note is held; only the last release silences
        // it.
        if (heldCount == 0 && sounding >= 0) {
            engine.noteOff(sounding);
            sounding = -1;
            arpIndex = -1;
        }
        return;
    }
    // Any other event type counts as a note-on: a repeat of a held note and a seventeenth note are
    // dropped.
    for (int i = 0; i < heldCount; ++i)
        if (held[static_cast<std::size_t>(i)].note == ev.note) return;
    if (heldCount >= kMaxHeld) return;
    held[static_cast<std::size_t>(heldCount++)] = {ev.note, ev.value};
    if (sounding >= 0) return; // joins at the next step
    // With nothing sounding, the arpeggio restarts at its first position and sounds at once, and
    // the next step is a full step away.
    arpIndex = -1;
    arpDirection = 1;
    sinceNoteOn = 0.0;
    arpTick(engine);
    arpCountdown = arpFrames();
}

void SlotSynth::arpTick(SynthEngine& engine)
{
    const int n = heldCount;
    if (n == 0) return;
    // The held list stays in order of arrival; the steps walk it by pitch.
    Held sorted[kMaxHeld];
    for (int i = 0; i < n; ++i) {
        const Held h = held[static_cast<std::size_t>(i)];
        int j = i;
        for (; j > 0 && sorted[j - 1].note > h.note; --j) sorted[j] = sorted[j - 1];
        sorted[j] = h;
    }
    int pos = 0;
    if (n > 1) {
        const int i = arpIndex;
        const int mode = arpMode.load();
        // Mode 2 walks down from the top and wraps, mode 3 bounces between the ends, other modes
        // walk up and wrap; with three notes, mode 3 at index 2 going up turns and gives index 1.
        if (mode == 2) {
            pos = i < 0 ? n - 1 : (i + n - 1) % n;
        } else if (mode == 3) {
            if (i < 0) {
                arpDirection = 1;
                pos = 0;
            } else {
                int c = i + arpDirection;
                if (c < 0 || c > n - 1) {
                    arpDirection = -arpDirection;
                    c = i + arpDirection;
                }
                pos = std::clamp(c, 0, n - 1);
            }
        } else {
            pos = i < 0 ? 0 : (i + 1) % n;
        }
    }
    pos = std::min(pos, n - 1);
    arpIndex = pos;
    const Held& next = sorted[pos];
    // The same note is not retriggered, so a single held note sustains; otherwise the old note is
    // released first, keeping one note sounding.
    if (next.note == sounding) return;
    if (sounding >= 0) engine.noteOff(sounding);
    sounding = next.note;
    engine.noteOn(next.note, slotVelocityValue(next.velocity));
}

void SlotSynth::vibTick(SynthEngine& engine)
{
    // Vibrato 1 gives a depth of 0.3 in bend units, and it only starts once sinceNoteOn passes a
    // quarter second's worth of frames.
    const double depth = 0.6 * vibrato.load() * 0.5;
    double b = bend;
    if (depth > 0.0 && sinceNoteOn > 0.25 * sampleRate) {
        // A tenth per tick makes one cycle ten ticks; the triangle is -1 at phase 0, 0 at 0.25, +1
        // at 0.5 and 0 at 0.75.
        vibPhase += 0.1;
        vibPhase -= std::floor(vibPhase);
        const double tri = vibPhase < 0.5 ? 4.0 * vibPhase - 1.0 : 3.0 - 4.0 * vibPhase;
        b += depth * tri;
    } else {
        vibPhase = 0.0;
    }
    b = std::clamp(b, -1.0, 1.0);
    if (std::fabs(b - sentBend) > 1e-9) sendBend(engine, b);
}

void SlotSynth::chipPost()
{
    // Crush grid: bits 0 gives 2^15 = 32768 levels per unit, bits 1 gives 8.
    const double q = tv8::glibc_pow(2.0, 15.0 - 12.0 * bits.load());
    // Rate 0 takes a new sample every frame; rate 1 at 48000 Hz steps by 4000/48000, a new sample
    // every 12 frames.
    const double inc = std::min(1.0, tv8::glibc_pow(4000.0 / sampleRate, rate.load()));
    const double s = std::clamp(steps.load(), 0.0, 1.0);
    const double w = 2.0 * std::clamp(width.load(), 0.0, 1.0);
    const double a = tv8::glibc_exp(-1.0 / (0.03 * sampleRate));
    const std::int32_t ctl = framesFor(sampleRate / 60.0);
    for (int n = 0; n < kQuantum; ++n) {
        holdPhase += inc;
        if (holdPhase >= 1.0) {
            holdPhase -= 1.0;
            heldLeft = buffer[0][n];
            heldRight = buffer[1][n];
        }
        double cL = std::round(q * heldLeft) / q;
        double cR = std::round(q * heldRight) / q;
        if (s > 0.0) {
            const double m = std::max(std::fabs(cL), std::fabs(cR));
            envelope = envelope < m ? m : a * envelope + (1.0 - a) * m;
            if (stepCountdown > 1) {
                --stepCountdown;
            } else {
                // The step level is the envelope rounded to a 3 dB grid, refreshed every ctl
                // frames (800 at 48000 Hz): 0.5 is -6.02 dB, rounds to -6 dB, about 0.501.
                stepLevel = envelope < 1e-4 ? 0.0
                                            : tv8::glibc_pow(10.0, std::round(20.0 * tv8::glibc_log10(envelope) / 3.0)
                                                                       * 3.0 / 20.0);
                stepCountdown = ctl;
            }
            // steps blends from unity gain toward the stepped level, the ratio capped at 4; near
            // silence the gain stays 1 so the division cannot blow up.
            const double g = envelope < 1e-4 ? 1.0 : 1.0 + s * (std::min(4.0, stepLevel / envelope) - 1.0);
            cL *= g;
            cR *= g;
        }
        // width 0.5 gives w = 1 and leaves the pair unchanged, 0 makes it mono, 1 doubles the
        // side.
        const double mid = (cL + cR) / 2.0;
        const double side = (cL - cR) / 2.0 * w;
        buffer[0][n] = static_cast<float>(mid + side);
        buffer[1][n] = static_cast<float>(mid - side);
    }
}

} // namespace tv8::synths
