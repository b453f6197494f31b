#pragma once
// The hub of the live model: one object that holds all musical and editing state, built on
// an engine port, an event loop and a store. Every operation runs with `mutex` held by the
// caller (runtime passes, interface actions, the MIDI callback, file commands, the
// self-test); operations call each other freely while it is held. The hub has no thread of
// its own and reaches the sound only through the port, and only after startAudio.
//
// Declarations come in feature blocks; each names the file that holds its operations.
// Features that are objects of their own (the cauldron, automation, drums, the editors,
// the files, the lens tools, the sets, TWIST IT, the preview player, the slot mix, the
// slots' sounds, the knob registry, the sound panel, the transport, the live input, the idea
// generator) own their state and operations; the hub owns them, hands them out through
// accessors and never includes their headers here, so that a change to one rebuilds only its
// own readers. This header sits below the features, which all include it; what makes and
// wires them (the constructor, startAudio) is defined above them, in app/core/TavrinLife.cpp.
// Members are declared in construction order: the slots before the transport state and the
// lock after the state (only the feature objects, private, come after it, the knob registry
// first: the constructor's knobs are made after all of them).
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/TavrinSlot.h"
#include "app/base/UiHooks.h"
#include "chaos/Context.h"
#include "midi/ExportRecords.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"
#include "model/Store.h"

namespace tv8::app {

class Automation;
class Cauldron;
class Drums;
class Edit;
class Files;
class Gen;
class Input;
class Knobs;
class Lens;
class Mix;
class Panel;
class Preview;
class Sets;
class SlotSounds;
class Transport;
class Twist;

class Tavrin {
public:
    // What the hub played, for the recorder of a private hub (the MIDI export).
    using PlayedEvent = tv8::midi::PlayedEvent;

    // ------ Life cycle: construction, audio start, a new engine (src/app/core/TavrinLife.cpp)

    // Builds the whole state; posts nothing to the port. A null `hooks` gives hooks that do
    // nothing; an empty `random` makes a default source seeded from the random device.
    Tavrin(EngineIo& port, EventLoop& loop, tv8::model::Store& store, UiHooks* hooks,
           std::function<double()> random);
    // Releases the members; cancels no timer and posts nothing: the owner stops whatever
    // could call into the hub first.
    ~Tavrin();
    Tavrin(const Tavrin&) = delete;
    Tavrin& operator=(const Tavrin&) = delete;

    // Sends the whole sound state to the port, once per engine.
    void startAudio();
    // A new engine behind the same port: stop, forget what the old engine had, start again.
    void onEngineReplaced();

    std::function<void(const PlayedEvent&)> playedHook; // empty in the live hub

    // ------ Files: the session, clearing and resets, project capture and apply, MIDI import
    // and export, the state snapshot, and the project meta carried over from the last project
    // put in place (src/app/files/Files.h)
    Files& files() { return *filesPart; }
    const Files& files() const { return *filesPart; }

    // ------ EVOLVE, CAPTURE, TRANSFORM and MEM (src/app/lens/Lens.h)
    Lens& lens() { return *lensPart; }
    const Lens& lens() const { return *lensPart; }

    // ------ The one UNDO and the stamp catch-up: the hub's, because the one UNDO weighs the
    // lens tools', the sets' and TWIST IT's steps against each other (src/app/core/TavrinUndo.cpp)
    // The counter that stamps undo steps: the lens tools', the sets' and TWIST IT's, so that
    // the one UNDO takes back the newest of them; tv8StampCatchUp raises it after loading.
    tv8::seq::XfStamp xfStamp;
    // True exactly when a press of UNDO takes something back.
    bool twistCanUndo();
    void twistUndoClick();
    void xfUndoClick();
    // Raises xfStamp to the largest finite stamp (at most 2^53) of any loaded lens step.
    void tv8StampCatchUp();

