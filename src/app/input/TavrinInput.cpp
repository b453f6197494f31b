// Live MIDI and keyboard input: raw MIDI messages, the live note path to the selected slot
// with the pressed keys and the note display, and the bend, wheel and sustain controls.
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

#include <vector>

#include "app/input/RecordingState.h"
#include "app/slots/PanelState.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The note display clears this long after the last release, unless a new note starts first.
constexpr double kNoteDisplayMs = 320;

bool isKey(int note)
{
    // Only MIDI's 0..127 keys are highlighted, but other numbers still reach the voice.
    return note >= 0 && note <= 127;
}

SlotMessage message(std::int32_t kind, int note, double value, double time = 0)
{
    SlotMessage m;
    m.kind = kind;
    m.note = note;
    m.value = value;
    m.time = time;
    return m;
}

// Math.min(hi, Math.max(lo, v)): a NaN stays a NaN, as the host then ignores it.
double clampTo(double v, double lo, double hi)
{
    return model::jsMin(hi, model::jsMax(lo, v));
}

} // namespace

// ------ MIDI

void Tavrin::handleMIDIMessage(const unsigned char* bytes, int length)
{
    if (length <= 0 || !bytes)
        return;
    const int status = bytes[0];
    // A stray byte above 127 would otherwise play as a note beyond the keyboard and move
    // the bend and wheel knobs past their range.
    const int data1 = length >= 2 ? bytes[1] & 0x7F : 0;
    const int data2 = length >= 3 ? bytes[2] & 0x7F : 0;
    // Only the high nibble is used, so messages on any of the 16 channels are handled the same.
    const int type = status & 0xF0;

    // A note on with velocity 0, or one shorter than three bytes, falls to the switch below and is
    // handled as a release.
    if (length >= 3 && type == 0x90 && data2 != 0) {
        noteOn(data1, data2);
        if (recording->recArmed) {
            // Velocity mode turns 64 into about 0.504. With the mode off, every note records at
            // 1.0.
            const double v = recording->velocityMode ? data2 / 127.0 : 1.0;
            if (transport().seqRunning())
                recordNoteLive(data1, false, v);
            else
                enterNoteAtSelectedStep(data1, false, v);
        }
        return;
    }
    switch (type) {
    case 0x80:
    case 0x90:
        noteOff(data1);
        tv8RecRelease(data1);
        tv8StepEntryUp(data1);
        return;
    case 0xE0:
        // Bend is 14-bit around 8192: 8192 gives 0, 0 gives -1, and 16383 gives about 0.99988.
        setKnobById("knobPitchBend", (((data2 << 7) | data1) - 8192) * (1.0 / 8192));
        return;
    case 0xB0:
        switch (data1) {
        case 64:
            // A controller value of 64 or more holds the pedal down.
            panel->sustain = data2 >= 64;
            if (audioStarted)
                port.synthPost(activeSlot, message(SlotMessage::Sustain, 0, panel->sustain ? 1 : 0));
            return;
        // Controller 123 releases the highlighted keys and sustain, while controller 120 goes to
        // tv8Panic.
        case 123:
            midiAllNotesOff();
            return;
        case 120:
            tv8Panic();
            return;
        case 1:
            setKnobById("knobModWheel", data2 / 127.0);
            return;
        default:
            return;
        }
    case 0xD0:
        // Channel pressure has one data byte, so data1 carries the pressure value.
        if (audioStarted)
            port.synthPost(activeSlot, message(SlotMessage::ChannelPressure, data1, data1 / 127.0));
        return;
    case 0xA0:
        if (audioStarted)
            port.synthPost(activeSlot, message(SlotMessage::KeyPressure, data1, data2 / 127.0));
        return;
    default:
        return;
    }
}

