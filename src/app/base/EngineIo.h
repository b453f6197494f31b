#pragma once
// The one port through which the hub reaches the sound, by value: the tempo,
// timed messages and sound settings for the four slot synth hosts, gain
// automation, drum hits and settings, the drum echo, chain sleep and
// housekeeping. The hub calls every operation with its lock held and never
// holds a piece of the sound itself. Times are engine seconds as currentTime()
// gives them; slots are 0..3 and drum voices 0..10, and a port does nothing for
// any other index.
#include "audio/DrumValues.h"
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tv8::synths {
class SlotSynth;
}

namespace tv8::app {

struct SlotMessage {
    enum Kind : std::int32_t {
        NoteOn = 0,       // value: velocity 0..1
        NoteOff = 1,
        AllNotesOff = 2,
        DropPending = 3,  // discard queued events timed after the current quantum
        Reset = 4,        // drop everything queued and silence the engine
        PitchBend = 5,    // value: -1..1
        ModWheel = 6,     // value: 0..1
        Sustain = 7,      // value: 0 up, 1 down
        ChannelPressure = 8, // value: 0..1; not delivered by the live port
        KeyPressure = 9,     // value: 0..1; not delivered by the live port
    };
    std::int32_t kind = 0;
    std::int32_t note = 0;
    double value = 0.0;
    double time = 0.0; // engine seconds; 0 or a past time plays as soon as possible
};

// Targets of EngineIo::gain; other values do nothing.
enum class GainNode : int {
    SlotOut = 0,          // index = slot; the node chain sleep disconnects
    SlotBus = 1,          // index = slot; carries the slot's volume
    InstrumentMaster = 2,
    DrumBus = 3,
    DrumSend = 4,         // index = drum voice 0..10
};

// Timeline operations of EngineIo::gain; other values do nothing.
enum class ParamOp : int {
    SetValue = 0,         // now
    SetValueAtTime = 1,
    SetTargetAtTime = 2,
    LinearRampToValueAtTime = 3,
    CancelScheduledValues = 4,
};

// Operations of EngineIo::drumEcho; ApplyTime and PanicReset ignore the value.
enum class EchoOp : int {
    DivisionIndex = 0,
    Feedback = 1,
    Tone = 2,
    Wow = 3,
    Wet = 4,
    ApplyTime = 5,
    PanicReset = 6,
};

class EngineIo {
public:
    virtual ~EngineIo() = default;

    virtual double currentTime() = 0;
    virtual double sampleRate() = 0;
    // The hub's tempo in BPM, once per change. The port keeps it and hands it
    // to the sound: the slot hosts' tempo, and the tempo the drum echo reads.
    // The echo's time moves only at the next drumEcho(EchoOp::ApplyTime), and
    // a synced delay's only at slotDelayTime: the hub sends both after this.
    virtual void tempo(double bpm) { holdTempo(bpm); }
    // Before startAudio the hub only leaves its tempo here, sending nothing; what the port
    // hands a slot host then (slotSound) still carries it.
    void holdTempo(double bpm) { bpm_ = bpm; }
    virtual void synthPost(int slot, const SlotMessage& m) = 0;

    // Slot sound settings. They land on the slot's host (see host()); a port
    // without hosts ignores them.
    // The whole sound: CHIP MODE, reverb, the parameters of the sound's engine
    // (voice and CHIP MODE already written into sound.params) with its pad
    // state unless the pads are centred and nothing is overridden, the tempo,
    // then that engine becomes the one playing.
    virtual void slotSound(int slot, const synths::SoundPreset& sound, const synths::SlotChip& chip,
                           const synths::SlotReverb& reverb);
    virtual void slotReverb(int slot, const synths::SlotReverb& reverb);
    // A moved pad: sets again only the parameters some pad cell reaches, to
    // their values in the pad state. Setting every parameter, as slotSound
    // does, would undo what reached the engine since, such as a macro's values.
    virtual void slotPads(int slot, const synths::SoundPreset& sound);
    // The delay time in seconds of the engine that plays engineId in the slot,
    // whether or not it is the one playing.
    virtual void slotDelayTime(int slot, const std::string& engineId, double seconds);

    // One timeline operation on a gain parameter; the value is narrowed to float.
    virtual void gain(GainNode target, int index, ParamOp op, double value, double time,
                      double timeConstant) = 0;
    virtual void drumEcho(EchoOp op, double value) = 0;
    virtual void drumHit(int voice, double time, double velocity) = 0;
    virtual void drumVoiceParams(int voice, const mix::DrumParams& p) = 0;
    virtual void drumFmState(int voice, const mix::DrumFmState& s) = 0;
    virtual void drumChip(const mix::DrumChipState& /*s*/) {}
    virtual void chainAwake(int slot, bool awake) = 0;
    // Periodic upkeep; seconds since the runtime started.
    virtual void housekeeping(double seconds) = 0;
    // Whether idle slot chains may be put to sleep on a timer.
    virtual bool sleepsWhenStopped() const { return false; }
    // Engine time of the last message posted to the slot; -1e9 (never) for a
    // port that does not track posts.
    virtual double lastPost(int /*slot*/) const { return -1e9; }

    // Called by a port that sleeps with the slot a message is posted to while
    // its chain is asleep, before the message is queued. Installed by the hub.
    std::function<void(int)> chainWake;

protected:
    // The host the slot settings land on; null (the default) when there is none.
    // Only the port itself reaches it, with the hub's lock held.
    virtual synths::SlotSynth* host(int /*slot*/) { return nullptr; }
    // The tempo last given.
    double tempoNow() const { return bpm_; }

private:
    double bpm_ = 120.0;
};

// The engine index a slot host plays the sound's engine on: its place in
// synths::engineIds(), the first engine for an unknown id.
int engineIndexOf(const std::string& engineId);

// A port that does nothing: 48000 Hz, time 0, no hosts, no sleep. The private
// hubs' ports derive from it and give it a clock of their own.
class NullIo : public EngineIo {
public:
    double currentTime() override { return 0.0; }
    double sampleRate() override { return 48000.0; }
    void synthPost(int, const SlotMessage&) override {}
    void gain(GainNode, int, ParamOp, double, double, double) override {}
    void drumEcho(EchoOp, double) override {}
    void drumHit(int, double, double) override {}
    void drumVoiceParams(int, const mix::DrumParams&) override {}
    void drumFmState(int, const mix::DrumFmState&) override {}
    void chainAwake(int, bool) override {}
    void housekeeping(double) override {}
};

} // namespace tv8::app
