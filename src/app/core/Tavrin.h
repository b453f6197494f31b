#pragma once
// The hub of the live model: one object that holds all musical and editing state, built on
// an engine port, an event loop and a store. Every operation runs with `mutex` held by the
// caller (runtime passes, interface actions, the MIDI callback, file commands, the
// self-test); operations call each other freely while it is held. The hub has no thread of
// its own and reaches the sound only through the port, and only after startAudio.
//
// Declarations come in feature blocks; each names the file that holds its operations.
// Features that are objects of their own (the cauldron, automation) own their state and
// operations; the hub owns them, hands them out through accessors and never includes
// their headers here, so that a change to one rebuilds only its own readers.
// Members are declared in construction order: the slots before the transport state, the
// knob registry before the knobs the constructor makes, and the lock after the state
// (only the feature objects, private, come after it).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/EngineIo.h"
#include "app/core/EventLoop.h"
#include "app/core/UiHooks.h"
#include "app/slots/TavrinSlot.h"
#include "chaos/Context.h"
#include "midi/ExportRecords.h"
#include "model/Json.h"
#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"
#include "model/SeqCore.h"
#include "model/Sets.h"
#include "model/Store.h"

namespace tv8::project {
struct Meta;
struct Project;
struct Report;
namespace session {
struct Record;
}
} // namespace tv8::project

namespace tv8::app {

namespace gen {
struct GenVariation;
struct Proj;
} // namespace gen

class Automation;
class Cauldron;
struct DrumState;
struct EditState;
struct FilesState;
struct IdeaState;
class Input;
struct Knob;
struct KnobsState;
struct LensState;
struct PanelState;
struct PreviewState;
struct SetsState;
struct SoundState;
class Transport;
struct TwistState;

class Tavrin {
public:
    // What the hub played, for the recorder of a private hub (the MIDI export).
    using PlayedEvent = tv8::midi::PlayedEvent;

    // A copy of one pattern's music and settings (src/app/edit/EditState.h).
    struct PatternClip;

    // ------ Idea generator: its records, state and view model (src/app/gen/IdeaState.h)
    using GenVariation = gen::GenVariation;
    struct GenPreview;
    struct GenState;
    struct GenView;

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

    // ------ Project meta carried over from the last project put in place, and the session's
    // writer (app/files/FilesState.h)
    std::unique_ptr<FilesState> files;

    // ------ Preview player settings (src/app/slots/TavrinPreview.cpp)
    // previewMusical and previewOctave live in the player's state, declared with the player.

    // ------ Drum kits and beats (src/app/drums/TavrinKits.cpp; the tables in sounds/DrumTables.h)
    // The kit loaded last is drums->kitName.
    // Kit n of the KIT menu into all eleven voices and the echo knobs; a negative n or one
    // past the end gives every voice its factory sound.
    void drumLoadKit(int n);
    // Beat n of the BEATS menu into every selected drum pattern; an n outside the table
    // does nothing.
    void drumLoadBeat(int n);

    // ------ EVOLVE and CAPTURE (src/app/lens/TavrinEvolve.cpp; tv8FormRange with the FORM
    // commands). The range is the LOOP range; the drum pattern list is slot 1's ORIGINAL,
    // also while a generator preview plays. drumSig is declared with the sets. Their state,
    // with TRANSFORM's, MEM's and the lens undo stamps, is lens (src/app/lens/LensState.h).
    std::unique_ptr<LensState> lens;
    // Values go to the step of 5 and into range; a NaN value changes nothing.
    void setDevelopAmount(double x);
    void developReseed();
    // A new seed 1..9999 other than x; stores nothing.
    double chNewSeed(double x);
    // A point outside 1..16 does nothing.
    void setDevelopEnergy(int point, double x);
    void setDevelopGroove(int point, double x);
    // "rise", "fall", "arch"; any other name is flat. Only the range's points change.
    void developEnergyShape(const std::string& name);
    void developGrooveShape(const std::string& name);
    void setDevelopDrums(bool on);
    void setDevelopPattern(bool on);
    // The two-press confirmation: true when this press only asked.
    bool armSure(bool evolve);
    void developRangeClick();
    void captureClick();
    std::vector<tv8::seq::Segment> tv8FormRange(TavrinSlot& slot, int from, int to);
    // Empty when to < from or no lane of patterns from..to has a hit.
    std::string drumSigOf(int from, int to);
    // Develops patterns from + 1..to of the drum list from pattern from's kit.
    void tv8EvolveDrums(int from, int to);

