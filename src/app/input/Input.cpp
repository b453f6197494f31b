// Live MIDI and keyboard input: raw MIDI messages, the live note path to the selected slot
// with the pressed keys and the note display, and the bend, wheel and sustain controls.
// Every function here runs with the hub's lock held.
#include "app/input/Input.h"

#include <vector>

#include "app/base/Knobs.h"
#include "app/base/Hub.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The delay after a release before the note display clears; a new trigger cancels it.
constexpr double kNoteDisplayMs = 320;

// Only highlighting is limited to 0..127; triggerVoice receives the note whatever its value.
bool isKey(int note)
{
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

// Keeps references only, so every object passed in must outlive the Input.
Input::Input(Hub& hub_, Knobs& knobs_, Tempo& tempo_, Transport& transport_, Selection& selection_, Panel& panel_,
             Mix& mix_)
    : hub(hub_), knobs(knobs_), tempo(tempo_), transport(transport_), selection(selection_), panel(panel_), mix(mix_) {}

// ------ MIDI

void Input::handleMIDIMessage(const unsigned char* bytes, int length)
{
    if (length <= 0 || !bytes)
        return;
    const int status = bytes[0];
    // A stray byte above 127 would otherwise play as a note beyond the keyboard and move
    // the bend and wheel knobs past their range.
    const int data1 = length >= 2 ? bytes[1] & 0x7F : 0;
    const int data2 = length >= 3 ? bytes[2] & 0x7F : 0;
    // The channel nibble is dropped, so every channel plays the selected slot.
    const int type = status & 0xF0;

    // A note-on with velocity 0, or one with only two bytes, falls through to the note-off case
    // below. When REC is armed, a running transport records live, and a stopped one enters the
    // note at the selected step.
    if (length >= 3 && type == 0x90 && data2 != 0) {
        noteOn(data1, data2);
        if (st.recArmed) {
            // Velocity mode maps 1..127 to a fraction; otherwise every note is recorded at full
            // velocity.
            const double v = st.velocityMode ? data2 / 127.0 : 1.0;
            if (transport.seqRunning())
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
        // Joins the two 7-bit halves into a 14-bit value centred on 8192. For example, data1 0
        // with data2 64 gives 0, and the full range is −1..8191/8192.
        knobs.setKnobById("knobPitchBend", (((data2 << 7) | data1) - 8192) * (1.0 / 8192));
        return;
    case 0xB0:
        switch (data1) {
        case 64:
            // Values of 64 and above press the pedal, and the slot is then sent the panel's
            // resulting state.
            panel.putSustain(data2 >= 64);
            if (hub.audioStarted)
                hub.port.synthPost(hub.activeSlot, message(SlotMessage::Sustain, 0, panel.sustain() ? 1 : 0));
            return;
        case 123:
            // Controller 123 releases notes, while controller 120 silences everything through the
            // mixer's panic.
            midiAllNotesOff();
            return;
        case 120:
            mix.tv8Panic();
            return;
        case 1:
            knobs.setKnobById("knobModWheel", data2 / 127.0);
            return;
        default:
            return;
        }
    case 0xD0:
        // The pressure value of this two-byte message is in data1.
        if (hub.audioStarted)
            hub.port.synthPost(hub.activeSlot, message(SlotMessage::ChannelPressure, data1, data1 / 127.0));
        return;
    case 0xA0:
        if (hub.audioStarted)
            hub.port.synthPost(hub.activeSlot, message(SlotMessage::KeyPressure, data1, data2 / 127.0));
        return;
    default:
        return;
    }
}

void Input::midiAllNotesOff()
{
    // Copies the held keys first, because noteOff removes entries from the set being walked.
    const std::vector<int> held(panel.highlightedKeys().begin(), panel.highlightedKeys().end());
    for (int note : held) {
        noteOff(note);
        tv8RecRelease(note);
        tv8StepEntryUp(note);
    }
    if (panel.sustain()) {
        panel.putSustain(false);
        if (hub.audioStarted)
            hub.port.synthPost(hub.activeSlot, message(SlotMessage::Sustain, 0, 0));
    }
    // Sends all notes off to every ready slot, not only the selected one.
    if (hub.audioStarted)
        for (int s = 0; s < 4; ++s)
            if (hub.slots[static_cast<std::size_t>(s)].ready)
                hub.port.synthPost(s, message(SlotMessage::AllNotesOff, 0, 0));
    panel.clearHighlightedKeys();
    hub.hooks.clearPressedKeys();
}

// ------ Notes

void Input::noteOn(int note, double velocity)
{
    if (isKey(note)) {
        panel.putHighlighted(note, true);
        hub.hooks.highlightKey(note, true);
    }
    // The unsigned cast rejects negative and too-large slot numbers in one test; such a slot
    // counts as not silenced.
    const bool silenced =
        static_cast<unsigned>(hub.activeSlot) < 4 && hub.slots[static_cast<std::size_t>(hub.activeSlot)].silenced;
    if (!silenced)
        triggerVoice(note, velocity, std::nullopt);
}

void Input::noteOff(int note)
{
    if (isKey(note)) {
        panel.putHighlighted(note, false);
        hub.hooks.highlightKey(note, false);
    }
    // A silenced slot is released too: the note may have started before the mute.
    releaseVoice(std::nullopt, note);
}

void Input::highlightKey(int note, bool on)
{
    if (!isKey(note))
        return;
    panel.putHighlighted(note, on);
    hub.hooks.highlightKey(note, on);
}

void Input::triggerVoice(int note, double velocity, std::optional<double> time)
{
    if (!hub.audioStarted)
        return;
    // Scales 0..127 to 0..1. Cancelling a pending clear keeps the display lit while the note
    // sounds.
    hub.port.synthPost(hub.activeSlot, message(SlotMessage::NoteOn, note, clampTo(velocity / 127, 0, 1),
                                       time.value_or(0)));
    hub.hooks.noteDisplay(note, true);
    if (st.noteDisplayTimer) {
        hub.loop.cancel(st.noteDisplayTimer);
        st.noteDisplayTimer = 0;
    }
}

void Input::releaseVoice(std::optional<double> time, std::optional<int> note)
{
    if (!hub.audioStarted)
        return;
    if (note)
        hub.port.synthPost(hub.activeSlot, message(SlotMessage::NoteOff, *note, 0, time.value_or(0)));
    else
        hub.port.synthPost(hub.activeSlot, message(SlotMessage::AllNotesOff, 0, 0, time.value_or(0)));
    if (st.noteDisplayTimer)
        hub.loop.cancel(st.noteDisplayTimer);
    // Replaces any pending clear, so only the last release's timer runs. Its callback resets the
    // timer id before clearing the display.
    st.noteDisplayTimer = hub.loop.add(
        [this] {
            st.noteDisplayTimer = 0;
            hub.hooks.noteDisplay(-1, false);
        },
        kNoteDisplayMs, false);
}

} // namespace tv8::app
