#pragma once
// The hub of the live model: one object that holds all musical and editing state, built on
// an engine port, an event loop and a store. Every operation runs with `mutex` held by the
// caller (runtime passes, interface actions, the MIDI callback, file commands, the
// self-test); operations call each other freely while it is held. The hub has no thread of
// its own and reaches the sound only through the port, and only after startAudio.
//
// Declarations come in feature blocks; each names the file that holds its operations.
// Features that are objects of their own (the cauldron, automation, drums, the editors,
// the files, the lens tools, the sets, TWIST IT, the preview player, the slots' sounds) own
// their state and operations; the hub owns them, hands them out through accessors and never
// includes their headers here, so that a change to one rebuilds only its own readers.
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

namespace tv8::app {

namespace gen {
struct GenVariation;
struct Proj;
} // namespace gen

class Automation;
class Cauldron;
class Drums;
class Edit;
class Files;
class Lens;
class Preview;
class Sets;
class SlotSounds;
class Twist;
struct IdeaState;
struct Knob;
struct KnobsState;
struct PanelState;
struct RecordingState;
struct SchedulerState;

class Tavrin {
public:
    // What the hub played, for the recorder of a private hub (the MIDI export).
    using PlayedEvent = tv8::midi::PlayedEvent;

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

    // ------ Files: the session, clearing and resets, project capture and apply, MIDI import
    // and export, the state snapshot, and the project meta carried over from the last project
    // put in place (src/app/files/Files.h)
    Files& files() { return *filesPart; }
    const Files& files() const { return *filesPart; }

    // ------ Transport settings: tempo, clock division, LOOP range, chain, bank click,
    // pattern selection (src/app/transport/TavrinTransportSettings.cpp)
    double loopLo = 1;
    double loopHi = 16;
    void setTempo(double bpm);
    // Only 24, 12, 6, 3, 8 and 4 are taken; any other value keeps the division.
    void setClockDiv(double d);
    // Rounded and clamped to 1..16; a value that is not a number keeps the range.
    void setLoopRange(double a, double b);
    void toggleChain();
    // n outside 1..16 does nothing.
    void bankClick(int n, bool queue);


    // ------ EVOLVE, CAPTURE, TRANSFORM, MEM and the one UNDO (src/app/lens/Lens.h)
    Lens& lens() { return *lensPart; }
    const Lens& lens() const { return *lensPart; }
    // The counter that stamps undo steps: the lens tools', the sets' and TWIST IT's, so that
    // the one UNDO takes back the newest of them; tv8StampCatchUp raises it after loading.
    tv8::seq::XfStamp xfStamp;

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

    // ------ Transport and scheduler (src/app/transport/TavrinTransport.cpp)
    // Mirror of "engine state present and running" for the timing monitor; the transport
    // writes it on every change. The lock guards everything else.
    std::atomic<bool> playing{false};
    double editingSeq = 1;
    double selectedStep = 1;
    double bpm = 120;
    double clockDiv = 6;
    std::optional<tv8::seq::EngineState> engineState;
    bool hasPlayhead() const { return engineState.has_value(); }
    bool seqRunning() const { return engineState && engineState->running; }
    bool drumSync = true; // the drum view follows the playing pattern
    // The drum pattern shown: the playing one while the view follows playback and the
    // transport has state, else the selected one. Read live, since chained playback moves on
    // without a redraw of the hub.
    double drumViewNum() const;
    double drumSyncView = 1; // the drum pattern shown when SYNC was last switched
    // Raised by a click on a set row so that the bank click it makes keeps that set.
    bool keepSetOnBankClick = false;
    // The timers, planned ticks and tick count (app/transport/SchedulerState.h).
    std::unique_ptr<SchedulerState> scheduler;
    void startSequencer();
    void stopSequencer();
    void resetSequencer();
    void seqPlayClick();
    // SYNC, in the sequencer and the drum section alike: flips the roll's follow flag, gives
    // the drum view the same flag and stores the drum pattern it now shows.
    void syncClick();
    void schedulerTick();
    void runEngineTick(double tickTime);
    void tickExtraSlots(double time, double previousPattern, bool stepStart);
    // The slot's note events; the caller drops them, since notes come from the note lists.
    std::vector<tv8::seq::SeqEvent> seqSlotTick(TavrinSlot& slot, double previousPattern,
                                                bool stepStart, const tv8::seq::Playback& pb);
    void seqSlotsSilence();

