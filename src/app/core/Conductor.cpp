// The conductor: start, stop and rewind, the 25 ms look-ahead scheduler that gives every clock
// tick its own one-shot timer, and the tick that advances the step engine, plays the four
// slots' notes and fires the drum lanes; the bank click and what follows a tempo change.
// Every function here runs with the hub's lock held.
#include "app/core/Conductor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/automation/Automation.h"
#include "app/base/Hub.h"
#include "app/drums/Drums.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// Ticks are planned this far ahead of the engine clock, every kSchedulerMs.
constexpr double kLookAhead = 0.1;
constexpr double kSchedulerMs = 25;
// Every message of a tick plays this long after the tick's time, so that a run thread
// that reaches the tick timer a little late still posts ahead of the engine clock.
constexpr double kPostLead = 0.03;

// Builds a fresh engine state that enters pattern `number` at its start, with the given running
// flag; every other field keeps its default. Start and rewind both use it.
seq::EngineState enteredState(seq::Song& song, double number, bool running)
{
    seq::EngineState s;
    s.playback = seq::seqEnterAtStart(song, number);
    s.running = running;
    return s;
}

// True only for whole numbers from 1 to 16: 3 passes, while 3.5, 0 and 17 fail, and NaN fails
// every comparison. Callers check this before indexing step arrays with step - 1.
bool isStep(double step)
{
    return step >= 1 && step <= 16 && std::floor(step) == step;
}

} // namespace

Conductor::Conductor(Hub& hub_, Tempo& tempo_, Transport& transport_, Selection& selection_, Panel& panel_,
                     SlotSounds& slotSounds_, Mix& mix_, Input& input_, Drums& drums_, Automation& automation_,
                     Sets& sets_, Gen& gen_)
    : hub(hub_), tempo(tempo_), transport(transport_), selection(selection_), panel(panel_),
      slotSounds(slotSounds_), mix(mix_), input(input_), drums(drums_), automation(automation_), sets(sets_),
      gen(gen_)
{
}

// ------ Tempo and the bank click

void Conductor::applyTempo(double v)
{
    // The tempo is stored first, so the echo and delay calls below run after the new value is in
    // place.
    tempo.putTempo(v);
    // Before startAudio nothing is sent; startAudio sends the tempo.
    if (hub.audioStarted)
        hub.port.tempo(v);
    else
        hub.port.holdTempo(v);
    panel.applyEchoTimes();
    slotSounds.delaySyncFollow();
    hub.persist("seqTempo", v);
}

void Conductor::bankClick(int n, bool queue)
{
    // Steps outside 1..16 are ignored before any set, selection or playback state changes.
    if (n < 1 || n > 16)
        return;
    // Unless the set is kept, the active slot's set source and the view both go back to "orig" on
    // every bank click.
    if (!transport.st.keepSetOnBankClick) {
        sets.tv8Sets(hub.slots[static_cast<std::size_t>(hub.activeSlot)]).src = "orig";
        sets.setView("orig");
    }
    hub.editingSeq = n;
    hub.selectedStep = 1;
    selection.putSelection(n, n);

    // Without an engine state only the edit position and the selection move. With one, a queued
    // click while running makes n the next pattern, and that path does not check n. Any other
    // click jumps to n's start only if n names a pattern.
    if (transport.st.engineState) {
        seq::Playback& pb = transport.st.engineState->playback;
        seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
        if (queue && transport.seqRunning())
            pb = seq::queueNextSequence(pb, n);
        else if (model::isPatternNumber(song, n))
            pb = seq::seqEnterAtStart(song, n);
    }
    hub.renderAll();
}

// ------ Start, stop, rewind

void Conductor::startSequencer()
{
    // Audio is started even when the transport already runs; the early return comes after it.
    hub.startAudio();
    if (transport.seqRunning())
        return;
    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    // A stopped transport resumes on its pattern; a state restored with a pattern number
    // that names no pattern counts as no state.
    double start = hub.editingSeq;
    // Example: stopped on pattern 3 with editingSeq 5, play resumes on 3. If the stored state
    // names a pattern 9 that does not exist, it falls back to 5. If 5 names none as well, nothing
    // starts, but audio stays started.
    if (transport.st.engineState && model::isPatternNumber(song, transport.st.engineState->playback.currentSequenceNumber))
        start = transport.st.engineState->playback.currentSequenceNumber;
    if (!model::isPatternNumber(song, start))
        return;

    // The state is always rebuilt at the pattern's start, so a resume restarts the pattern rather
    // than continuing mid-pattern.
    transport.st.engineState = enteredState(song, start, true);
    transport.st.playing.store(true);
    mix.tv8SleepTick();
    seqSlotsSilence();

    transport.scheduler.drumTransport = true;
    // Planning starts from the engine clock now, so the first pass plans ticks from this moment
    // instead of from an old time.
    transport.scheduler.nextTickTime = hub.port.currentTime();

    selection.keepSelection();
    sets.paintRecGate();
    hub.hooks.updateBankState();
    hub.hooks.renderBank();
    hub.hooks.renderSteps();
    hub.hooks.updateStepReadout();

    // The repeating timer is added and then one pass runs at once, so the first ticks are planned
    // without waiting 25 ms.
    transport.scheduler.schedulerTimer = hub.loop.add([this] { schedulerTick(); }, kSchedulerMs, true);
    schedulerTick();
    hub.hooks.playState(true);
}