    // ------ Session (src/app/files/TavrinSession.cpp)
    // The runtime's hand-over to its writer thread is files->sessionWriter.
    static std::string sessionStoreKey();
    // The whole working state as one document; changes nothing.
    tv8::json::Value sessionToJson();
    // Nothing while applyingSounds; else to the writer, or to the store without one.
    void sessionSave();
    // False, nothing changed, unless an object with "v" >= 1 and four "slots". Members that
    // are missing or of the wrong kind keep the current value or take a stated default.
    // The whole document is read before anything is put in place.
    bool sessionFromJson(const tv8::json::Value& doc);
    // The reading half of sessionFromJson: fills out and changes nothing; false when refused.
    bool sessionRead(const tv8::json::Value& doc, tv8::project::session::Record& out);
    // The sound, voice, CHIP MODE and reverb of one slot object; slot outside 0..3: nothing.
    void slotSoundFromJson(int slot, const tv8::json::Value& element);
    bool sessionRestore();

    // ------ Clearing and resets (src/app/files/TavrinClear.cpp)
    // The parts of the work a partial reset takes back to the factory set-up; the slot
    // parts apply to the active slot, or to all four with allSlots.
    struct ClearWhat {
        bool original = false;
        bool captured = false;
        bool build = false;
        bool automation = false;
        bool slotSound = false;
        bool drumPatterns = false;
        bool drumSound = false;
        bool allSlots = false;
    };
    void clearSome(const ClearWhat& what);
    // The whole work to the factory set-up, read from a throw-away hub; saves the session.
    void clearAll();
    // The kit's volume, voices, FM, chip and echo knobs from the source hub (read only).
    void clearDrumSoundFrom(Tavrin& source);
    // Drops the transient state of the work in hand: transport, recording, previews, sets,
    // the generator's state, clipboards, gestures and the stamp counter.
    void projectForget();

    // ------ MIDI import (src/app/files/TavrinMidiImport.cpp)
    struct MidiImportInfo {
        bool ok = false;
        std::string error;              // why nothing was imported
        std::vector<std::string> lines; // what was placed, left out or changed
        int patterns = 0;               // the highest pattern filled, at least 1
        double tempo = 0;               // BPM after the import
    };
    // Replaces the music of the four slots and the drum patterns with the file's; sounds,
    // automation lanes, drum sounds and the mix stay. A file that cannot be read or holds
    // no notes changes nothing.
    MidiImportInfo midiImport(const std::string& bytes);

    // ------ Project capture and apply (src/app/files/TavrinProject.cpp)
    // The live state as a project record; changes nothing.
    tv8::project::Project projectCapture();
    // Puts a record in place; the report says what was changed or left out.
    tv8::project::Report projectApply(const tv8::project::Project& project);
    // The default project: a capture of a fresh private hub, with the untitled meta.
    tv8::project::Project projectFactory();
    // Reads the text over the factory record and applies it; the reader's failures apply
    // nothing, and its warnings come before the apply's.
    tv8::project::Report projectOpen(const std::string& text);
    std::string projectText();
    // Saving as the project `name` at time `now` (ISO text) by program `app`: the project text
    // with the meta stamped (created only once, the engine model versions current, no
    // migration source), and that meta in `stamped`. The hub's own meta stays as it is until
    // projectSaved hands it the stamped one after the write: a save that fails changes nothing.
    std::string projectTextForSave(const std::string& name, const std::string& now, const std::string& app,
                                   tv8::project::Meta& stamped);
    void projectSaved(const tv8::project::Meta& stamped);

    // ------ MIDI export (src/app/files/TavrinMidiExport.cpp)
    using MidiExportInfo = tv8::midi::MidiExportInfo;
    // One pass of the song, played on a private hub in virtual time, as the bytes of a
    // Standard MIDI File; empty bytes with info->error set when nothing could be played.
    // `info` may be null. Capture and render in one call.
    std::string midiExport(MidiExportInfo* info);
    // The render alone: a function of the captured record that touches no live hub and
    // takes no lock but its private hub's, so the caller holds the live lock only for the
    // capture. An empty `random` gives the private hub its default source.
    static std::string midiRender(const tv8::project::Project& project, MidiExportInfo* info,
                                  std::function<double()> random = {});

    // ------ Slots, mix and chain sleep (src/app/slots/TavrinSlots.cpp)
    // Slot indexes are 0..3; every operation ignores any other.
    std::array<TavrinSlot, 4> slots;
    int activeSlot = 0;
    tv8::model::PatternRow* viewSong = nullptr; // the active slot's shown list
    // Role names, default sounds and settings, then the persisted slot mix.
    void initSlots();
    // Slot outputs at full gain and each slot's sound into its host.
    void tv8OnSynthReady();
    // Sends each slot's bus gain once per engine.
    void tv8Route();
    // Bus gain glides (15 ms time constant) to the slot's volume, or to 0 when OFF.
    void setSlotGain(int slot);
    // A volume that is not finite changes nothing.
    void setSlotVol(int slot, double volume);
    void setSlotOff(int slot, bool off);
    void applyMutes();
    void setSlotMute(int slot, bool muted);
    void setSlotSolo(int slot, bool soloed);
    void toggleMute();
    void toggleSolo();
    void saveSlotMix();
    void selectSlot(int slot);
    // Routes unrouted slots, then puts idle chains to sleep and wakes active ones.
    void tv8SleepTick();
    // The argument is not used: every slot is checked.
    void tv8SyncChains(std::array<bool, 4> marked);
    void tv8ChainAwake(int slot, bool awake);
    bool tv8SlotHasNotes(int slot);
    // HUSH: drops what is queued and ends what sounds on one slot.
    void tv8Hush(int slot);
    // PANIC: every slot, the drum echo, the sustain and the pressed keys.
    void tv8Panic();