    // ------ Pattern lists, playheads and bank refreshes (src/app/transport/TavrinSongs.cpp)
    tv8::model::PatternRow& tv8SetArr(TavrinSlot& slot, const std::string& name);
    tv8::model::PatternRow& tv8PlaySong(TavrinSlot& slot);
    tv8::model::PatternRow& tv8ViewSong(TavrinSlot& slot);
    tv8::model::PatternRow& tv8DrumArr();
    double activeStepAtPlayhead(tv8::model::Pattern& pattern);
    double tv8SlotStepAt(int slot);
    // floor(random() x n): draws from the hub's random source.
    tv8::seq::Rng rngFn();
    void updateBankState();
    void renderBank();
    void renderAll();

    // ------ The editors: steps and notes of a pattern, the pattern fields and the KEY, the
    // piano roll and VEL strip, baking and the clipboards (src/app/edit/Edit.h)
    Edit& edit() { return *editPart; }
    const Edit& edit() const { return *editPart; }

    // ------ Note playing (src/app/input/TavrinNotes.cpp)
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

    // ------ Live and step recording (src/app/input/TavrinRecord.cpp); the chain flag and the
    // pattern selection (src/app/transport/TavrinTransportSettings.cpp)
    // REC, its modes and the held notes (app/input/RecordingState.h).
    std::unique_ptr<RecordingState> recording;
    bool nextChain = false;
    double selLo = 1;
    double selHi = 1;
    void setPatternSelection(double a, double b);
    std::vector<double> patternSelection();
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

    // ------ Panel knobs and live input (src/app/slots/TavrinPanel.cpp, src/app/input/TavrinInput.cpp)
    // The pedal, bend, wheel, master level and the pressed keys
    // (app/slots/PanelState.h).
    std::unique_ptr<PanelState> panel;
    // Registers the bend, wheel and drum-echo knobs and restores the wheel, the pedal and
    // the master level; no apply function runs.
    void initPanel();
    void applyEchoTimes();
    // A value that is not finite changes nothing.
    void setInstrumentMaster(double v);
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
    void sendBendNorm(double x);
    void releaseBend();
    void sendModWheel(double value, bool noPersist);
    void setSustain(bool down, bool noPersist);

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

    // ------ Preview player: the phrases, their settings and commands (src/app/slots/Preview.h)
    Preview& preview() { return *previewPart; }
    const Preview& preview() const { return *previewPart; }

    // ------ Chain sleep (src/app/slots/TavrinSlots.cpp)
    std::array<bool, 4> asleep{};
    std::array<double, 4> lastActive{};

    // ------ Sets, the shown pattern, the song FORM, its render and the set clicks
    // (src/app/sets/Sets.h)
    Sets& sets() { return *setsPart; }
    const Sets& sets() const { return *setsPart; }


    // ------ TWIST IT on a pattern: the run, the pending result, the fresh marks and the
    // panel's commands, presets and stored variations (src/app/twist/Twist.h)
    Twist& twist() { return *twistPart; }
    const Twist& twist() const { return *twistPart; }

    // ------ MAGIC CAULDRON: the pot, its panel and their commands (src/app/cauldron/Cauldron.h)
    Cauldron& cauldron() { return *cauldronPart; }
    const Cauldron& cauldron() const { return *cauldronPart; }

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

    // ------ Idea generator: snapshot (src/app/gen/TavrinGenSnapshot.cpp)
    // The kept variations with notes and drum steps; makes the state if missing.
    tv8::json::Value genSnapshot();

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
    std::unique_ptr<Preview> previewPart;
    std::unique_ptr<SlotSounds> slotSoundsPart;
    std::unique_ptr<Drums> drumsPart;
    std::unique_ptr<Files> filesPart;
    std::unique_ptr<Lens> lensPart;
    std::unique_ptr<Sets> setsPart;
    std::unique_ptr<Edit> editPart;
    std::unique_ptr<Twist> twistPart;
};

} // namespace tv8::app