    // ------ The slots, which every feature reads and the mix sets up (src/app/slots/Mix.h)
    // Slot indexes are 0..3; every operation ignores any other.
    std::array<TavrinSlot, 4> slots;
    int activeSlot = 0;
    tv8::model::PatternRow* viewSong = nullptr; // the active slot's shown list
    Mix& mix() { return *mixPart; }
    const Mix& mix() const { return *mixPart; }
    // What crosses the slots and the features above them (src/app/core/TavrinSlotPlay.cpp):
    // the mutes as applied to the slots and the drums, and the selected slot.
    void applyMutes();
    void selectSlot(int slot);
    // Whether a slot has notes in its own list, its sets or the generator's preview: chain
    // sleep asks (src/app/core/TavrinPatternLists.cpp).
    bool tv8SlotHasNotes(int slot);

    // ------ Transport: tempo, clock division, LOOP range, chain, pattern selection, the step
    // engine and its scheduler, the pattern lists a slot plays and shows, the bank refreshes
    // (src/app/transport/Transport.h)
    Transport& transport() { return *transportPart; }
    const Transport& transport() const { return *transportPart; }
    // The selected pattern of the shown list and the selected step: every feature edits,
    // records into and plays from them.
    double editingSeq = 1;
    double selectedStep = 1;

    // ------ The editors: steps and notes of a pattern, the pattern fields and the KEY, the
    // piano roll and VEL strip, baking DIV into every slot and the clipboards
    // (src/app/edit/Edit.h; the bakes of one pattern are free functions in app/base/Bake.h)
    Edit& edit() { return *editPart; }
    const Edit& edit() const { return *editPart; }

    // ------ Live input, note playing, live and step recording (src/app/input/Input.h)
    Input& input() { return *inputPart; }
    const Input& input() const { return *inputPart; }

    // ------ The knob registry (src/app/base/Knobs.h)
    Knobs& knobs() { return *knobsPart; }
    const Knobs& knobs() const { return *knobsPart; }

    // ------ Persisted settings: the store under "v3-bench:" (src/app/core/TavrinSettings.cpp)
    // Every feature keeps its settings here, knobs or not (the slot mix, the kits, the session),
    // so the helpers are the hub's, beside the store they write.
    // The stored number under "v3-bench:" + key; the fallback when it is missing or its
    // text does not read as a finite number.
    double saved(const std::string& key, double fallback);
    void persist(const std::string& key, double v);
    void persist(const std::string& key, const std::string& text);
    void persistRaw(const std::string& key, const std::string& text);
    // While set, persist writes nothing: automation playing a value back onto a knob leaves
    // the stored value as the user set it. persistRaw writes all the same.
    bool applyingAutomation = false;
    // The session saved now, as files().sessionSave() does: for the features below the files
    // that change what it holds (the KEY).
    void sessionSave();

    // ------ The sound panel: the bend, wheel and drum-echo knobs, the master level, the pedal
    // and the pressed keys (src/app/slots/Panel.h)
    Panel& panel() { return *panelPart; }
    const Panel& panel() const { return *panelPart; }

    // ------ Drum machine: the voices, the kit, mute and solo, the drum patterns' steps and
    // copies, FM and chip settings, kits and beats, and every drum hit (src/app/drums/Drums.h)
    Drums& drums() { return *drumsPart; }
    const Drums& drums() const { return *drumsPart; }

    // ------ Automation: the parameters, the shown lanes, recording and playback
    // (src/app/automation/Automation.h)
    Automation& automation() { return *automationPart; }
    const Automation& automation() const { return *automationPart; }

    // ------ The hub's references
    UiHooks ownHooks; // the do-nothing hooks behind a null pointer
    EngineIo& port;
    EventLoop& loop;
    tv8::model::Store& store;
    UiHooks& hooks; // the given hooks, or ownHooks

    // ------ Random source: values in [0, 1)
    std::function<double()> random;

    // ------ The slots' sounds: sound, voice, CHIP MODE and reverb settings, the pads and the
    // sound library (src/app/slots/SlotSounds.h)
    SlotSounds& slotSounds() { return *slotSoundsPart; }
    const SlotSounds& slotSounds() const { return *slotSoundsPart; }

    // ------ Preview player: the phrases, their settings and commands (src/app/preview/Preview.h)
    Preview& preview() { return *previewPart; }
    const Preview& preview() const { return *previewPart; }