    // ------ Transport: tempo, clock division, LOOP range, chain, pattern selection, the step
    // engine and its scheduler, the pattern lists a slot plays and shows, the bank refreshes
    // (src/app/transport/Transport.h)
    Transport& transport() { return *transportPart; }
    const Transport& transport() const { return *transportPart; }
    // The selected pattern of the shown list and the selected step: every feature edits,
    // records into and plays from them.
    double editingSeq = 1;
    double selectedStep = 1;

    // ------ Steps and notes of a pattern (src/app/edit/TavrinSteps.cpp)
    std::vector<std::shared_ptr<tv8::model::Note>>& patNotes(tv8::model::Pattern& pattern);
    void tv8NotesFromSteps(tv8::model::Pattern& pattern);
    void tv8ConvertAllSteps();
    void tv8ReplaceStep(tv8::model::Pattern& pattern, double step,
                        const std::vector<std::shared_ptr<tv8::model::Note>>& keep);
    std::shared_ptr<tv8::model::Note> tv8PutNote(tv8::model::Pattern& pattern,
                                                 std::shared_ptr<tv8::model::Note> note);
    void putNote(int slot, int patternNumber, const tv8::model::Note& note);

    // ------ Pattern field editing and the KEY (src/app/edit/TavrinFields.cpp)
    // The edited pattern is the selected pattern of the selected slot's shown list; when
    // the selected pattern or step names none, the edits do nothing.
    // Their state, with the clipboards', the piano roll's and the bake report, is edit
    // (src/app/edit/EditState.h).
    std::unique_ptr<EditState> edit;
    // Field name -> {low, high} of stepping.
    static const std::map<std::string, std::pair<double, double>>& BOUNDS();
    static double getFieldValue(const tv8::model::Pattern& pattern, const std::string& name);
    static void setFieldValue(tv8::model::Pattern& pattern, const std::string& name, double value);
    void bumpField(const std::string& name, double delta);
    bool keyOn() const;
    std::vector<double> keyPcsOf(const tv8::model::Pattern& pattern) const;
    double inKey(const tv8::model::Pattern& pattern, double pitch) const;
    void setKey(double root, double scale);
    void setScale(double scale);
    void setSelectedStepValue(double value);

    // ------ Live input, note playing, live and step recording (src/app/input/Input.h)
    Input& input() { return *inputPart; }
    const Input& input() const { return *inputPart; }

    // ------ Knob registry and persisted values (src/app/slots/TavrinKnobs.cpp)
    // The knobs by id and in registration order, and the flag that keeps automation
    // playback out of the store (app/slots/KnobsState.h).
    std::unique_ptr<KnobsState> knobsState;
    // Registers a knob with value = clamp(def), without calling apply; a knob already
    // registered under the id is replaced in place.
    Knob& makeKnob(const std::string& id, double min, double max, double def, double step,
                   std::function<std::string(double)> format,
                   std::function<void(double)> apply);
    Knob* knob(const std::string& id);
    // Sets, applies and notifies knobChanged; an unknown id or a NaN does nothing.
    void setKnobById(const std::string& id, double v);
    // The stored number under "v3-bench:" + key; the fallback when it is missing or its
    // text does not read as a finite number.
    double saved(const std::string& key, double fallback);
    void persist(const std::string& key, double v);
    void persist(const std::string& key, const std::string& text);
    void persistRaw(const std::string& key, const std::string& text);

    // ------ Panel knobs (src/app/slots/TavrinPanel.cpp)
    // The pedal, bend, wheel, master and drum levels and the pressed keys
    // (app/slots/PanelState.h).
    std::unique_ptr<PanelState> panel;
    // Registers the bend, wheel and drum-echo knobs and restores the wheel, the pedal and
    // the master level; no apply function runs.
    void initPanel();
    void applyEchoTimes();
    // A value that is not finite changes nothing.
    void setInstrumentMaster(double v);

