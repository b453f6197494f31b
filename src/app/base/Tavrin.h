#pragma once
// The hub of the live model: the one object that owns every feature and defines what
// crosses them (Hub.h). Features are built on the `Hub` and on the features they call, and
// never include this header; the owner's folder (app/core), the files (which save, load and
// reset every feature) and the views do. The features are objects of their own (the
// cauldron, automation, drums, the editors, the files, the lens tools, the sets, TWIST IT,
// the preview player, the slot mix, the slots' sounds, the knob registry, the sound panel,
// the transport, the live input, the idea generator): the hub hands them out through
// accessors and never includes their headers here, so that a change to one rebuilds only
// its own readers. What makes and wires them (the constructor, startAudio) is defined in
// app/core/TavrinLife.cpp; the conductor (app/core/Conductor.h) plays the transport through
// them.
#include <functional>
#include <memory>
#include <string>

#include "app/base/Hub.h"

namespace tv8::app {

class Automation;
class Cauldron;
class Conductor;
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
class Selection;
class Sets;
class SlotSounds;
class Tempo;
class Transport;
class Twist;

class Tavrin final : public Hub {
public:
    // ------ Life cycle: construction, audio start, a new engine (src/app/core/TavrinLife.cpp)

    // Builds the whole state; posts nothing to the port. A null `hooks` gives hooks that do
    // nothing; an empty `random` makes a default source seeded from the random device.
    Tavrin(EngineIo& port, EventLoop& loop, tv8::model::Store& store, UiHooks* hooks,
           std::function<double()> random);
    // Releases the members; cancels no timer and posts nothing: the owner stops whatever
    // could call into the hub first.
    ~Tavrin();

    void startAudio() override;
    // A new engine behind the same port: stop, forget what the old engine had, start again.
    void onEngineReplaced();
    // The conductor's, handed to the features through the hub.
    void startSequencer() override;
    void stopSequencer() override;
    void resetSequencer() override;
    void bankClick(int n, bool queue) override;

    // ------ The features, in the order of their folders
    // The knob registry (src/app/base/Knobs.h)
    Knobs& knobs() { return *knobsPart; }
    const Knobs& knobs() const { return *knobsPart; }
    // The tempo and the clock division (src/app/transport/Tempo.h)
    Tempo& tempo() { return *tempoPart; }
    const Tempo& tempo() const { return *tempoPart; }
    // Transport: the step engine, its scheduler, start, stop, the bank click and SYNC
    // (src/app/transport/Transport.h)
    Transport& transport() { return *transportPart; }
    const Transport& transport() const { return *transportPart; }
    // The LOOP range, the chain flag and the pattern selection (src/app/transport/Selection.h)
    Selection& selection() { return *selectionPart; }
    const Selection& selection() const { return *selectionPart; }
    // The sound panel: the bend, wheel and drum-echo knobs, the master level, the pedal
    // and the pressed keys (src/app/slots/Panel.h)
    Panel& panel() { return *panelPart; }
    const Panel& panel() const { return *panelPart; }
    // The slots' sounds: sound, voice, CHIP MODE and reverb settings, the pads and the
    // sound library (src/app/slots/SlotSounds.h)
    SlotSounds& slotSounds() { return *slotSoundsPart; }
    const SlotSounds& slotSounds() const { return *slotSoundsPart; }
    // The slot mix (src/app/slots/Mix.h)
    Mix& mix() { return *mixPart; }
    const Mix& mix() const { return *mixPart; }
    // Live input, note playing, live and step recording (src/app/input/Input.h)
    Input& input() { return *inputPart; }
    const Input& input() const { return *inputPart; }
    // Preview player: the phrases, their settings and commands (src/app/preview/Preview.h)
    Preview& preview() { return *previewPart; }
    const Preview& preview() const { return *previewPart; }
    // Drum machine: the voices, the kit, mute and solo, the drum patterns' steps and
    // copies, FM and chip settings, kits and beats, and every drum hit (src/app/drums/Drums.h)
    Drums& drums() { return *drumsPart; }
    const Drums& drums() const { return *drumsPart; }
    // Automation: the parameters, the shown lanes, recording and playback
    // (src/app/automation/Automation.h)
    Automation& automation() { return *automationPart; }
    const Automation& automation() const { return *automationPart; }
    // The editors: steps and notes of a pattern, the pattern fields and the KEY, the piano
    // roll and VEL strip, baking DIV into every slot and the clipboards (src/app/edit/Edit.h;
    // the bakes of one pattern are free functions in app/base/Bake.h)
    Edit& edit() { return *editPart; }
    const Edit& edit() const { return *editPart; }
    // Sets, copies between their rows, the EVOLVE settings that EVOLVE and the FORM share,
    // the song FORM, its render and the set clicks (src/app/sets/Sets.h)
    Sets& sets() { return *setsPart; }
    const Sets& sets() const { return *setsPart; }
    // TWIST IT on a pattern: the run, the pending result, the fresh marks and the panel's
    // commands, presets and stored variations (src/app/twist/Twist.h)
    Twist& twist() { return *twistPart; }
    const Twist& twist() const { return *twistPart; }
    // EVOLVE, CAPTURE, TRANSFORM and MEM (src/app/lens/Lens.h)
    Lens& lens() { return *lensPart; }
    const Lens& lens() const { return *lensPart; }
    // MAGIC CAULDRON: the pot, its panel and their commands (src/app/cauldron/Cauldron.h)
    Cauldron& cauldron() { return *cauldronPart; }
    const Cauldron& cauldron() const { return *cauldronPart; }
    // Idea generator: its state, the preview overlay, the idea as last read, the panel's
    // commands, CONVERT and the view model (src/app/gen/Gen.h)
    Gen& gen() { return *genPart; }
    const Gen& gen() const { return *genPart; }
    // Files: the session, clearing and resets, project capture and apply, MIDI import and
    // export, the state snapshot, and the project meta carried over from the last project
    // put in place (src/app/files/Files.h)
    Files& files() { return *filesPart; }
    const Files& files() const { return *filesPart; }
    // The conductor: start, stop and rewind, the step pass, the bank click, SYNC and what
    // follows a tempo change, played through every feature (src/app/core/Conductor.h)
    Conductor& conductor() { return *conductorPart; }