void Conductor::stopSequencer()
{
    // Cancelling the scheduler and every pending tick timer means no planned tick reaches
    // runEngineTick after stop.
    if (transport.scheduler.schedulerTimer != 0)
        hub.loop.cancel(transport.scheduler.schedulerTimer);
    transport.scheduler.schedulerTimer = 0;
    for (const std::int32_t id : transport.scheduler.tickTimers)
        hub.loop.cancel(id);
    transport.scheduler.tickTimers.clear();

    if (transport.st.engineState)
        transport.st.engineState->running = false;
    transport.st.playing.store(false);

    seqSlotsSilence();
    transport.scheduler.drumTransport = false;

    // Each ready slot is told to drop its pending messages, but only once audio has started, since
    // before that nothing was posted.
    if (hub.audioStarted) {
        for (int i = 0; i < 4; ++i) {
            if (!hub.slots[static_cast<std::size_t>(i)].ready)
                continue;
            SlotMessage m;
            m.kind = SlotMessage::DropPending;
            hub.port.synthPost(i, m);
        }
    }
    input.releaseVoice(std::nullopt, std::nullopt);

    // Stopping disarms recording. Under the LOOP chain it also drops the queued pattern, so a
    // restart does not jump to it.
    if (input.recArmed()) {
        input.putRecArmed(false);
        if (selection.nextChain() && transport.st.engineState)
            transport.st.engineState->playback.queuedSequence.reset();
        hub.hooks.renderRecUi();
        hub.hooks.updateKbSelectedStepLabel();
    }

    hub.hooks.playState(false);
    hub.renderAll();
    hub.hooks.renderDrumPlayingColumn(-1);
    hub.hooks.updateAutoLanesPlayhead();
}

void Conductor::resetSequencer()
{
    // The running flag is read before anything changes, so rewinding keeps a playing transport
    // playing from pattern 1.
    const bool wasRunning = transport.seqRunning();
    hub.editingSeq = 1;
    hub.selectedStep = 1;
    selection.putSelection(1, 1);

    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    // If pattern 1 exists the state re-enters it with the old run flag; otherwise an existing
    // state is stopped. The scheduler timer is not cancelled here; its passes return early once
    // the transport is not running.
    if (model::isPatternNumber(song, 1))
        transport.st.engineState = enteredState(song, 1, wasRunning);
    else if (transport.st.engineState)
        transport.st.engineState->running = false;
    transport.st.playing.store(transport.seqRunning());

    seqSlotsSilence();
    transport.scheduler.drumTransport = transport.seqRunning();
    input.releaseVoice(std::nullopt, std::nullopt);

    hub.renderAll();
    hub.hooks.renderDrumPlayingColumn(-1);
    hub.hooks.updateAutoLanesPlayhead();
}

void Conductor::seqPlayClick()
{
    if (transport.seqRunning())
        stopSequencer();
    else
        startSequencer();
}

void Conductor::syncClick()
{
    // The follow flag is flipped first and then read back, so the roll and the drum view end up
    // with the same value.
    sets.setFollowPlay(!sets.followPlay());
    hub.hooks.roll();
    transport.st.drumSync = sets.followPlay();
    transport.st.drumSyncView = transport.drumViewNum();
    hub.hooks.renderAll();
}

void Conductor::seqSlotsSilence()
{
    // Sounding notes are released, every ready slot except the active one is hushed, and the gates
    // of slots 1..3 are closed. Slot 0's gate is not touched here.
    input.tv8ReleaseAllSounding();
    for (int i = 0; i < 4; ++i)
        if (i != hub.activeSlot && hub.slots[static_cast<std::size_t>(i)].ready)
            mix.tv8Hush(i);
    for (int i = 1; i < 4; ++i)
        hub.slots[static_cast<std::size_t>(i)].gate = seq::Gate{false, 0};
}

// ------ Scheduler