    // ------ Drum machine (src/app/drums/TavrinDrums.cpp, src/app/drums/TavrinDrumSteps.cpp)
    // Voices are 0..10 in kDrumKeys order, drum patterns 1..16 (slot 1's ORIGINAL list)
    // and steps 0..15; every operation does nothing for a number outside these.
    // The voices, the kit, the drum bus mute and solo, and the FM save and dispatch
    // bookkeeping (app/drums/DrumState.h).
    std::unique_ptr<DrumState> drums;
    // Reads the drum state from the store; sends nothing.
    void initDrums();
    // A name other than level, tune, tone, decay and send changes nothing.
    void drumSetParam(int voice, const std::string& name, double value);
    // Shows the voice's knobs in the drum section and auditions it.
    void drumSelectVoice(int voice);
    void drumPushVoice(int voice);
    void drumToggleStep(int pattern, int voice, int step);      // present lanes only
    void drumSetVelocity(int pattern, int voice, int step, double velocity); // likewise
    void drumSetStep(int pattern, int voice, int step, bool on); // makes the lane present
    void drumClearStep(int pattern, int voice, int step);       // likewise
    // (hit, velocity); (false, 1.0) for an absent lane or a number out of range.
    std::pair<bool, double> drumStepState(int pattern, int voice, int step);
    void drumToggleMute(int voice);
    void drumToggleSolo(int voice);
    bool drumsSilenced() const;
    void efmApplyDrumMute();
    void efmToggleDrumMute();
    void efmToggleDrumSolo();
    // A volume that is not finite changes nothing.
    void setDrumVolume(double volume);
    double drumCopy();
    void drumPaste();
    void drumCopyToAll();
    void drumCopyPattern(int from, int to);
    int drumCopyToRange();

    // ------ FM and chip drum settings (src/app/drums/TavrinDrumFm.cpp)
    // The pending debounced save is drums->drumFmSaveTimer.
    // Only engine fm is taken.
    void drumFmSetEngine(int voice, tv8::mix::DrumEngine engine);
    // Truncated toward zero; NaN, an infinity or a value outside the int range changes
    // nothing.
    void drumFmSetAlgo(int voice, double algo);
    // A name outside DRUM_FM_KNOBS changes nothing.
    void drumFmSetKnob(int voice, const std::string& name, double value);
    void drumFmReset(int voice);
    // Writes "drumFm.v2" 300 ms of loop time after the last call.
    void drumFmSave();
    void setDrumChip(const tv8::mix::DrumChipState& state);

    // ------ Automation: the parameters, the shown lanes, recording and playback
    // (src/app/automation/Automation.h)
    Automation& automation() { return *automationPart; }
    const Automation& automation() const { return *automationPart; }

    // ------ Clipboards (src/app/edit/TavrinClipboard.cpp)
    // The edited pattern is pattern editingSeq of the shown list; when that names none, the
    // operations on it do nothing.
    PatternClip clipOf(tv8::model::Pattern& pattern);
    // One lens undo step, then the clip's automation; direction forward and PROB 100.
    void pasteClipInto(const PatternClip& clip, tv8::model::Pattern& pattern);
    // Pattern numbers outside 1..16 of the shown list do nothing.
    void pasteClipInto(const PatternClip& clip, double patternNumber);
    void seqCopy();
    // Into every pattern 1..16 of the selection; nothing while CAPTURED is shown.
    void seqPaste();
    // False when there is no edited pattern.
    bool copyPatternToAll();
    // Within the selected slot; rows "orig", "cap", "build" (any other name is ORIGINAL).
    void copyPatternBetween(const std::string& fromSet, int from, const std::string& toSet, int to);
    void copyPatternInSet(const std::string& set, int from, int to);
    void tfInvert();
    void tfRetro();
    void tfRandomize();
    // Empties the present drum lanes of the edited pattern number in slot 1's ORIGINAL.
    void tfClearDrums();

    // ------ The hub's references
    UiHooks ownHooks; // the do-nothing hooks behind a null pointer
    EngineIo& port;
    EventLoop& loop;
    tv8::model::Store& store;
    UiHooks& hooks; // the given hooks, or ownHooks

    // ------ Random source: values in [0, 1)
    std::function<double()> random;

    // ------ Slot sound settings (src/app/slots/TavrinSound.cpp, src/app/slots/TavrinPads.cpp)
    // A slot index outside 0..3 makes every operation here do nothing.
    // The flag that suppresses session saves while sounds are re-applied, and the user's
    // sound folder (app/slots/SoundState.h).
    std::unique_ptr<SoundState> soundState;
    // Puts a copy of the sound into the slot, without its non-finite parameters and with
    // its pads made finite and clamped. resetVoice reads the voice from the sound but keeps
    // the slot's delay sync and division.
    void setSlotSound(int slot, const tv8::synths::SoundPreset& sound, bool resetVoice);
    // Each stores only a change (and re-applies the sound only then); a number that is not
    // finite keeps the stored one. A synced voice takes its time from the tempo.
    void setSlotVoice(int slot, const tv8::synths::SlotVoice& voice);
    void setSlotChip(int slot, const tv8::synths::SlotChip& chip);
    // Reaches the host's reverb only: the sound is not applied again.
    void setSlotReverb(int slot, const tv8::synths::SlotReverb& reverb);
    // Sound, voice, CHIP, reverb, pads, tempo and engine choice into the slot's host, in that
    // order; a port without hosts keeps only the stored values.
    void slotSoundApply(int slot);
    // Re-times the synced delays after a tempo change: only "dly_time" is sent.
    void delaySyncFollow();
    // The sound's engine as an index of engineIds(); 0 for an unknown id.
    int engineIndexOf(const tv8::synths::SoundPreset& sound) const;
    void initSoundKnobs();
    void syncPadKnobs();
    // Moves one pad coordinate (clamped; not finite: nothing) and sets again only the
    // parameters the pads reach, without resetting the engine.
    void padMovedIn(int slot, int pad, bool yAxis, double value);
    void padMoved(int pad, bool yAxis, double value);
    bool padActive(int pad);
    bool isPadKnob(const std::string& id) const;
    // On a match sets pad and axis and gives true; otherwise leaves them untouched.
    bool padOfKnob(const std::string& id, int& pad, bool& yAxis) const;

