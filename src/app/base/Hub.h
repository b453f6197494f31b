#pragma once
// What crosses the hub's features, and nothing else: the lock, the engine port, the event
// loop, the store and the settings kept in it, the redraw hooks, the random source, the
// slots and the shown selection, the undo stamps, and the operations that read or play
// several features at once. Every feature is built on this and on the features it calls by
// name, never on the hub that owns them all (`Tavrin`, in Tavrin.h), so that adding,
// wiring or changing a feature rebuilds only its own readers.
//
// Every operation runs with `mutex` held by the caller (runtime passes, interface actions,
// the MIDI callback, file commands, the self-test); operations call each other freely while
// it is held. The hub has no thread of its own and reaches the sound only through the port,
// and only after startAudio.
//
// The operations that cross features are pure virtual: the one hub, which owns every
// feature, defines them in app/core. Members are declared in construction order: the slots
// before the shown selection and the lock after the state.
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/TavrinSlot.h"
#include "app/base/UiHooks.h"
#include "chaos/Context.h"
#include "midi/ExportRecords.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"
#include "model/StepRules.h"
#include "model/Store.h"

namespace tv8::app {

class Hub {
public:
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // What the hub played, for the recorder of a private hub (the MIDI export).
    using PlayedEvent = tv8::midi::PlayedEvent;
    std::function<void(const PlayedEvent&)> playedHook; // empty in the live hub

    // ------ The one UNDO: the lens tools', the sets' and TWIST IT's steps weighed against
    // each other (src/app/core/TavrinUndo.cpp)
    // The counter that stamps undo steps: the lens tools', the sets' and TWIST IT's, so that
    // the one UNDO takes back the newest of them; the owner's tv8StampCatchUp raises it after
    // loading.
    tv8::seq::XfStamp xfStamp;
    virtual void twistUndoClick() = 0;

    // ------ The slots, which every feature reads and the mix sets up (src/app/slots/Mix.h)
    // Slot indexes are 0..3; every operation ignores any other.
    std::array<TavrinSlot, 4> slots;
    int activeSlot = 0;
    tv8::model::PatternRow* viewSong = nullptr; // the active slot's shown list
    // The mutes as applied to the slots and the drums (src/app/core/TavrinSlotPlay.cpp); the
    // owner selects the slot.
    virtual void applyMutes() = 0;
    // Whether a slot has notes in its own list, its sets or the generator's preview: chain
    // sleep asks (src/app/core/TavrinPatternLists.cpp).
    virtual bool tv8SlotHasNotes(int slot) = 0;

    // ------ The selected pattern of the shown list and the selected step: every feature
    // edits, records into and plays from them.
    double editingSeq = 1;
    double selectedStep = 1;

    // ------ Persisted settings: the store under "v3-bench:" (src/app/core/HubSettings.cpp)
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
    // The session saved now, as the files' sessionSave does: for the features below the files
    // that change what it holds (the KEY).
    virtual void sessionSave() = 0;

    // ------ The hub's references
    UiHooks ownHooks; // the do-nothing hooks behind a null pointer
    EngineIo& port;
    EventLoop& loop;
    tv8::model::Store& store;
    UiHooks& hooks; // the given hooks, or ownHooks

    // ------ Random source: values in [0, 1)
    std::function<double()> random;
    // floor(random() x n), for the step rules: draws from the same source.
    tv8::seq::Rng rngFn()
    {
        return [this](double n) { return std::floor(random() * n); };
    }

    // ------ Which pattern list a slot plays or shows: the one its sets name, or the
    // generator's preview while one plays (src/app/core/TavrinPatternLists.cpp)
    virtual tv8::model::PatternRow& tv8SetArr(TavrinSlot& slot, const std::string& name) = 0;
    virtual tv8::model::PatternRow& tv8PlaySong(TavrinSlot& slot) = 0;
    virtual tv8::model::PatternRow& tv8ViewSong(TavrinSlot& slot) = 0;
    virtual tv8::model::PatternRow& tv8DrumArr() = 0;

    // ------ The shown pattern, which the roll, the steps and the pattern tools act on: the
    // playing one while the view follows play, else the selected one; while a roll gesture
    // is in progress, the one it started on (src/app/core/TavrinShownPattern.cpp)
    virtual double rollViewNum() = 0;
    // No pattern when rollViewNum() is not a pattern number of the shown list.
    virtual std::shared_ptr<tv8::model::Pattern> rollSeqPtr() = 0;
    // The CAPTURED set is shown: it is read-only to the editors.
    virtual bool readOnlyView() = 0;
    // The active slot plays its CAPTURED set, so that what a tool just changed there is heard.
    virtual void doItHeard() = 0;

    // ------ The harmonic context a pattern is varied against: it reads the slots and the KEY,
    // and TWIST IT, the FORM render and the cauldron ask it (src/app/core/TavrinContext.cpp)
    // Empty for a slot outside 0..3 or a pattern index outside 0..15.
    virtual tv8::chaos::Context chContextOf(int slot, int index, const tv8::model::Pattern& pattern) = 0;

    // ------ Bank refreshes after a change: the pattern selection kept around the selected
    // pattern, REC closed where the shown pattern cannot be recorded, the views told
    // (src/app/core/TavrinRefresh.cpp)
    virtual void updateBankState() = 0;
    virtual void renderBank() = 0;
    virtual void renderAll() = 0;

    // ------ Audio start: sends the whole sound state to the port, once per engine
    // (src/app/core/TavrinLife.cpp)
    bool audioStarted = false;
    virtual void startAudio() = 0;

    // ------ The transport's start, stop and rewind and the bank click, which play or refresh
    // every feature: the owner's conductor runs them (src/app/core/Conductor.h).
    virtual void startSequencer() = 0;
    virtual void stopSequencer() = 0;
    virtual void resetSequencer() = 0;
    // n outside 1..16 does nothing.
    virtual void bankClick(int n, bool queue) = 0;

    // ------ The lock every caller holds
    std::recursive_mutex mutex;

protected:
    // A null `hooks` gives hooks that do nothing.
    Hub(EngineIo& port_, EventLoop& loop_, tv8::model::Store& store_, UiHooks* hooks_,
        std::function<double()> random_)
        : port(port_), loop(loop_), store(store_), hooks(hooks_ ? *hooks_ : ownHooks), random(std::move(random_))
    {
    }
    ~Hub() = default;
};

} // namespace tv8::app
