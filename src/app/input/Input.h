#pragma once
// Input: live MIDI and the keyboards, the note primitives every player uses (a slot's
// per-tick note run, note on, release, all notes off), and live and step recording with REC
// and its modes. The pressed keys and the pedal are the panel's (the Panel it is given), the slots
// the hub's. Owned by the hub (Tavrin::input()); every call runs with the hub's lock held (the
// MIDI callback takes it too).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/base/TavrinSlot.h"
#include "model/SeqCore.h"

namespace tv8::model {
struct Note;
}

namespace tv8::app {

class Hub;
class Knobs;
class Mix;
class Panel;
class Selection;
class Tempo;
class Transport;

// A note being recorded while its key is held.
struct RecHeld {
    std::shared_ptr<tv8::model::Note> note;
    double tick = 0; // tickCount at the press
};

class Input {
public:
    Input(Hub& hub, Knobs& knobs, Tempo& tempo, Transport& transport, Selection& selection, Panel& panel, Mix& mix);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // ------ What the views, the files and the other features read
    bool recArmed() const { return st.recArmed; }
    const std::string& recMode() const { return st.recMode; } // "overdub" or "replace"
    bool recQuantize() const { return st.recQuantize; }
    bool velocityMode() const { return st.velocityMode; }
    // Live notes by played note number, the chord being recorded in "replace" mode, and the
    // keys held during step entry.
    const std::map<int, RecHeld>& recHeld() const { return st.recHeld; }
    const std::vector<RecHeld>& recReplaceGroup() const { return st.recReplaceGroup; }
    const std::set<int>& stepEntryKeys() const { return st.stepEntryKeys; }
    // The timer that clears the note display after a release; 0 when none runs.
    std::int32_t noteDisplayTimer() const { return st.noteDisplayTimer; }

    // ------ Putting the modes in place as they stand, for a session read back and the tests
    void putRecMode(std::string mode) { st.recMode = std::move(mode); }
    void putRecQuantize(bool on) { st.recQuantize = on; }
    void putVelocityMode(bool on) { st.velocityMode = on; }
    // REC alone, without the refreshes of setRecArmed (the transport's stop does its own).
    void putRecArmed(bool armed) { st.recArmed = armed; }
    // Forgets the notes and keys held down (the work in hand is dropped).
    void forgetHeld()
    {
        st.recHeld.clear();
        st.recReplaceGroup.clear();
        st.stepEntryKeys.clear();
    }

    // ------ Live input (src/app/input/Input.cpp)
    // One raw message of `length` bytes; at most the first three are read, and both data
    // bytes are masked to 7 bits.
    void handleMIDIMessage(const unsigned char* bytes, int length);
    void midiAllNotesOff();
    // Velocities are on the MIDI scale 0..127. The live notes always go to the selected
    // slot; nothing is posted before startAudio, but keys and notifications still change.
    void noteOn(int note, double velocity);
    void noteOff(int note);
    void highlightKey(int note, bool on);
    void triggerVoice(int note, double velocity, std::optional<double> time);
    // No note: all notes off. Either way the note display clears 320 ms later.
    void releaseVoice(std::optional<double> time, std::optional<int> note);

    // ------ Note playing (src/app/input/InputNotes.cpp)
    // Times are engine seconds; no time means "now": recorded with the port's current
    // time and posted with time 0.
    void tv8NoteTick(int slot, bool stepStart, double step, double patternNumber,
                     std::optional<double> time);
    void tv8SlotNoteOnTo(int slot, int note, double velocity, std::optional<double> time);
    void tv8SlotNoteOn(int slot, int note, double velocity, bool, bool, std::optional<double> time);
    void tv8SlotNoteRelease(int slot, const Sounding& s, std::optional<double> time,
                            const std::vector<Sounding>& list = {});
    void tv8SlotNoteOff(int slot, std::optional<double> time);
    void tv8ReleaseAllSounding();
    void tv8SilenceSlotEngines(int slot);
    void tv8TimedNote(int slot, double pitch, double velocity, std::optional<double> time,
                      const tv8::model::Note& note, std::vector<Sounding>& list);
    void tv8Ratchet(int slot, const Sounding& s, const tv8::model::Note& note, double velocity,
                    double time, std::vector<Sounding>& list);

    // ------ Live and step recording (src/app/input/InputRecord.cpp)
    // The computer and screen keyboards; velocity 100 when played, 1 when recorded.
    void noteInputDown(int note);
    void noteInputUp(int note);
    void recordNoteLive(int note, bool audition, double velocity);
    void enterNoteAtSelectedStep(int note, bool audition, double velocity);
    void tv8RecStart(int note, double velocity);
    void tv8RecRelease(int note);
    void tv8StepEntryUp(int note);
    void advanceSelectedStep();
    double recTargetStepIndex(tv8::model::Pattern& pattern);
    void setRecArmed(bool armed);
    void toggleRecMode();
    void toggleQuantize();
    void toggleVelocityMode();
    tv8::seq::Playback enterSequenceAtStart(double pattern);

private:
    struct State {
        bool recArmed = false;
        std::string recMode = "overdub";
        bool recQuantize = true;
        bool velocityMode = true;
        std::map<int, RecHeld> recHeld;
        std::vector<RecHeld> recReplaceGroup;
        std::set<int> stepEntryKeys;
        std::int32_t noteDisplayTimer = 0;
    };

    Hub& hub;
    Knobs& knobs;
    Tempo& tempo;
    Transport& transport;
    Selection& selection;
    Panel& panel;
    Mix& mix;
    State st;
};

} // namespace tv8::app