    // ------ Sound library (src/app/slots/TavrinLibrary.cpp)
    // The result of keeping or importing a sound: the name it was kept under, or why not.
    struct SoundImport {
        bool ok = false;
        std::string name;
        std::string message;
    };
    // The folder of kept sounds is soundState->userSoundDir.
    // Stores the folder and rebuilds the user's sounds from its ".json" files.
    void setUserSoundDir(const std::string& folder);
    int userSoundCount();
    // Puts the library sound into the selected slot; an index outside the library: nothing.
    void loadLibrarySound(int index);
    // The first library index of the slot sound's engine and name; -1 when none.
    int librarySoundOf(int slot);
    // Whether the slot's sound with its voice differs from its library entry; CHIP MODE and
    // reverb take no part.
    bool soundEdited(int slot);
    // The slot's sound with its voice settings written into the parameters.
    tv8::synths::SoundPreset soundPlayed(int slot) const;
    std::string soundExportText();
    SoundImport soundImportText(const std::string& text);
    // Writes the sound into the folder (never over another sound's file), enters it into
    // the library and puts it into the selected slot.
    SoundImport keepUserSound(tv8::synths::SoundPreset sound);
    // KEEP: the selected slot's sound as played, under a name no library sound has.
    SoundImport soundKeep();
    // Removes a user sound and deletes every file of it in the folder; false for a factory
    // index, an index past the end, or a file that could not be deleted.
    bool forgetUserSound(int index);

    // ------ Preview player (src/app/slots/TavrinPreview.cpp)
    // The settings and the running phrase (app/slots/PreviewState.h).
    std::unique_ptr<PreviewState> preview;
    void previewClick(const std::string& name);
    void playPreview(const std::string& name, bool musical);
    void setPreviewOctave(int octave);
    // SIMPLE (false) or MUSICAL (true): the next start or octave change plays it.
    void setPreviewMusical(bool musical);
    void stopPreview();

    // ------ Chain sleep (src/app/slots/TavrinSlots.cpp)
    std::array<bool, 4> asleep{};
    std::array<double, 4> lastActive{};

    // ------ Sets and the shown pattern (src/app/sets/TavrinSets.cpp)
    // The roll gesture in progress is edit state; while present, the shown pattern stays
    // the one the gesture started on.
    struct RollGesture;
    // The sets' state: the follow flag, EVOLVE's drum signature and the recipe signature
    // cache (src/app/sets/SetsState.h).
    std::unique_ptr<SetsState> setsState;
    // Makes the sets on first use.
    tv8::seq::Sets& tv8Sets(TavrinSlot& slot);
    bool tv8Filled(const tv8::model::Pattern* p);
    // "src" gives the playing set, anything else the shown one; "orig" without sets.
    std::string tv8SetName(TavrinSlot& slot, const std::string& which);
    std::shared_ptr<tv8::model::Pattern> tv8CopyForBuild(const tv8::model::Pattern& source, int index);
    tv8::seq::SetsSnap tv8SetsSnap(TavrinSlot& slot, bool withOrig);
    // The caller points viewSong again afterwards.
    void tv8SetsRestore(TavrinSlot& slot, tv8::seq::SetsSnap snap);
    bool tv8SetsUndo(TavrinSlot& slot);
    double tv8SetsUndoTop(TavrinSlot& slot);
    // -1 without a lens step (or without a pattern), 0 for an unstamped one.
    double tv8PatUndoTop(const tv8::model::Pattern* p);
    bool setView(const std::string& set);
    void bankAltPress();
    void doItHeard();
    // Pattern numbers that are not whole in 1..16 do nothing.
    void swapPatterns(double a, double b);
    void dropToBuild(const std::string& name, double from, double to);
    bool readOnlyView();
    bool recLocked();
    void paintRecGate();
    void seqRecClick();
    double rollViewNum();
    // No pattern when rollViewNum() is not a pattern number of the shown list.
    std::shared_ptr<tv8::model::Pattern> rollSeqPtr();
    // Only for callers that have checked rollSeqPtr().
    tv8::model::Pattern& rollSeq();

