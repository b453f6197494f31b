// Arpeggiator and 96-step sequencer of the "brown" core, sharing one step clock.

#include "synths/brown/BrownSynth.h"
#include "synths/brown/BrownTables.h"

#include <algorithm>
#include <cmath>

namespace brown {

namespace {
using namespace tables;
const Curve kArpStepS = makeCurve(kArpStepX, kArpStepY, true);

// Rounds the tempo parameter to the nearest of twelve sync divisions and clamps to 0..11. For
// example, 0.3 gives floor(3.8) = 3.
int syncIndex(double tempoParam) {
    return std::clamp(static_cast<int>(std::floor(tempoParam * 11 + 0.5)), 0, 11);
}
} // namespace

// The default 0.1667 gives floor(16.0032) = 16 steps. The small epsilon keeps a product that lands
// just below a whole number from losing a step.
int Synth::seqLength() const {
    // A loaded state may hold the length unclamped (or NaN); keep the positions
    // inside the 96 steps.
    const double len = std::floor(params[pArpSeqLength] * 96 + 1e-9);
    // The negated test also sends NaN to 1.
    if (!(len >= 1)) return 1;
    return len < kSeqSteps ? static_cast<int>(len) : kSeqSteps;
}

// When synced, the table entry is a count of beats, turned into seconds through the tempo. The
// tempo is floored at 1 so it never divides by zero. Otherwise the curve gives seconds directly.
// Either way the result is in samples.
double Synth::stepSamples() const {
    if (params[pArpSeqSync] > 0.5)
        return kArpSyncQ[syncIndex(params[pArpSeqTempo])] * 60.0 / std::max(tempo, 1.0) * sampleRate;
    return kArpStepS(params[pArpSeqTempo]) * sampleRate;
}

// Positions wrap by the current length, so a shortened sequence keeps recording inside itself.
// Each recorded note clears that step's rest flag.
void Synth::recordNote(int note, int velocity) {
    const int len = seqLength();
    const int i = recordPos % len;
    seqSteps[i] = SeqStep{note, velocity, false};
    recordPos = (i + 1) % len;
}

void Synth::handOverKey(int channel, int note, int velocity) {
    // With hold on, the first key after all keys were released replaces the latched chord instead
    // of adding to it.
    if (params[pArpSeqHold] > 0.5 && latchNewChord) {
        arpNotes.clear();
        latchNewChord = false;
    }
    arpNotes.push_back(note);
    heldKeys.push_back({note, channel});
    heldVelocities.push_back(velocity);
    transposeKey = note;
    // The clock starts only when main sync is below 0.5. arpIndex -1 lets the first increment land
    // on 0, and the immediate tick sounds the first step at key-down.
    if (params[pMainSync] < 0.5 && !clockRunning) {
        clockRunning = true;
        playPos = 0;
        stepCount = 0;
        arpIndex = -1;
        clockPhase = 0;
        arpTick();
    }
}

void Synth::releaseHandedKey(int note) {
    // Hold keeps the latched notes. noteOff has already removed this key from heldKeys, so an
    // empty list means the next press starts a new chord.
    if (params[pArpSeqHold] > 0.5) {
        if (heldKeys.empty()) latchNewChord = true;
        return;
    }
    // Only the most recent copy of the note is removed.
    for (int i = static_cast<int>(arpNotes.size()) - 1; i >= 0; --i) {
        if (arpNotes[i] == note) {
            arpNotes.erase(arpNotes.begin() + i);
            break;
        }
    }
    if (!heldKeys.empty()) transposeKey = heldKeys.back().note;
    if (arpNotes.empty()) {
        clockRunning = false;
        stopSeqArpNote();
    }
}

uint32_t Synth::arpRandom() {
    uint32_t x = arpRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    arpRandomState = x;
    return x;
}

void Synth::arpTick() {
    // The sequencer plays when it is enabled and not recording. Otherwise the arpeggiator runs
    // only when enabled in mono.
    const bool seqMode = params[pSeqEnabled] > 0.5 && params[pSeqRecord] <= 0.5;
    const bool mayRun = (params[pArpEnabled] > 0.5 && (params[pPoly] <= 0.5 || seqMode)) || seqMode;
    if (!mayRun) {
        clockRunning = false;
        stopSeqArpNote();
        return;
    }
    if (params[pMainSync] >= 0.5) return;

    if (seqMode) {
        const int len = seqLength();
        const int i = playPos % len;
        playPos = (i + 1) % len;
        const SeqStep& st = seqSteps[i];
        if (st.rest) {
            stopSeqArpNote();
        } else {
            // Steps shift by the held key's distance from 60: 64 played with key 62 sounds 66.
            // Results below 0 rest, and results above 127 clamp.
            const int n = st.note + transposeKey - 60;
            if (n < 0) stopSeqArpNote();
            else playSeqOrArpNote(std::min(n, 127), st.velocity);
        }
    } else if (arpNotes.empty()) {
        stopSeqArpNote();
    } else {
        // Modes 0..6. Modes 0 to 3 use the pitch-sorted notes, 4 uses reversed press order, 5
        // picks at random and 6 uses press order.
        const int mode = static_cast<int>(std::floor(params[pArpMode] * 6 + 0.5));
        const int n = static_cast<int>(arpNotes.size());
        arpOrder.clear();
        if (mode <= 3) {
            arpOrder.assign(arpNotes.begin(), arpNotes.end());
            std::sort(arpOrder.begin(), arpOrder.end());
            // Up-down without repeated ends: 60,64,67,72 becomes 60,64,67,72,67,64.
            if (mode == 1 && n >= 3) {
                for (int j = n - 2; j >= 1; --j) arpOrder.push_back(arpOrder[j]);
            } else if (mode == 2) {
                // Up, then a full way down: 60,64,67 becomes 60,64,67,67,64,60.
                for (int j = n - 1; j >= 0; --j) arpOrder.push_back(arpOrder[j]);
            } else if (mode == 3) {
                std::reverse(arpOrder.begin(), arpOrder.end());
            }
        } else if (mode == 4) {
            arpOrder.assign(arpNotes.rbegin(), arpNotes.rend());
        } else {
            arpOrder.assign(arpNotes.begin(), arpNotes.end());
        }
        int pos;
        if (mode == 5) {
            pos = static_cast<int>(arpRandom() % static_cast<uint32_t>(n));
        } else {
            arpIndex += 1;
            // Restarts at 0 on the first tick, or when a release has shrunk the order.
            if (arpIndex < 0 || arpIndex >= static_cast<int>(arpOrder.size())) arpIndex = 0;
            pos = arpIndex;
        }
        const int note = arpOrder[pos];
        // A lone held note that is already sounding is not restarted. Arp notes always use
        // velocity 63.
        if (note < 0) stopSeqArpNote();
        else if (n != 1 || note != currentNote) playSeqOrArpNote(std::min(note, 127), 63);
    }

    clockInBeats = params[pArpSeqSync] > 0.5;
    const double e = clockInBeats ? kArpSyncQ[syncIndex(params[pArpSeqTempo])]
                                  : kArpStepS(params[pArpSeqTempo]) * sampleRate;
    double g;
    // The first step under main sync from 1/6 up to 0.5 lands on the step grid at least half a
    // step ahead. With e = 0.25 beats and h = 1.1, ceil(4.9) = 5 gives g = 0.15.
    if (params[pMainSync] >= 1.0 / 6 && stepCount == 0) {
        double h = static_cast<double>(sampleClock);
        if (clockInBeats) h = h * tempo / 60.0 * invSampleRate;
        g = std::ceil((0.5 * e + h) / e) * e - h;
    } else {
        const double x = params[pShuffle];
        // Shuffle lengthens even steps and shortens odd ones, keeping each pair at 2e. Shuffle 1
        // gives 1.5e, then 0.5e.
        const double w = (0.5 * x * x + 1) * e;
        g = (stepCount % 2 == 0) ? w : 2 * e - w;
    }
    stepCount += 1;
    clockPhase = 0;
    nextTick = g;
}

// The note goes out on channel 0. Mono reuses voice 0 and plays legato after any earlier clock
// note. Poly releases the previous note and takes a free voice, or else the one with the lowest
// startOrder.
void Synth::playSeqOrArpNote(int note, int velocity) {
    if (params[pLfoTrigger] > 0.5) lfoPhase = 0;
    Voice* v;
    bool legato;
    if (!polyOn()) {
        if (currentNote >= 0 && voices[0].gate) emitMidi(false, currentNote, 0);
        voices[0].gate = false;
        legato = currentNote >= 0;
        v = &voices[0];
    } else {
        stopSeqArpNote();
        v = nullptr;
        for (Voice& c : voices)
            if (!c.active) { v = &c; break; }
        if (!v) {
            v = &voices[0];
            for (Voice& c : voices)
                if (c.startOrder < v->startOrder) v = &c;
        }
        legato = false;
    }
    startNote(*v, note, velocity, 0, legato, false);
    currentNote = note;
}

// currentNote -1 marks that no clock note sounds, so a second call does nothing.
void Synth::stopSeqArpNote() {
    if (currentNote < 0) return;
    if (!polyOn()) {
        if (voices[0].gate) releaseVoice(voices[0]);
    } else {
        for (Voice& v : voices)
            if (v.gate && v.note == currentNote) releaseVoice(v);
    }
    emitMidi(false, currentNote, 0);
    currentNote = -1;
}

} // namespace brown