void Conductor::schedulerTick()
{
    if (!transport.seqRunning())
        return;
    const double now = hub.port.currentTime();
    const double interval = seq::tickIntervalSeconds(tempo.bpm());
    // planTicks needs a positive interval; a tempo that gives none plans nothing.
    if (!(interval > 0) || !std::isfinite(interval))
        return;
    // planTicks returns this pass's tick times and the next unplanned time. That time is kept in
    // nextTickTime, so each pass carries on where the last one stopped.
    const seq::TickPlan plan = seq::planTicks(transport.scheduler.nextTickTime, now, kLookAhead, interval);
    transport.scheduler.nextTickTime = plan.next;

    for (const double t : plan.ticks) {
        // Delay in ms from the engine clock read again now, never negative. Example: a tick at
        // 10.060 s with the clock at 10.000 s waits 60 ms; a tick already past runs at once.
        const double delay = model::jsMax(0, (t - hub.port.currentTime()) * 1000);
        // The timer id is known only after add returns, so the callback reads it through this
        // shared cell to remove itself from tickTimers when it fires.
        auto cell = std::make_shared<std::int32_t>(0);
        const std::int32_t id = hub.loop.add(
            [this, cell, t] {
                std::erase(transport.scheduler.tickTimers, *cell);
                runEngineTick(t);
            },
            delay, false);
        *cell = id;
        // A tick planned late runs at once; ticks planned before it that are still
        // pending must not run after it, or its notes would carry an earlier step's place.
        const double due = hub.loop.timers.at(id).due;
        // Example: a pending tick due at 50 and a new tick due at 0 move the pending one to 0, so
        // it cannot fire after the newer tick.
        for (const std::int32_t pending : transport.scheduler.tickTimers) {
            const auto it = hub.loop.timers.find(pending);
            if (it != hub.loop.timers.end() && it->second.due > due)
                it->second.due = due;
        }
        transport.scheduler.tickTimers.push_back(id);
    }
}

// ------ One clock tick

void Conductor::runEngineTick(double tickTime)
{
    if (!transport.seqRunning())
        return;
    // Every message of this tick is stamped 30 ms after the planned tick time, and that stamp is
    // stored as lastTickTime.
    const double time = tickTime + kPostLead;
    transport.scheduler.lastTickTime = time;

    // A copy taken before processTick, to compare against afterwards.
    const seq::Playback before = transport.st.engineState->playback;
    // Read before processTick changes it: a divider count of zero marks the tick that starts a
    // step.
    const bool stepStart = transport.st.engineState->clockDivider.divCount == 0;

    // The step engine indexes the song with these unchecked; a restored state may hold
    // anything, and then nothing plays.
    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    if (!model::isPatternNumber(song, before.currentSequenceNumber) ||
        (!stepStart && !isStep(before.currentStepIndex)))
        return;

    // processTick replaces the whole engine state and uses the hub's random source.
    transport.st.engineState = seq::processTick(song, tempo.clockDiv(), *transport.st.engineState, hub.rngFn()).state;
    seq::Playback& pb = transport.st.engineState->playback;
    const double cur = pb.currentSequenceNumber;
    const bool patternChanged = cur != before.currentSequenceNumber;
    // A move means a new pattern or a new step index; it drives automation playback and the screen
    // refresh below.
    const bool moved = patternChanged || pb.currentStepIndex != before.currentStepIndex;

    if (moved) {
        automation.applyAutomationForStep(cur, transport.tv8SlotStepAt(hub.activeSlot));
        automation.automationWriteTouched();
        automation.tv8BackgroundAutomation(cur);
    }

    // A next pattern is chosen only when nothing is queued and no enter is pending. With a
    // generated overlay of 4 bars, pattern 4 wraps to 1. Under the LOOP chain 2..4, pattern 3
    // queues 4, pattern 4 queues 2, and pattern 7, outside the loop, queues 2. Otherwise the next
    // pattern is the edited one.
    if (!pb.queuedSequence && (!pb.pendingEnter || *pb.pendingEnter == 0)) {
        double next;
        if (const auto& overlay = gen.overlay())
            next = cur < overlay->bars ? cur + 1 : 1;
        else if (selection.nextChain())
            next = cur < selection.loopLo() || cur >= selection.loopHi() ? selection.loopLo() : cur + 1;
        else
            next = hub.editingSeq;
        // A LOOP end or selection that names no pattern queues nothing.
        if (next != cur && model::isPatternNumber(song, next))
            pb = seq::queueNextSequence(pb, next);
    }

    if (hub.playedHook && stepStart) {
        Hub::PlayedEvent e;
        e.kind = Hub::PlayedEvent::StepStart;
        e.time = time;
        e.a = cur;
        e.b = pb.n;
        e.c = pb.passesPlayed;
        hub.playedHook(e);
    }

    transport.scheduler.tickCount += 1;
    // Slot 0 plays at the engine's own step; slots 1..3 step through their own patterns in
    // tickExtraSlots.
    input.tv8NoteTick(0, stepStart, pb.currentStepIndex, cur, time);
    tickExtraSlots(time, before.currentSequenceNumber, stepStart);

    if (transport.scheduler.drumTransport) {
        model::PatternRow& drumSong = hub.tv8DrumArr();
        const seq::Playback now = transport.st.engineState->playback;
        if (model::isPatternNumber(drumSong, now.currentSequenceNumber)) {
            const model::Pattern& p = *drumSong[static_cast<std::size_t>(now.currentSequenceNumber) - 1];
            // The drum step comes from the drum pattern's own start and length, with n clamped to
            // at least 0.
            const double drumStep =
                seq::forwardStep(seq::Window{p.start, p.length}, model::jsMax(0, now.n));
            if (stepStart && isStep(drumStep)) {
                const auto i = static_cast<std::size_t>(drumStep) - 1;
                // If any lane is soloed, only soloed lanes fire; a muted lane never fires.
                bool anySolo = false;
                for (const bool s : drums.solos())
                    anySolo = anySolo || s;
                for (int lane = 0; lane < model::kDrumLaneCount; ++lane) {
                    const auto l = static_cast<std::size_t>(lane);
                    const auto& d = p.drums[l];
                    if (d && d->pattern[i] && !drums.mutes()[l] && (!anySolo || drums.solos()[l]))
                        drums.drumDispatch(lane, time, d->velocity[i]);
                }
                // The playing column is 0-based, while drumStep counts from 1.
                hub.hooks.renderDrumPlayingColumn(static_cast<int>(drumStep) - 1);
            }
        }
    }

    if (moved) {
        // Under the LOOP chain a new pattern redraws the steps in full; any other move only
        // refreshes their state.
        if (patternChanged && selection.nextChain())
            hub.hooks.renderSteps();
        else
            hub.hooks.updateStepsState();
        hub.updateBankState();
        hub.hooks.updateAutoLanesPlayhead();
        hub.hooks.updateStepReadout();
    }
}