    // ------ Piano roll and VEL strip (src/app/edit/TavrinRoll.cpp); roll view and SCALE TO GRID
    // (src/app/edit/TavrinRollFit.cpp). All act on the shown pattern (rollSeqPtr).
    // One note as the roll draws it: a copy of what the lens plays and the written note
    // it comes from.
    struct RollNote {
        tv8::model::Note note;
        std::shared_ptr<tv8::model::Note> source;
        bool muted = false; // DENSITY leaves it out
    };
    // UNDO SCALE's record and the VEL strip's gesture, with the selected note (edit).
    struct FitUndo;
    struct VelGesture;
    void setNewNoteLen(double steps);
    // 2: draw, move and stretch; 1: only move existing notes (ORIGINAL shown, REC off).
    int rollMouseMay();
    bool rollDivOn();
    double rollGrid(const tv8::model::Note* note);
    double rollSnapIn(const tv8::model::Pattern& pattern, double pitch, int direction);
    // A press while a gesture runs ends that gesture first. A NaN time or pitch on empty
    // space draws nothing.
    void rollPress(double time, double pitch, std::shared_ptr<tv8::model::Note> note, bool stretch);
    void rollMoveBy(double dt, double dp);
    void rollSizeTo(double time);
    void rollRelease();
    void rollDeleteNote(const std::shared_ptr<tv8::model::Note>& note);
    void rollClear();
    // A pitch that is not finite or lies outside 0..127 after the offset plays nothing.
    void rollAudition(double pitch);
    void setEntryStep(double step);
    void velBegin();
    void velPaint(double step, double value);
    void velEnd();
    // Also shifts the pitches the pattern's lens and TWIST IT records hold, so that an undo
    // or recall after it does not sound transposed.
    void applyNoteOffset();
    void rollEdited();
    void setVoicing(bool single);
    std::shared_ptr<tv8::model::Note> rollAddNote(double time, double pitch, double grid);
    void rollRemoveNote(const std::shared_ptr<tv8::model::Note>& note);
    std::vector<RollNote> rollShown();
    int rollOffKey();
    void rollFitKey();
    bool rollFitUndoable();
    void rollFitUndo();

    // ------ FORM commands (src/app/sets/TavrinFormCommands.cpp)
    // Per CAPTURED position of the active slot: -1 no sets or never rendered, 0 as its
    // recipe, 1 differs without hand work, 2 differs and holds hand work.
    std::array<int, 16> formStatus();
    // An empty list when the slot has no sets.
    const std::vector<tv8::seq::Segment>& formSegments();
    // Stores the list in its normal form as one sets step and renders; false when it is
    // the list already stored.
    bool tv8FormCommit(TavrinSlot& slot, std::vector<tv8::seq::Segment> list);
    // A kind other than "plain" or "playback" is refused; positions, sources, AMOUNT and
    // seed are brought into range and unknown recipe ids become "auto".
    bool formSetSegment(tv8::seq::Segment seg);
    bool formRemoveSegment(int at);
    bool formUndoAvailable();
    bool formUndo();

    // ------ Baking what a pattern plays (src/app/edit/TavrinBake.cpp)
    // Overrides of one bake (a FORM segment's own settings).
    struct BakeOpts {
        std::optional<double> seed;
        std::optional<double> prob;
        std::optional<double> dir;
    };
    // What successive bakes of one source carry from pass to pass.
    struct BakeRun {
        double step = 0;
        std::optional<double> prev;
        double draws = 0;
        tv8::seq::ProbCount probCount;
    };
    // One pass as plain notes, for position n (0..15); without a run, a fresh one.
    std::shared_ptr<tv8::model::Pattern> tv8Bake(const tv8::model::Pattern& source, int n,
                                                 BakeRun* run = nullptr, const BakeOpts& opts = {});
    void tv8NoOverlap(std::vector<tv8::model::Note>& notes);
    bool tv8BakeDiv(tv8::model::Pattern& pattern);
    void tv8BakeDivAll();
    bool tv8BakeXf(tv8::model::Pattern& pattern);

    // ------ TWIST IT on a pattern: its state, the run, the pending result and the fresh
    // marks (src/app/twist/TavrinTwist.cpp)
    // Its state, with the commands' and presets', is twist (src/app/twist/TwistState.h).
    std::unique_ptr<TwistState> twist;
    // Made with the controls at rest on first use.
    tv8::model::ChaosState& chState(tv8::model::Pattern& pattern);
    // Every TWIST IT control: on the shown, filled CAPTURED pattern only.
    void chChange(const std::function<void(tv8::model::ChaosState&)>& change);
    void chAdopt(tv8::model::Pattern& pattern, tv8::model::ChaosState& state);
    void chApply(tv8::model::Pattern& pattern);
    void chSettle(tv8::model::Pattern& pattern, tv8::model::ChaosState& state,
                  const std::vector<tv8::model::Note>& notes);
    void chResync(tv8::model::Pattern& pattern);
    void chRest(tv8::model::ChaosSet& set);
    void chPushUndo(tv8::model::Pattern& pattern, tv8::model::ChaosState& state);
    void chMarkFresh(const std::vector<std::shared_ptr<tv8::model::Note>>& before,
                     const std::vector<std::shared_ptr<tv8::model::Note>>& after);
    // Empty for a slot outside 0..3 or a pattern index outside 0..15.
    tv8::chaos::Context chContextOf(int slot, int index, const tv8::model::Pattern& pattern);
    std::vector<std::vector<double>> chCorpus();
    void chaosToggleListen();