    // ------ Sets, copies between their rows, the EVOLVE settings that EVOLVE and the FORM
    // share, the song FORM, its render and the set clicks (src/app/sets/Sets.h)
    Sets& sets() { return *setsPart; }
    const Sets& sets() const { return *setsPart; }

    // ------ TWIST IT on a pattern: the run, the pending result, the fresh marks and the
    // panel's commands, presets and stored variations (src/app/twist/Twist.h)
    Twist& twist() { return *twistPart; }
    const Twist& twist() const { return *twistPart; }

    // ------ MAGIC CAULDRON: the pot, its panel and their commands (src/app/cauldron/Cauldron.h)
    Cauldron& cauldron() { return *cauldronPart; }
    const Cauldron& cauldron() const { return *cauldronPart; }

    // ------ Idea generator: its state, the preview overlay, the idea as last read, the
    // panel's commands, CONVERT and the view model (src/app/gen/Gen.h)
    Gen& gen() { return *genPart; }
    const Gen& gen() const { return *genPart; }

    // ------ Which pattern list a slot plays or shows: the one its sets name, or the
    // generator's preview while one plays (src/app/core/TavrinPatternLists.cpp)
    tv8::model::PatternRow& tv8SetArr(TavrinSlot& slot, const std::string& name);
    tv8::model::PatternRow& tv8PlaySong(TavrinSlot& slot);
    tv8::model::PatternRow& tv8ViewSong(TavrinSlot& slot);
    tv8::model::PatternRow& tv8DrumArr();

    // ------ The shown pattern, which the roll, the steps and the pattern tools act on: the
    // playing one while the view follows play, else the selected one; while a roll gesture
    // is in progress, the one it started on (src/app/core/TavrinShownPattern.cpp)
    double rollViewNum();
    // No pattern when rollViewNum() is not a pattern number of the shown list.
    std::shared_ptr<tv8::model::Pattern> rollSeqPtr();
    // Only for callers that have checked rollSeqPtr().
    tv8::model::Pattern& rollSeq();
    // The CAPTURED set is shown: it is read-only to the editors.
    bool readOnlyView();
    // The active slot plays its CAPTURED set, so that what a tool just changed there is heard.
    void doItHeard();

    // ------ The harmonic context a pattern is varied against: it reads the slots and the KEY,
    // and TWIST IT, the FORM render and the cauldron ask it (src/app/core/TavrinContext.cpp)
    // Empty for a slot outside 0..3 or a pattern index outside 0..15.
    tv8::chaos::Context chContextOf(int slot, int index, const tv8::model::Pattern& pattern);

    // ------ Bank refreshes after a change: the pattern selection kept around the selected
    // pattern, REC closed where the shown pattern cannot be recorded, the views told
    // (src/app/core/TavrinRefresh.cpp)
    void updateBankState();
    void renderBank();
    void renderAll();

    // ------ Audio start (src/app/core/TavrinLife.cpp)
    bool audioStarted = false;

    // ------ The lock every caller holds
    std::recursive_mutex mutex;

private:
    // The features that are objects of their own, reached through the accessors above;
    // made last, since they are built with the hub, and destroyed first.
    std::unique_ptr<Knobs> knobsPart;
    std::unique_ptr<Mix> mixPart;
    std::unique_ptr<Panel> panelPart;
    std::unique_ptr<Automation> automationPart;
    std::unique_ptr<Cauldron> cauldronPart;
    std::unique_ptr<Preview> previewPart;
    std::unique_ptr<SlotSounds> slotSoundsPart;
    std::unique_ptr<Drums> drumsPart;
    std::unique_ptr<Files> filesPart;
    std::unique_ptr<Lens> lensPart;
    std::unique_ptr<Sets> setsPart;
    std::unique_ptr<Edit> editPart;
    std::unique_ptr<Twist> twistPart;
    std::unique_ptr<Transport> transportPart;
    std::unique_ptr<Input> inputPart;
    std::unique_ptr<Gen> genPart;
};

} // namespace tv8::app
