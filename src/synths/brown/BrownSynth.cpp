/*
 * Drives a mono or poly voice engine from note, bend and controller calls and renders it into
 * float buffers. Keys either start and release voices directly or go to the arpeggiator/sequencer
 * clock, and each note start and release also appends an event to midiOut stamped with
 * sampleClock. process first refreshes rate- and parameter-dependent constants in beginStep. Each
 * frame then advances the LFO, smoothers and clock, hands each rendering voice its share of one
 * noise generator, sums the voices in order and applies distortion and volume. When no note can
 * start during a call, blocks are planned ahead and rendered per voice instead; state is saved and
 * loaded as text lines.
 */
#include "synths/brown/BrownSynth.h"

#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"
#include "synths/brown/BrownTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <utility>

namespace brown {

// reset copies each defaultValue into params by position, so an entry's place is the parameter
// number it seeds.
const ParamInfo kParams[kNumParams] = {
    {"Mod", 0.0f},
    {"Volume", 0.5f},
    {"Fine Tune", 0.5f},
    {"Octave", 0.6f},
    {"Porta Mode", 0.6f},
    {"Porta Amount", 0.0f},
    {"Midi Learn", 0.0f},
    {"Midi Learn Delete", 0.0f},
    {"Poly", 0.0f},
    {"Panic", 0.0f},
    {"Rate", 0.5f},
    {"Wave", 0.0f},
    {"Trigger", 0.0f},
    {"Sync", 0.0f},
    {"Inv", 0.0f},
    {"Dco LFO", 0.0f},
    {"Dco PWM", 0.0f},
    {"Dco PWM", 0.0f},
    {"Dco Range", 0.3f},
    {"Dco Lfo Snap", 0.0f},
    {"Pulse", 0.0f},
    {"Saw", 1.0f},
    {"Sub Osc", 1.0f},
    {"Sub Osc", 1.0f},
    {"Noise", 0.0f},
    {"Noise Floor", 0.0f},
    {"Cutoff", 1.0f},
    {"Resonance", 0.0f},
    {"Envelope", 1.0f},
    {"Modulation", 0.0f},
    {"Keyboard", 1.0f},
    {"Env Full", 0.0f},
    {"Filter", 0.0f},
    {"Vca Mode", 0.0f},
    {"Adsr Mode", 1.0f},
    {"Adsr Attack", 0.0f},
    {"Adsr Decay", 0.5f},
    {"Adsr Sustain", 0.0f},
    {"Adsr Release", 0.0f},
    {"Bender Filter", 0.0f},
    {"Bender Dco", 0.1667f},
    {"Bender Mod", 0.1987f},
    {"Vel Volume", 0.0f},
    {"Vel Envelope", 0.0f},
    {"Arp/Seq Lock", 0.0f},
    {"Arp/Seq Hold", 0.0f},
    {"Arp/Seq Sync", 1.0f},
    {"Arp/Seq Tempo", 0.3f},
    {"Arp/Seq Length", 0.1667f},
    {"Arp Enabled", 0.0f},
    {"Arp Mode", 0.0f},
    {"Unused!", 0.0f},
    {"Seq Enabled", 0.0f},
    {"Seq Record", 0.0f},
    {"Portamento", 0.0f},
    {"Seq Reset", 0.0f},
    {"Main Sync", 0.0f},
    {"De-Click", 0.0f},
    {"Load Sequencer Preset", 0.0f},
    {"Arp/Seq Suffle", 0.0f},
    {"Noise Floor", 0.0f},
    {"Fm Pulse", 0.0f},
    {"Fm Saw", 0.0f},
    {"Fm Sub Osc", 0.0f},
    {"Fm Noise", 0.0f},
    {"Fm Intensity", 0.0f},
    {"Seq Pause Record", 0.0f},
    {"sound engine off", 0.0f},
    {"next preset", 0.0f},
    {"previous preset", 0.0f},
    {"midi lock", 0.0f},
    {"MPE enabled", 0.0f},
    {"MTS Microtuning Active", 0.0f},
    {"Distortion", 0.0f},
    {"12 db Filter", 0.0f},
    {"Bypass", 0.0f},
};

// Glide times to 50% and 90% of the way, by portamento amount. startNote fits its two exponential
// stages to these times.
const Curve kGlideT50 = makeCurve(tables::kX21, tables::kGlideT50Y, true);
const Curve kGlideT90 = makeCurve(tables::kX21, tables::kGlideT90Y, true);

namespace {
constexpr double kPi = 3.14159265358979323846;
const Curve kLinGlideT = makeCurve(tables::kLinGlideX, tables::kLinGlideY, true);
const Curve kLowFix = makeCurve(tables::kLowFixX, tables::kLowFixY, false);

// Room reserved up front so that the render path does not allocate in normal play.
constexpr std::size_t kListReserve = 512;
} // namespace

Synth::Synth() : Synth(nullptr) {}

// A donor hands over its list buffers by swap, so a rebuild keeps their capacity. arpOrder is
// scratch that arpTick refills, so it is emptied here, and reset clears the other lists.
Synth::Synth(Synth* donor) {
    if (donor) {
        midiOut.swap(donor->midiOut);
        heldKeys.swap(donor->heldKeys);
        heldVelocities.swap(donor->heldVelocities);
        sustainedKeys.swap(donor->sustainedKeys);
        arpNotes.swap(donor->arpNotes);
        arpOrder.swap(donor->arpOrder);
        arpOrder.clear();
    }
    midiOut.reserve(kListReserve);
    heldKeys.reserve(kListReserve);
    heldVelocities.reserve(kListReserve);
    sustainedKeys.reserve(kListReserve);
    arpNotes.reserve(kListReserve);
    arpOrder.reserve(2 * kListReserve);
    // renew also runs this constructor, so afterwards the rate is 48000 and the tempo 120 until
    // they are set again.
    sampleRate = 48000;
    invSampleRate = 1.0 / 48000;
    tempo = 120;
    reset();
}

// Returns every member to its constructor state while keeping this object's list allocations.
// fresh borrows them and the move assignment brings them back.
void Synth::renew() {
    Synth fresh(this);
    *this = std::move(fresh);
}

void Synth::resetVoice(Voice& v) { v = Voice{}; }

// The three generator seeds are nonzero, since xorshift stays at zero forever once zero. needsInit
// makes the next beginStep snap smoothed levels to their parameters instead of gliding.
void Synth::reset() {
    for (int n = 0; n < kNumParams; ++n) params[n] = static_cast<double>(kParams[n].defaultValue);
    sampleClock = 0;
    voiceCounter = 0;
    heldKeys.clear();
    heldVelocities.clear();
    sustainedKeys.clear();
    arpNotes.clear();
    sustainDown = false;
    bendTarget = bendSmoothed = 0;
    for (double& b : channelBend) b = 0;
    modWheel = 0;
    lastPitch = 60;
    hasLastPitch = false;
    for (Voice& v : voices) resetVoice(v);
    lfoPhase = lfoValue = lfoHold = lfoNoiseSlow = 0;
    noiseState = 0x12345678u;
    lfoRandomState = 0x9E3779B9u;
    arpRandomState = 0x2545F491u;
    needsInit = true;
    for (SeqStep& s : seqSteps) s = SeqStep{};
    recordPos = 0;
    clockRunning = false;
    clockPhase = 0;
    nextTick = 0;
    clockInBeats = false;
    arpIndex = -1;
    stepCount = 0;
    currentNote = -1;
    latchNewChord = false;
    playPos = 0;
    transposeKey = 60;
    midiOut.clear();
}

void Synth::setSampleRate(double rate) {
    sampleRate = rate;
    invSampleRate = 1.0 / rate;
}

// Values are clamped to 0..1 and unknown numbers are ignored. Both checks below act only on a
// rising edge across 0.5.
void Synth::setParam(int number, double value) {
    if (number < 0 || number >= kNumParams) return;
    const double v = std::clamp(value, 0.0, 1.0);
    const double old = params[number];
    params[number] = v;
    // Pausing while recording writes a rest and advances, just as recordNote does for a note.
    if (number == pSeqPauseRecord && v > 0.5 && old <= 0.5 && params[pSeqRecord] > 0.5) {
        const int len = seqLength();
        const int i = recordPos % len;
        seqSteps[i].rest = true;
        recordPos = (i + 1) % len;
    }
    // A new recording always starts at step 0.
    if (number == pSeqRecord && v > 0.5 && old <= 0.5) recordPos = 0;
}

// Keys drive voices themselves unless the sequencer is playing (enabled and not recording) or the
// arpeggiator is on in mono.
bool Synth::playsDirectly() const {
    return (params[pSeqEnabled] <= 0.5 || params[pSeqRecord] > 0.5) &&
           (params[pPoly] > 0.5 || params[pArpEnabled] <= 0.5);
}

// Events always go on channel 0. Velocity 127 maps to 1.0, and note-offs carry 0.
void Synth::emitMidi(bool on, int note, int velocity) {
    MidiOutEvent e;
    e.sampleClock = sampleClock;
    e.noteOn = on;
    e.channel = 0;
    e.note = note;
    e.velocity = on ? static_cast<float>(velocity / 127.0) : 0.0f;
    midiOut.push_back(e);
}

// Volume 0 gives gain 0, 0.5 gives (√20 − 1)/3.472… = 1, and 1 gives about 5.47.
double Synth::gainVolume(double v) { return (tv8::glibc_pow(20.0, v) - 1.0) / 3.4721359549995796; }

void Synth::noteOn(int channel, int note, int velocity) {
    // Velocity 0 counts as a note-off, as in MIDI.
    if (velocity <= 0) {
        noteOff(channel, note);
        return;
    }
    // The recorded key is still played by the paths below.
    if (params[pSeqRecord] > 0.5) recordNote(note, velocity);
    if (!playsDirectly()) {
        handOverKey(channel, note, velocity);
        return;
    }
    if (params[pLfoTrigger] > 0.5) lfoPhase = 0;

    Voice* v = nullptr;
    bool legato = false;
    if (!polyOn()) {
        // Mono is legato when another key is held, or, with none held, when the pedal keeps voice
        // 0 gated.
        legato = heldKeys.empty() ? (sustainDown && voices[0].gate) : true;
        heldKeys.push_back({note, channel});
        heldVelocities.push_back(velocity);
        v = &voices[0];
    } else {
        // Poly reuses a voice already on this note, then any inactive voice. Otherwise it steals
        // the lowest startOrder, sending a note-off if that voice is still gated.
        for (Voice& c : voices)
            if (c.active && c.note == note) { v = &c; break; }
        if (!v)
            for (Voice& c : voices)
                if (!c.active) { v = &c; break; }
        if (!v) {
            v = &voices[0];
            for (Voice& c : voices)
                if (c.startOrder < v->startOrder) v = &c;
            if (v->gate) emitMidi(false, v->note, 0);
        }
        heldKeys.push_back({note, channel});
        heldVelocities.push_back(velocity);
        legato = false;
    }
    startNote(*v, note, velocity, channel, legato, false);
}

void Synth::noteOff(int channel, int note) {
    (void)channel;
    // The search runs from the end, so of two copies the later goes. heldVelocities stays parallel
    // by erasing the same index.
    int found = -1;
    for (int i = static_cast<int>(heldKeys.size()) - 1; i >= 0; --i)
        if (heldKeys[i].note == note) { found = i; break; }
    if (found < 0) return;
    heldKeys.erase(heldKeys.begin() + found);
    heldVelocities.erase(heldVelocities.begin() + found);

    // While the clock runs, or keys do not play directly, releases go to the
    // arpeggiator/sequencer.
    if (clockRunning || !playsDirectly()) {
        releaseHandedKey(note);
        return;
    }
    if (!polyOn()) {
        // The pedal holds the mono note until controlChange lets it go.
        if (sustainDown) return;
        Voice& v0 = voices[0];
        if (!heldKeys.empty()) {
            // Releasing a key that is not sounding, or whose note is still held in another entry,
            // changes nothing.
            if (v0.note != note) return;
            for (const HeldKey& k : heldKeys)
                if (k.note == v0.note) return;
            // Falls back to the last held key as a legato return. The note-off is sent here
            // because startNote skips it for returnToHeld.
            emitMidi(false, note, 0);
            const HeldKey last = heldKeys.back();
            startNote(v0, last.note, heldVelocities.back(), last.channel, true, true);
        } else if (v0.gate) {
            releaseVoice(v0);
            emitMidi(false, v0.note, 0);
        }
        return;
    }
    // Poly releases the first gated voice on the note. With the pedal down, the note is parked in
    // sustainedKeys instead.
    for (Voice& v : voices) {
        if (v.gate && v.note == note) {
            if (sustainDown) {
                sustainedKeys.push_back({note, 0});
            } else {
                releaseVoice(v);
                emitMidi(false, note, 0);
            }
            return;
        }
    }
}

void Synth::pitchBend(int channel, int value) {
    // 14-bit bend centred on 8192: 0 gives -1, 8192 gives 0 and 16383 gives about 0.99988. Only
    // channels 0..15 keep their own copy.
    const double b = std::clamp((value - 8192) / 8192.0, -1.0, 1.0);
    bendTarget = b;
    if (channel >= 0 && channel < 16) channelBend[channel] = b;
}

void Synth::controlChange(int channel, int controller, int value) {
    (void)channel;
    // Only controller 1 (mod wheel, to 0..1) and controller 64 (sustain) are handled.
    if (controller == 1) {
        modWheel = value / 127.0;
        return;
    }
    if (controller != 64) return;
    // Pedal-up edge. Mono releases voice 0 only if no key is held and the clock does not own it.
    if (value < 64 && sustainDown) {
        sustainDown = false;
        if (!polyOn()) {
            Voice& v0 = voices[0];
            if (heldKeys.empty() && v0.gate && !clockRunning) {
                releaseVoice(v0);
                emitMidi(false, v0.note, 0);
            }
        } else {
            // Each parked note is released unless its key is down again, and then the list is
            // emptied.
            for (const HeldKey& s : sustainedKeys) {
                bool stillHeld = false;
                for (const HeldKey& k : heldKeys)
                    if (k.note == s.note) { stillHeld = true; break; }
                if (stillHeld) continue;
                for (Voice& v : voices) {
                    if (v.gate && v.note == s.note) {
                        releaseVoice(v);
                        emitMidi(false, s.note, 0);
                    }
                }
            }
            sustainedKeys.clear();
        }
    }
    sustainDown = value >= 64;
}

void Synth::startNote(Voice& v, int note, int velocity, int channel, bool legato, bool returnToHeld) {
    const bool wasActive = v.active;
    const double mode = params[pPortaMode];
    // Porta mode below 0.25 glides only on legato, from 0.75 up it always glides, and between
    // those it never glides.
    const bool glide = mode < 0.25 ? legato : (mode >= 0.75);

    // Starts from the voice's own pitch if it is sounding, else from the last played note. Any
    // poly value above 0 always uses the last played note.
    double start = wasActive ? v.pitch : (hasLastPitch ? lastPitch : static_cast<double>(note));
    if (params[pPoly] > 0.0 && hasLastPitch) start = lastPitch;

    const double amount = params[pPortaAmount];
    // Gliding needs an earlier note and either an amount above 0.1 or the portamento switch on.
    if (glide && hasLastPitch && (amount > 0.1 || params[pPortamento] > 0.5)) {
        v.glideFrom = start;
        v.glideElapsed = 0;
        v.pitch = v.glideMid = start;
        if (params[pPortamento] > 0.5) {
            v.glideLinear = true;
            v.glideTime = kLinGlideT(amount);
            // Clear the exponential stages, or an earlier exponential glide would
            // pull the pitch off the note once this linear glide has ended.
            v.glideTau = v.glideTau1 = 0;
        } else {
            v.glideLinear = false;
            const double t50 = kGlideT50(amount), t90 = kGlideT90(amount);
            // Two one-pole stages in series. One pole takes tau·ln 5 to go from 50% left to 10%
            // left, so tau fits t90 − t50, and tau1 takes up the rest of t50 beyond tau·ln 2.
            // Below amount 0.3, tau is at least t90/ln 10, corrected by kLowFix.
            double tau = std::max((t90 - t50) / tv8::glibc_log(5.0), 0.0001);
            if (amount < 0.3) tau = std::max(t90 / tv8::glibc_log(10.0), tau) * kLowFix(amount);
            v.glideTau = tau;
            v.glideTau1 = std::max(t50 - tau * tv8::glibc_log(2.0), 0.0);
        }
    } else {
        v.pitch = v.glideMid = note;
        v.glideLinear = false;
        v.glideTau = v.glideTau1 = 0;
    }

    // A mono restart sends the old note's off here. For a return to a held key, noteOff has
    // already sent it.
    if (!polyOn() && !returnToHeld && v.gate) emitMidi(false, v.note, 0);

    v.note = note;
    v.channel = channel;
    v.velocity = velocity;
    v.velocityGain = 1.0 - (1.0 - velocity / 127.0) * params[pVelVolume];
    // startOrder rises with every start, so the lowest value marks the oldest voice.
    voiceCounter += 1;
    v.startOrder = voiceCounter;

    // A voice starting from inactive restarts its oscillator and envelope. Filter and noise state
    // are cleared only on its first note, since freeRunning stays set afterwards.
    if (!wasActive) {
        v.oscPhase = 0;
        v.subStep = 0;
        if (!v.freeRunning) {
            for (double& s : v.ladderState) s = 0;
            v.dcState = 0;
            v.noiseLp1 = v.noiseLp2 = 0;
            v.inputGain = 1;
            for (double& s : v.stageGain) s = 1;
            v.fresh = true;
        }
        v.freeRunning = true;
        v.envStage = 0;
        v.level = v.envPhase = v.releaseLevel = v.fastRemain = 0;
        v.vcaFastRemain = v.vcaFastAmount = v.envOut = v.envOutAtRelease = 0;
        v.levelAtRelease = v.envVca = 0;
        v.vcaGain = 0;
    }

    bool retrigger;
    // Below 0.25 the envelope retriggers on every non-legato start. Otherwise a return to a held
    // key never retriggers, 0.75 and up retriggers all other starts, and the middle range
    // retriggers only non-legato starts.
    if (params[pAdsrMode] < 0.25) retrigger = !legato;
    else retrigger = !returnToHeld && (params[pAdsrMode] >= 0.75 || !legato);
    if (!wasActive || retrigger) triggerEnv(v);

    v.active = v.gate = true;
    lastPitch = note;
    hasLastPitch = true;
    emitMidi(true, note, velocity);
}

// An idle envelope stays idle. Otherwise the release starts from the present level, and the shaped
// output is stored for envTick to scale.
void Synth::releaseVoice(Voice& v) {
    v.gate = false;
    if (v.envStage != 0) {
        v.envStage = 3;
        v.envPhase = 0;
        v.releaseLevel = v.levelAtRelease = v.level;
        v.envOutAtRelease = v.envOut;
    }
}

void Synth::glideTick(Voice& v, double dt) {
    // A straight line over glideTime. Then the flag clears, and the zero taus set by startNote
    // keep the pitch on the note.
    if (v.glideLinear) {
        v.glideElapsed += dt;
        const double f = v.glideTime <= 0 ? 1.0 : std::min(v.glideElapsed / v.glideTime, 1.0);
        v.pitch = v.glideFrom + (v.note - v.glideFrom) * f;
        if (f >= 1) v.glideLinear = false;
        return;
    }
    if (v.glideTau <= 0) {
        v.pitch = v.note;
        return;
    }
    double target = v.note;
    // glideMid follows the note through tau1 and the pitch follows glideMid through tau, so the
    // glide starts slowly. A tau1 of 0.1 ms or less skips the first stage.
    if (v.glideTau1 > 0.0001) {
        v.glideMid += (1.0 - tv8::glibc_exp(-dt / v.glideTau1)) * (v.note - v.glideMid);
        target = v.glideMid;
    }
    v.pitch += (1.0 - tv8::glibc_exp(-dt / v.glideTau)) * (target - v.pitch);
}

void Synth::updateRateConsts() {
    const double dt = invSampleRate;
    // Below 80 kHz the filter takes two steps per frame, so its coefficients use half the frame
    // time.
    const double dtOs = dt / (sampleRate < 80000 ? 2 : 1);
    // Each time constant τ gives a per-frame one-pole factor exp(-dt/τ), or its complement.
    rc.gateFall = tv8::glibc_exp(-dt / 0.0006);
    rc.gateRiseDeclick = 1 - tv8::glibc_exp(-dt / 0.0066);
    rc.gateFallDeclick = 1 - tv8::glibc_exp(-dt / 0.0059);
    rc.envFollow = 1 - tv8::glibc_exp(-dt / 0.006);
    rc.envFallDeclick = 1 - tv8::glibc_exp(-dt / 0.011);
    rc.fastDecay = tv8::glibc_exp(-dt / 0.016);
    rc.lfoSlow = 1 - tv8::glibc_exp(-2 * kPi * 30 * dt);
    rc.lfoFast = 1 - tv8::glibc_exp(-2 * kPi * 1000 * dt);
    rc.w = tv8::glibc_tan(kPi * 0.01 * dtOs);
    rc.gd = tv8::glibc_tan(kPi * 5.7 * dtOs);
    // The warped cutoff is capped at 14.5 kHz and at 0.45 of the step rate.
    rc.ga = tv8::glibc_tan(kPi * std::min(14500.0, 0.45 / dtOs) * dtOs);
    rc.a1 = tv8::glibc_exp(-2 * kPi * 1300 * dtOs);
    rc.a2 = tv8::glibc_exp(-2 * kPi * 4000 * dtOs);
    rc.centsShift = tv8::glibc_pow(2.0, 1.2 / 1200);
    // 0 at 48 kHz and below, and 1 at 96 kHz and above, since log2(2) = 1.
    rc.tableBlend = std::clamp(tv8::glibc_log2(sampleRate / 48000), 0.0, 1.0);
}

namespace {
// Compares bits, so a stored NaN matches itself while +0 and −0 differ.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
} // namespace

Synth::Step Synth::beginStep() {
    Step st;
    st.dt = invSampleRate;
    const double dt = st.dt;
    // Rebuilt only when the rate or frame time changes. The time constants are 23 ms for volume,
    // 22.5 ms for cutoff and 20 ms for bend, and slew lets a mixer level cross 0..1 in 8 ms.
    if (!stepKept.known || !sameBits(stepKept.rate, sampleRate) || !sameBits(stepKept.dt, dt)) {
        updateRateConsts();
        stepKept.known = true;
        stepKept.rate = sampleRate;
        stepKept.dt = dt;
        stepKept.aVol = tv8::glibc_exp(-dt / 0.023);
        stepKept.aCut = tv8::glibc_exp(-dt / 0.0225);
        stepKept.aBend = tv8::glibc_exp(-dt / 0.02);
        stepKept.slew = dt / 0.008;
    }
    st.aVol = stepKept.aVol;
    st.aCut = stepKept.aCut;
    st.aBend = stepKept.aBend;
    st.slew = stepKept.slew;
    if (needsInit) {
        needsInit = false;
        volumeGain = gainVolume(params[pVolume]);
        cutoffSmoothed = params[pCutoff];
        pulseLevel = params[pPulse];
        sawLevel = params[pSaw];
        subLevel = params[pSubLevel];
        noiseLevel = params[pNoise];
    }
    // The volume parameter holds still within one call.
    st.volumeTarget = volumeTargetKept.get(params[pVolume], gainVolume);
    // Parameter constants are recomputed only when some parameter's bytes, or dt, changed since
    // the last call.
    if (!paramsKept.known || !sameBits(paramsKept.dt, dt) ||
        std::memcmp(paramsKept.params, params, sizeof params) != 0) {
        updateParamConsts(dt);
        paramsKept.known = true;
        paramsKept.dt = dt;
        std::memcpy(paramsKept.params, params, sizeof params);
    }
    return st;
}

// True only when every drive value is exactly +0.0. The ORed bits also count −0.0 and NaN as not
// at rest.
bool Synth::driveAtRest() const {
    std::uint64_t any = 0;
    for (double x : driveIn) any |= std::bit_cast<std::uint64_t>(x);
    for (double x : driveClip) any |= std::bit_cast<std::uint64_t>(x);
    return any == 0;
}

// Volume, cutoff and bend use one-pole lowpasses. The four mixer levels move by at most slew per
// frame.
void Synth::stepSmoothers(const Step& st) {
    const double slew = st.slew;
    auto slewTo = [slew](double& level, double target) {
        const double d = target - level;
        level += std::clamp(d, -slew, slew);
    };
    volumeGain += (st.volumeTarget - volumeGain) * (1.0 - st.aVol);
    cutoffSmoothed += (params[pCutoff] - cutoffSmoothed) * (1.0 - st.aCut);
    slewTo(pulseLevel, params[pPulse]);
    slewTo(sawLevel, params[pSaw]);
    slewTo(subLevel, params[pSubLevel]);
    slewTo(noiseLevel, params[pNoise]);
    bendSmoothed += (bendTarget - bendSmoothed) * (1.0 - st.aBend);
}

// Reports whether any smoothed level changed bits in this step.
bool Synth::smootherStep(const Step& st) {
    double* const levels[] = {&volumeGain, &cutoffSmoothed, &pulseLevel, &sawLevel, &subLevel, &noiseLevel, &bendSmoothed};
    std::uint64_t before[std::size(levels)];
    for (std::size_t i = 0; i < std::size(levels); ++i) before[i] = std::bit_cast<std::uint64_t>(*levels[i]);
    stepSmoothers(st);
    bool moved = false;
    for (std::size_t i = 0; i < std::size(levels); ++i) moved = moved || before[i] != std::bit_cast<std::uint64_t>(*levels[i]);
    return moved;
}

// Once a silent frame starts and ends with the drive state at rest, later silent frames return the
// stored y without calling distort. d lives for one call.
double Synth::distortSteady(double sum, bool noVoice, SteadyDrive& d) {
    if (d.steady && noVoice) return d.y;
    const bool wasAtRest = noVoice && driveAtRest();
    d.y = distort(sum);
    d.steady = wasAtRest && driveAtRest();
    return d.y;
}

// With no voice, the LFO and smoothers still run so later notes find them where they would be.
// lfoShape runs once at the end to refresh lfoValue.
void Synth::restFrames(const Step& st, float* left, float* right, int frames) {
    const bool silent = params[pBypass] > 0.5 || params[pEngineOff] > 0.5;
    bool settled = false;
    SteadyDrive drive;
    for (int i = 0; i < frames; ++i) {
        lfoAdvance(st.dt);
        // A step that moves nothing moves nothing again: its inputs hold still in the call.
        if (!settled) settled = !smootherStep(st);
        const double y = distortSteady(0.0, true, drive);
        float out = 0.0f;
        if (!silent) out = static_cast<float>(y * volumeGain);
        left[i] = out;
        if (right) right[i] = out;
    }
    if (frames > 0) lfoShape();
    sampleClock += frames;
}

Synth::Frame Synth::frameStep(const Step& st) {
    Frame f;
    f.lfo = lfoTick(st.dt);
    // The LFO runs first, so a cycle wrap in this frame can retrigger envelopes.
    f.retrigger = lfoCycleStart && params[pAdsrMode] < 0.25;
    stepSmoothers(st);
    f.lfoPhase = lfoPhase;
    f.lfoValue2 = lfoValue2;
    f.bend = bendSmoothed;
    f.pulse = pulseLevel;
    f.saw = sawLevel;
    f.sub = subLevel;
    f.noise = noiseLevel;
    f.volume = volumeGain;
    return f;
}

void Synth::process(float* left, float* right, int frames) {
    if (frames <= 0) return;
    if (rendersApart()) {
        // No note can start within the call: planned blocks give the same
        // samples, with each voice's controls and filter inputs worked out
        // ahead of its ladder.
        int order[kVoices];
        for (int done = 0; done < frames; done += kBlock) {
            // Each block of up to kBlock frames is planned, rendered per voice and mixed before
            // the next block.
            const int count = planBlock(std::min(kBlock, frames - done), order);
            renderBlockVoices(order, count);
            finishBlock(left + done, right ? right + done : nullptr);
        }
        return;
    }
    const Step st = beginStep();
    const double dt = st.dt;
    const int steps = sampleRate < 80000 ? 2 : 1;
    bool voicesRender = false;
    for (const Voice& v : voices) voicesRender = voicesRender || v.active || v.freeRunning;
    // No voice has played since the reset (a voice that has stays free-running), so no
    // gate waits for the LFO's retrigger.
    if (!voicesRender && !clockRunning) {
        restFrames(st, left, right, frames);
        return;
    }
    SteadyDrive drive;

    for (int i = 0; i < frames; ++i) {
        Frame f = frameStep(st);
        // A new LFO cycle restarts the envelope of every gated voice.
        if (f.retrigger)
            for (Voice& v : voices)
                if (v.gate) triggerEnv(v);

        if (clockRunning) {
            // 1e-9 allows for accumulated rounding. The advance is checked again because arpTick
            // may stop the clock; phase counts frames, or beats when synced.
            if (clockPhase >= nextTick - 1e-9) arpTick();
            if (clockRunning) clockPhase += clockInBeats ? tempo / 60.0 * dt : 1.0;
            // A note started by the clock renders from this frame on.
            for (const Voice& v : voices) voicesRender = voicesRender || v.active || v.freeRunning;
        }
        if (voicesRender) {
            // Cutoff and the LFO sine are worked out only when a voice renders.
            f.cutoffLog2 = cutoffLog2Now();
            f.lfoSin = tv8::glibc_sin(2 * kPi * f.lfoPhase);
        }

        // Each voice takes its noise from the one shared generator, in voice
        // order, one value per oversampling step; then they render side by
        // side and add up in voice order.
        Voice* rendering[kVoices];
        uint32_t noise[kVoices];
        double voiceOut[kVoices];
        int count = 0;
        // Two voices at 48 kHz: the first takes the current state, the generator steps twice, the
        // second takes the new state, and it steps twice more.
        for (int r = 0; r < kVoices; ++r) {
            if (!(voices[r].active || voices[r].freeRunning)) continue;
            rendering[count] = &voices[r];
            noise[count++] = noiseState;
            for (int k = 0; k < steps; ++k) {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
            }
        }
        // Several voices go through prepareVoice, one shared filterFrames pass, then amplify,
        // which also clears their fresh flags.
        if (count == 1) {
            voiceOut[0] = renderVoice(*rendering[0], f, dt, noise[0]);
        } else if (count > 1) {
            VoiceFrame vf[kVoices];
            const VoiceFrame* vfs[kVoices];
            for (int r = 0; r < count; ++r) {
                vf[r] = prepareVoice(*rendering[r], f, dt);
                vfs[r] = &vf[r];
            }
            filterFrames(rendering, vfs, count, f, noise, voiceOut);
            for (int r = 0; r < count; ++r) {
                rendering[r]->fresh = false;
                voiceOut[r] = amplify(*rendering[r], voiceOut[r], dt);
            }
        }
        double sum = 0;
        for (int r = 0; r < count; ++r) sum += voiceOut[r];
        // count 0 lets distortSteady reuse its silent result.
        const double y = distortSteady(sum, count == 0, drive);
        float out = 0.0f;
        // Bypass or engine-off outputs silence while all state keeps running.
        if (!(params[pBypass] > 0.5 || params[pEngineOff] > 0.5)) out = static_cast<float>(y * f.volume);
        left[i] = out;
        if (right) right[i] = out;
        sampleClock += 1;
    }
}

// Does a block's per-frame work up front, in the same order as process: snapshots, cutoff, LFO
// sine and each voice's noise seeds. It moves sampleClock past the block and returns the rendering
// voices' indices.
int Synth::planBlock(int frames, int* order) {
    blockFrames = std::clamp(frames, 0, kBlock);
    blockVoices = 0;
    // Without a call in between no voice starts: the same voices render every frame.
    for (int i = 0; i < kVoices; ++i)
        if (voices[i].active || voices[i].freeRunning) blockOrder[blockVoices++] = i;
    const Step st = beginStep();
    blockDt = st.dt;
    const int steps = sampleRate < 80000 ? 2 : 1;
    // With no voice, only each frame's volume is needed.
    if (blockVoices == 0) {
        // Nothing reads these frames but finishBlock, which takes their volume.
        bool settled = false;
        for (int n = 0; n < blockFrames; ++n) {
            lfoAdvance(st.dt);
            if (!settled) settled = !smootherStep(st);
            blockFrame[n].volume = volumeGain;
        }
        if (blockFrames > 0) lfoShape();
    }
    for (int n = 0; n < blockFrames && blockVoices > 0; ++n) {
        blockFrame[n] = frameStep(st);
        blockFrame[n].cutoffLog2 = cutoffLog2Now();
        blockFrame[n].lfoSin = tv8::glibc_sin(2 * kPi * blockFrame[n].lfoPhase);
        // Each voice takes its noise from the one shared generator, in voice
        // order, one value per oversampling step.
        for (int r = 0; r < blockVoices; ++r) {
            blockNoise[n][r] = noiseState;
            for (int k = 0; k < steps; ++k) {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
            }
        }
    }
    sampleClock += blockFrames;
    for (int r = 0; r < blockVoices; ++r) order[r] = blockOrder[r];
    return blockVoices;
}

// rank is the voice's place in blockOrder and picks its output row and noise column. Frames go in
// runs of kRun: controlRun fills controls and VCA gains, then each frame is filtered and scaled.
void Synth::renderBlockVoice(int voice) {
    int rank = 0;
    while (rank < blockVoices && blockOrder[rank] != voice) ++rank;
    if (rank == blockVoices) return;
    Voice& v = voices[voice];
    double* out = blockOut[rank];
    VoiceFrame vf[kRun];
    double vca[kRun];
    for (int first = 0; first < blockFrames; first += kRun) {
        const int count = std::min(kRun, blockFrames - first);
        controlRun(v, first, count, vf, vca);
        for (int j = 0; j < count; ++j) {
            const int n = first + j;
            uint32_t noise = blockNoise[n][rank];
            out[n] = filterFrame(v, vf[j], blockFrame[n], noise) * vca[j] * v.velocityGain;
        }
    }
}

void Synth::renderBlockVoices(const int* list, int count) {
    // The listed voices of the block, each once, side by side; a voice listed
    // again renders again after them, as it would one at a time.
    Voice* vs[kVoices];
    double* out[kVoices];
    int rank[kVoices];
    // n counts distinct voices. Repeats go to again, at most kVoices of them, and voices not in
    // the block are dropped.
    int n = 0;
    int again[kVoices];
    int agains = 0;
    for (int i = 0; i < count; ++i) {
        int r = 0;
        while (r < blockVoices && blockOrder[r] != list[i]) ++r;
        if (r == blockVoices) continue;
        bool listed = false;
        for (int j = 0; j < n; ++j) listed = listed || rank[j] == r;
        if (listed) {
            if (agains < kVoices) again[agains++] = list[i];
            continue;
        }
        if (n == kVoices) break;
        vs[n] = &voices[list[i]];
        out[n] = blockOut[r];
        rank[n++] = r;
    }
    // Several voices share controlRun and inputRun per run, and ladderFrames then steps them
    // together frame by frame.
    if (n == 1) renderBlockVoice(blockOrder[rank[0]]);
    if (n > 1) {
        VoiceFrame vf[kVoices][kRun];
        double vca[kVoices][kRun];
        double x[kRun][2][kVoices];
        for (int first = 0; first < blockFrames; first += kRun) {
            const int runLength = std::min(kRun, blockFrames - first);
            for (int i = 0; i < n; ++i) controlRun(*vs[i], first, runLength, vf[i], vca[i]);
            inputRun(vs, n, rank, first, runLength, vf, x);
            for (int j = 0; j < runLength; ++j) {
                const VoiceFrame* vfs[kVoices];
                for (int i = 0; i < n; ++i) vfs[i] = &vf[i][j];
                double y[kVoices];
                ladderFrames(vs, vfs, n, x[j], y);
                const int frame = first + j;
                for (int i = 0; i < n; ++i) out[i][frame] = y[i] * vca[i][j] * vs[i]->velocityGain;
            }
        }
    }
    for (int i = 0; i < agains; ++i) renderBlockVoice(again[i]);
}

// Sums in blockOrder and applies distortion and volume as process does. Setting blockFrames to 0
// marks the block used.
void Synth::finishBlock(float* left, float* right) {
    const bool silent = params[pBypass] > 0.5 || params[pEngineOff] > 0.5;
    SteadyDrive drive;
    for (int n = 0; n < blockFrames; ++n) {
        // Voice order, as process adds them.
        double sum = 0;
        for (int r = 0; r < blockVoices; ++r) sum += blockOut[r][n];
        const double y = distortSteady(sum, blockVoices == 0, drive);
        float out = 0.0f;
        if (!silent) out = static_cast<float>(y * blockFrame[n].volume);
        left[n] = out;
        if (right) right[n] = out;
    }
    blockFrames = 0;
}

// A header line, then "p index value" per parameter in %.17g, which round-trips a double exactly,
// then "s index note velocity rest" per step.
std::string Synth::saveState() const {
    std::string out = "brown-state 1\n";
    char line[96];
    for (int n = 0; n < kNumParams; ++n) {
        std::snprintf(line, sizeof line, "p %d %.17g\n", n, params[n]);
        out += line;
    }
    for (int i = 0; i < kSeqSteps; ++i) {
        std::snprintf(line, sizeof line, "s %d %d %d %d\n", i, seqSteps[i].note, seqSteps[i].velocity,
                      seqSteps[i].rest ? 1 : 0);
        out += line;
    }
    return out;
}

namespace {
// Splits a line into words separated by spaces or tabs.
std::vector<std::string> words(const std::string& line) {
    // Stream extraction splits on any whitespace, so a trailing carriage return is dropped too.
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

template <typename T>
bool readNumber(const std::string& s, T& out) {
    // from_chars refuses a leading plus, so one is skipped. The whole word must parse, so "12x"
    // fails.
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
} // namespace

// Only the first 11 header characters are checked, so the version is ignored. Unknown, short or
// malformed lines and out-of-range indices are skipped, missing entries keep their values, and
// values are stored unclamped. It fails only on a wrong header.
bool Synth::loadState(const std::string& text) {
    const std::size_t firstEnd = text.find('\n');
    const std::string first = text.substr(0, firstEnd);
    if (first.compare(0, 11, "brown-state") != 0 || first.size() < 11) return false;
    std::size_t pos = firstEnd == std::string::npos ? text.size() : firstEnd + 1;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> w = words(text.substr(pos, end - pos));
        pos = end + 1;
        if (w.empty()) continue;
        if (w[0] == "p" && w.size() >= 3) {
            int n;
            double value;
            if (readNumber(w[1], n) && readNumber(w[2], value) && n >= 0 && n < kNumParams) params[n] = value;
        } else if (w[0] == "s" && w.size() >= 5) {
            int i, note, velocity, rest;
            if (readNumber(w[1], i) && readNumber(w[2], note) && readNumber(w[3], velocity) &&
                readNumber(w[4], rest) && i >= 0 && i < kSeqSteps)
                seqSteps[i] = SeqStep{note, velocity, rest != 0};
        }
    }
    return true;
}

} // namespace brown