    // ------ TWIST IT commands, presets and stored variations (src/app/twist/TavrinTwistCommands.cpp,
    // src/app/twist/TavrinPresets.cpp); twistOpen and lastPreset are declared with TWIST IT above
    struct ChPreset {
        std::string name;
        std::string desc;
        std::array<std::optional<std::string>, 3> algo; // none: the group stays off
        double amount = 0;
        std::array<bool, 4> keep{};                     // added to the user's flags
        double div = 0;                                 // above 1: every note cut
        double ratchet = 0;
    };
    static const std::vector<ChPreset>& chPresets();
    void doItToggle();
    void chaosOpen();
    void chaosSurprise();
    void chSurprisePick(tv8::model::ChaosSet& set, const std::vector<tv8::model::Note>& notes,
                        const tv8::model::Pattern& pattern, double seed);
    void chaosAgain();
    void chaosReseed();
    void chaosSetSeed(double x);
    // Groups outside 0..2, KEEP flags outside 0..3 and places outside 0..3 do nothing.
    void chaosToggleGroup(int g);
    void chaosSetAlgo(int g, const std::string& id);
    void chaosSetAmount(double x);
    void chaosToggleKeep(int k);
    bool chaosCanKeep();
    void chaosKeepClick();
    void chaosResetClick();
    void chaosUndoClick();
    void chaosVarClick(int i, bool overwrite);
    // An index outside 0..20 does nothing.
    void chaosPreset(int n);

    // ------ MAGIC CAULDRON: the pot, its panel and their commands (src/app/cauldron/Cauldron.h)
    Cauldron& cauldron() { return *cauldronPart; }
    const Cauldron& cauldron() const { return *cauldronPart; }

    // ------ Song FORM render and signatures (src/app/sets/TavrinRender.cpp); the signature
    // cache is sets state
    struct RecipeSigs;
    std::string tv8RenderSig(const tv8::model::Pattern& pattern);
    // Work a render would lose: a pending result, or notes moved away from the lens original.
    bool tv8Worked(const tv8::model::Pattern* pattern);
    bool tv8Touched(const tv8::model::Pattern* pattern);
    void tv8CarryLens(const tv8::model::Pattern& old, tv8::model::Pattern& neu);
    // 16 new patterns; changes nothing.
    tv8::model::PatternRow tv8RenderRecipe(TavrinSlot& slot);
    std::array<std::string, 16> tv8RecipeSigs(TavrinSlot& slot);
    // lo..hi are 0-based positions replaced whatever they hold; (0, -1) forces none.
    bool tv8Render(TavrinSlot& slot, bool force, bool push, int lo, int hi);

    // ------ Set clicks and ACCEPT BUILD (src/app/sets/TavrinSetClicks.cpp)
    // A click on pattern n of a set row ("orig", "cap", "build"): the set becomes the
    // selected slot's playing and shown set, then bankClick(n, queue) keeps it.
    void tv8CapUpToDate(TavrinSlot& slot);
    void setLabelClick(const std::string& name);
    // A pattern number that is not whole in 1..16 does nothing.
    void setRowClick(const std::string& name, double n, bool queue);
    bool tv8AcceptBuild(TavrinSlot& slot);
    void acceptClick();

    // ------ TRANSFORM commands and MEM memories (src/app/lens/TavrinTransform.cpp)
    // The slider gesture and the MEM hold are lens state (src/app/lens/LensState.h).
    struct XfGesture;
    struct XfHold;
    // The TRANSFORM guard: CAPTURED shown and its shown pattern filled.
    bool chaosActive();
    // No pattern for a viewed number that is not whole in 1..16.
    std::shared_ptr<tv8::model::Pattern> origEditSeq();
    void xfDo(const std::function<void(tv8::model::Pattern&)>& change);
    void xfDivClick(double n);
    void xfRatchetClick(double n);
    void xfReseedClick();
    void xfSliderInput(const std::string& name, double value);
    void xfSliderChange(const std::string& name);
    void xfOrigClick();
    // An index outside 0..5 does nothing.
    void xfDumpPress(int index, bool shift);
    void xfDumpRelease(bool cancelled);

