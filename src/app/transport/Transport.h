#pragma once
// The transport: the step engine's state, the 25 ms look-ahead scheduler's timers and clocks,
// the drum view's SYNC and where a slot's playhead stands. The tempo and the clock division are
// the Tempo's, the LOOP range, chain flag and pattern selection the Selection's (both beside
// this in app/transport), the slots, the selected slot, pattern and step the hub's. Start,
// stop, the step pass and the bank click play every feature above this one, so the conductor
// (app/core/Conductor.h) runs them on this state; the features reach them through the hub.
// Owned by the hub (Tavrin::transport()); every call runs with the hub's lock held, except
// playing(), which the timing monitor reads from its own thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/Pattern.h"
#include "model/SeqCore.h"

namespace tv8::app {

class Conductor;
class Hub;

class Transport {
public:
    explicit Transport(Hub& hub);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // ------ What the views, the files and the other features read
    // Mirror of "engine state present and running" for the timing monitor; the transport
    // writes it on every change. Any thread.
    bool playing() const { return st.playing.load(); }
    // The step engine's state: none before the first start or after a reset by a file.
    const std::optional<tv8::seq::EngineState>& engineState() const { return st.engineState; }
    bool hasPlayhead() const { return st.engineState.has_value(); }
    bool seqRunning() const { return st.engineState && st.engineState->running; }
    bool drumSync() const { return st.drumSync; } // the drum view follows the playing pattern
    // The drum pattern shown: the playing one while the view follows playback and the
    // transport has state, else the selected one. Read live, since chained playback moves on
    // without a redraw of the hub.
    double drumViewNum() const;
    double drumSyncView() const { return st.drumSyncView; } // shown when SYNC was last switched
    // Raised by a click on a set row so that the bank click it makes keeps that set.
    bool keepSetOnBankClick() const { return st.keepSetOnBankClick; }
    // The scheduler: the repeating 25 ms timer (0 when none), the one-shot timers of planned
    // ticks not yet run, the engine seconds of the next tick to plan, the tick time + 0.03 s
    // of the last tick run, the tick count that recording stamps its notes with, and whether
    // the drum lanes fire.
    std::int32_t schedulerTimer() const { return scheduler.schedulerTimer; }
    const std::vector<std::int32_t>& tickTimers() const { return scheduler.tickTimers; }
    double nextTickTime() const { return scheduler.nextTickTime; }
    double lastTickTime() const { return scheduler.lastTickTime; }
    double tickCount() const { return scheduler.tickCount; }
    bool drumTransport() const { return scheduler.drumTransport; }

    // ------ Putting state in place as it stands, without the checks and refreshes of the
    // operations: for a session or project being read back, a private hub's render, and the
    // tests and benches that set up a hub.
    void putDrumSync(bool on) { st.drumSync = on; }
    void putPlaying(bool on) { st.playing.store(on); }
    void putEngineState(std::optional<tv8::seq::EngineState> state) { st.engineState = std::move(state); }
    // Only when there is a state.
    void putPlayback(const tv8::seq::Playback& pb)
    {
        if (st.engineState)
            st.engineState->playback = pb;
    }
    // The next tick chooses the next pattern again; nothing without a state.
    void dropQueued()
    {
        if (st.engineState)
            st.engineState->playback.queuedSequence.reset();
    }
    void putDrumTransport(bool on) { scheduler.drumTransport = on; }
    void putKeepSetOnBankClick(bool keep) { st.keepSetOnBankClick = keep; }

    // ------ Playheads (src/app/transport/Transport.cpp)
    double activeStepAtPlayhead(tv8::model::Pattern& pattern);
    double tv8SlotStepAt(int slot);

private:
    struct State {
        std::atomic<bool> playing{false};
        std::optional<tv8::seq::EngineState> engineState;
        bool drumSync = true;
        double drumSyncView = 1;
        bool keepSetOnBankClick = false;
    };
    struct Scheduler {
        std::int32_t schedulerTimer = 0;
        std::vector<std::int32_t> tickTimers;
        double nextTickTime = 0;
        double lastTickTime = 0;
        double tickCount = 0;
        bool drumTransport = false;
    };

    // Start, stop, the step pass and the bank click move this state as they play the
    // features above.
    friend class Conductor;

    Hub& hub;
    State st;
    Scheduler scheduler;
};

} // namespace tv8::app