void Conductor::tickExtraSlots(double time, double previousPattern, bool stepStart)
{
    if (!transport.st.engineState)
        return;
    // One copy of the playback is shared by all three extra slots in this tick.
    const seq::Playback pb = transport.st.engineState->playback;
    for (int i = 1; i < 4; ++i) {
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        seqSlotTick(s, previousPattern, stepStart, pb);
        input.tv8NoteTick(i, stepStart, s.step, pb.currentSequenceNumber, time);
    }
}

std::vector<seq::SeqEvent> Conductor::seqSlotTick(TavrinSlot& slot, double previousPattern, bool stepStart,
                                                 const seq::Playback& pb)
{
    std::vector<seq::SeqEvent> events;
    model::PatternRow& song = hub.tv8PlaySong(slot);
    seq::Gate gate = slot.gate;

    // The gate runs down by the gate length of the pattern that was playing before processTick. An
    // empty event is added when the gate closes.
    if (model::isPatternNumber(song, previousPattern)) {
        const bool wasOn = gate.gateOn;
        gate = seq::tickGate(gate, song[static_cast<std::size_t>(previousPattern) - 1]->part.gateLength);
        if (wasOn && !gate.gateOn)
            events.push_back(seq::SeqEvent{});
    }

    // Each slot works out its own step from the current pattern's direction and window, with its
    // last step as input. A Rest while the gate is open adds an empty event.
    if (stepStart && model::isPatternNumber(song, pb.currentSequenceNumber)) {
        model::Pattern& p = *song[static_cast<std::size_t>(pb.currentSequenceNumber) - 1];
        // The source writes the pattern's draw counter; it lives only inside this call.
        const double step = seq::computeStepIndex(p.direction, seq::Window{p.start, p.length}, pb.n,
                                                  seq::phRng(p, pb.n), slot.step);
        if (isStep(step)) {
            const auto i = static_cast<std::size_t>(step) - 1;
            const seq::StepResolution r = seq::resolveStep(p.part.steps[i], p.part, hub.rngFn(), p.part.accents[i],
                                                           p.part.slides[i], p.part.velocities[i]);
            if (r.action == seq::GateAction::Note)
                events.push_back(seq::SeqEvent{true, r.pitch, r.accent, r.slide, r.velocity});
            else if (r.action == seq::GateAction::Rest && gate.gateOn)
                events.push_back(seq::SeqEvent{});
            gate = seq::applyStepResolution(gate, r.action);
            // The slot's step changes only when a valid step was resolved; otherwise the old step
            // stays.
            slot.step = step;
        }
    }

    // The gate is written back on every tick, including ticks that do not start a step.
    slot.gate = gate;
    return events;
}

} // namespace tv8::app