    // ------ The one UNDO and the stamp catch-up (src/app/lens/TavrinUndo.cpp)
    // True exactly when a press of UNDO takes something back.
    bool twistCanUndo();
    void twistUndoClick();
    void xfUndoClick();
    // Raises xfStamp to the largest finite stamp (at most 2^53) of any loaded lens step.
    void tv8StampCatchUp();

    // ------ Idea generator: state and mood settings (src/app/gen/TavrinGenState.cpp)
    // The preview overlay, the generator's state and the idea as last read.
    std::unique_ptr<IdeaState> idea;
    void genEnsure();
    // Slider values -100..100, taken only while the generator is open.
    void genSetVal(double value);
    void genSetEn(double value);
    // {"val","en"}; 0 and 0 without a state, and never makes one.
    tv8::json::Value genSettingsJson() const;
    // Numbers are clamped to -1..1; other members are ignored. Makes the state if missing.
    void genSettingsFromJson(const tv8::json::Value& settings);

    // ------ Idea generator: reading the idea (src/app/gen/TavrinGenRead.cpp)
    // The slots as they play and the drums, as a new Proj; changes nothing.
    std::unique_ptr<gen::Proj> genReadImpl();

    // ------ Idea generator: candidate search (src/app/gen/TavrinGenSearch.cpp)
    // One run over genProj: eight picks into genState, the key with them. Needs both.
    void genAllImpl();

    // ------ Idea generator: preview overlay and CONVERT (src/app/gen/TavrinGenPreview.cpp)
    // Plays the variation in place of the slots from pattern 1; `index` becomes `playing`.
    void genPlayPreview(std::shared_ptr<GenVariation> variation, int index);
    void genStopPreview();
    // The overlay takes another variation's lists without touching the transport.
    void genSwapPreview(const GenVariation& variation);
    bool genPaint(bool stopped);
    // The idea itself as a variation: clones of what each slot plays, the drums as read.
    std::shared_ptr<GenVariation> genSeedPreview();
    void genConvert(const GenVariation& variation);
    void genUndoConvert();

    // ------ Idea generator: commands (src/app/gen/TavrinGenCommands.cpp)
    // Each makes the state first; the panel commands act only while the generator is open.
    // Reads the idea into genProj.
    void genSetProj();
    // OPEN: stops any preview, disarms REC, reads the idea and ticks the parts it lacks.
    void genOpen();
    // CLOSE: when open, stops any preview, marks the generator closed and redraws.
    void genClose();
    // Ticks one category; refused for a part with neither content nor slot, for an idea
    // without bars, and for a key that names no category.
    void genSetDev(const std::string& key, bool on);
    // GENERATE may run; never makes the state.
    bool genCanGo() const;
    // GENERATE: reads the idea again and keeps eight variations; a variation that was
    // previewing restarts on the selected one of the new list.
    void genGo();
    // PLAY SEED: the idea as last read plays through the overlay.
    void genSeed();
    // STOP: only while previewPlaying is set.
    void genStop();
    // A click on a variation: selects it, and takes over a running variation preview in place.
    void genSelect(int index);
    // A double-click: selects and plays the variation from the top.
    void genPlayVar(int index);
    void genPlay();
    // CONVERT of the selected variation, and its one level of undo.
    void genConvertClick();
    void genUndoClick();

    // ------ Idea generator: view model (src/app/gen/TavrinGenView.cpp)
    // Makes the state when missing; otherwise changes nothing.
    GenView genView();

    // ------ State snapshot (src/app/files/TavrinSnapshot.cpp)
    // One area of the state as JSON for inspection: "transport", "song", "song0".."song3",
    // "sets0".."sets3", "gen", "roll", "editor", "drums" or "storage"; null for any other.
    // Reading "roll" may switch the roll's pattern to its note list; nothing else changes.
    tv8::json::Value snapshot(const std::string& area);

    // ------ Idea generator: snapshot (src/app/gen/TavrinGenSnapshot.cpp)
    // The kept variations with notes and drum steps; makes the state if missing.
    tv8::json::Value genSnapshot();

    // ------ Drum dispatch (src/app/drums/TavrinDrumDispatch.cpp)
    // The rate at which an analog voice last drew is drums->primedSampleRate.
    // An audition at the port's current time, only once audio has started.
    void drumTrigger(int voice);
    // Every drum hit: recorder, random priming, then the port.
    void drumDispatch(int voice, double time, double velocity);

    // ------ Audio start (src/app/core/TavrinLife.cpp)
    bool audioStarted = false;

    // ------ Live input (src/app/input/TavrinInput.cpp)
    // The note display's timer is panel->noteDisplayTimer.

    // ------ The lock every caller holds
    std::recursive_mutex mutex;

private:
    // The features that are objects of their own, reached through the accessors above;
    // made last, since they are built with the hub, and destroyed first.
    std::unique_ptr<Automation> automationPart;
    std::unique_ptr<Cauldron> cauldronPart;
    std::unique_ptr<Transport> transportPart;
    std::unique_ptr<Input> inputPart;
};

} // namespace tv8::app