    // ------ The owner's own operations, which no feature calls: the views, the files, the
    // self-test and the tests do (app/core defines them)
    // True exactly when a press of UNDO takes something back (src/app/core/TavrinUndo.cpp).
    bool twistCanUndo();
    // The UNDO of the TRANSFORM controls: the one UNDO.
    void xfUndoClick();
    // Raises xfStamp to the largest finite stamp (at most 2^53) of any loaded lens step.
    void tv8StampCatchUp();
    // The selected slot: the preview, the input and the views follow it
    // (src/app/core/TavrinSlotPlay.cpp).
    void selectSlot(int slot);
    // The shown pattern, only for callers that have checked rollSeqPtr()
    // (src/app/core/TavrinShownPattern.cpp).
    tv8::model::Pattern& rollSeq();

    // ------ What crosses the features (Hub.h says what each does; app/core defines them)
    void twistUndoClick() override;
    void applyMutes() override;
    bool tv8SlotHasNotes(int slot) override;
    void sessionSave() override;
    tv8::model::PatternRow& tv8SetArr(TavrinSlot& slot, const std::string& name) override;
    tv8::model::PatternRow& tv8PlaySong(TavrinSlot& slot) override;
    tv8::model::PatternRow& tv8ViewSong(TavrinSlot& slot) override;
    tv8::model::PatternRow& tv8DrumArr() override;
    double rollViewNum() override;
    std::shared_ptr<tv8::model::Pattern> rollSeqPtr() override;
    bool readOnlyView() override;
    void doItHeard() override;
    tv8::chaos::Context chContextOf(int slot, int index, const tv8::model::Pattern& pattern) override;
    void updateBankState() override;
    void renderBank() override;
    void renderAll() override;

private:
    // The features, made in the order above (each after those it calls), so destroyed in
    // the reverse order.
    std::unique_ptr<Knobs> knobsPart;
    std::unique_ptr<Tempo> tempoPart;
    std::unique_ptr<Transport> transportPart;
    std::unique_ptr<Selection> selectionPart;
    std::unique_ptr<Panel> panelPart;
    std::unique_ptr<SlotSounds> slotSoundsPart;
    std::unique_ptr<Mix> mixPart;
    std::unique_ptr<Input> inputPart;
    std::unique_ptr<Preview> previewPart;
    std::unique_ptr<Drums> drumsPart;
    std::unique_ptr<Automation> automationPart;
    std::unique_ptr<Edit> editPart;
    std::unique_ptr<Sets> setsPart;
    std::unique_ptr<Twist> twistPart;
    std::unique_ptr<Lens> lensPart;
    std::unique_ptr<Cauldron> cauldronPart;
    std::unique_ptr<Gen> genPart;
    std::unique_ptr<Files> filesPart;
    std::unique_ptr<Conductor> conductorPart;
};

} // namespace tv8::app