void Tavrin::midiAllNotesOff()
{
    // The keys are copied first because noteOff erases from highlightedKeys during the loop.
    const std::vector<int> held(panel->highlightedKeys.begin(), panel->highlightedKeys.end());
    for (int note : held) {
        noteOff(note);
        tv8RecRelease(note);
        tv8StepEntryUp(note);
    }
    if (panel->sustain) {
        panel->sustain = false;
        if (audioStarted)
            port.synthPost(activeSlot, message(SlotMessage::Sustain, 0, 0));
    }
    // Every ready slot gets AllNotesOff, not only the active one.
    if (audioStarted)
        for (int s = 0; s < 4; ++s)
            if (slots[static_cast<std::size_t>(s)].ready)
                port.synthPost(s, message(SlotMessage::AllNotesOff, 0, 0));
    panel->highlightedKeys.clear();
    hooks.clearPressedKeys();
}

// ------ Notes

void Tavrin::noteOn(int note, double velocity)
{
    if (isKey(note)) {
        panel->highlightedKeys.insert(note);
        hooks.highlightKey(note, true);
    }
    // The unsigned cast makes a negative activeSlot fail the < 4 test.
    const bool silenced =
        static_cast<unsigned>(activeSlot) < 4 && slots[static_cast<std::size_t>(activeSlot)].silenced;
    if (!silenced)
        triggerVoice(note, velocity, std::nullopt);
}

void Tavrin::noteOff(int note)
{
    if (isKey(note)) {
        panel->highlightedKeys.erase(note);
        hooks.highlightKey(note, false);
    }
    // A silenced slot is released too: the note may have started before the mute.
    releaseVoice(std::nullopt, note);
}

void Tavrin::highlightKey(int note, bool on)
{
    if (!isKey(note))
        return;
    if (on)
        panel->highlightedKeys.insert(note);
    else
        panel->highlightedKeys.erase(note);
    hooks.highlightKey(note, on);
}

void Tavrin::triggerVoice(int note, double velocity, std::optional<double> time)
{
    if (!audioStarted)
        return;
    // A velocity of 100 is sent as about 0.787, and values outside 0..127 clamp to the ends.
    port.synthPost(activeSlot, message(SlotMessage::NoteOn, note, clampTo(velocity / 127, 0, 1),
                                       time.value_or(0)));
    hooks.noteDisplay(note, true);
    // The pending clear is cancelled so the new note stays on the display.
    if (panel->noteDisplayTimer) {
        loop.cancel(panel->noteDisplayTimer);
        panel->noteDisplayTimer = 0;
    }
}

void Tavrin::releaseVoice(std::optional<double> time, std::optional<int> note)
{
    if (!audioStarted)
        return;
    if (note)
        port.synthPost(activeSlot, message(SlotMessage::NoteOff, *note, 0, time.value_or(0)));
    else
        port.synthPost(activeSlot, message(SlotMessage::AllNotesOff, 0, 0, time.value_or(0)));
    if (panel->noteDisplayTimer)
        loop.cancel(panel->noteDisplayTimer);
    // Each release restarts the display's 320 ms clear timer.
    panel->noteDisplayTimer = loop.add(
        [this] {
            panel->noteDisplayTimer = 0;
            hooks.noteDisplay(-1, false);
        },
        kNoteDisplayMs, false);
}

// ------ Performance controls

void Tavrin::sendBendNorm(double x)
{
    if (audioStarted)
        port.synthPost(activeSlot, message(SlotMessage::PitchBend, 0, clampTo(x, -1, 1)));
}

void Tavrin::releaseBend()
{
    // Bend goes back to centre through the pitch bend knob.
    setKnobById("knobPitchBend", 0);
}

void Tavrin::sendModWheel(double x, bool noPersist)
{
    if (audioStarted)
        port.synthPost(activeSlot, message(SlotMessage::ModWheel, 0, clampTo(x, 0, 1)));
    // The stored mod wheel value is x as given, unclamped.
    if (!noPersist)
        persist("modWheel", x);
}

void Tavrin::setSustain(bool down, bool noPersist)
{
    panel->sustain = down;
    if (audioStarted)
        port.synthPost(activeSlot, message(SlotMessage::Sustain, 0, down ? 1 : 0));
    // The pedal is stored as the string "1" or "0".
    if (!noPersist)
        persist("sustainPedal", std::string(down ? "1" : "0"));
}

} // namespace tv8::app
