// Transport and scheduler: start, stop and rewind, the 25 ms look-ahead scheduler that
// gives every clock tick its own one-shot timer, and the tick that advances the step
// engine, plays the four slots' notes and fires the drum lanes; the bank click and what
// follows a tempo change. They reach features above the transport, so the owner's folder
// holds them.
// Every function here runs with the hub's lock held.
#include "app/transport/Transport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/automation/Automation.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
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

seq::EngineState enteredState(seq::Song& song, double number, bool running)
{
    seq::EngineState s;
    s.playback = seq::seqEnterAtStart(song, number);
    s.running = running;
    return s;
}

bool isStep(double step)
{
    return step >= 1 && step <= 16 && std::floor(step) == step;
}

} // namespace

// ------ Tempo and the bank click

void Tempo::applyTempo(double v)
{
    st.bpm = v;
    // Before startAudio nothing is sent; startAudio sends the tempo.
    if (hub.audioStarted)
        hub.port.tempo(v);
    else
        hub.port.holdTempo(v);
    owner.panel().applyEchoTimes();
    owner.slotSounds().delaySyncFollow();
    hub.persist("seqTempo", v);
}

void Transport::bankClick(int n, bool queue)
{
    if (n < 1 || n > 16)
        return;
    if (!st.keepSetOnBankClick) {
        owner.sets().tv8Sets(hub.slots[static_cast<std::size_t>(hub.activeSlot)]).src = "orig";
        owner.sets().setView("orig");
    }
    hub.editingSeq = n;
    hub.selectedStep = 1;
    owner.selection().putSelection(n, n);

    if (st.engineState) {
        seq::Playback& pb = st.engineState->playback;
        seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
        if (queue && seqRunning())
            pb = seq::queueNextSequence(pb, n);
        else if (isPatternNumber(song, n))
            pb = seq::seqEnterAtStart(song, n);
    }
    hub.renderAll();
}

// ------ Start, stop, rewind

void Transport::startSequencer()
{
    hub.startAudio();
    if (seqRunning())
        return;
    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    // A stopped transport resumes on its pattern; a state restored with a pattern number
    // that names no pattern counts as no state.
    double start = hub.editingSeq;
    if (st.engineState && isPatternNumber(song, st.engineState->playback.currentSequenceNumber))
        start = st.engineState->playback.currentSequenceNumber;
    if (!isPatternNumber(song, start))
        return;

    st.engineState = enteredState(song, start, true);
    st.playing.store(true);
    owner.mix().tv8SleepTick();
    seqSlotsSilence();

    scheduler.drumTransport = true;
    scheduler.nextTickTime = hub.port.currentTime();

    owner.selection().keepSelection();
    owner.sets().paintRecGate();
    hub.hooks.updateBankState();
    hub.hooks.renderBank();
    hub.hooks.renderSteps();
    hub.hooks.updateStepReadout();

    scheduler.schedulerTimer = hub.loop.add([this] { schedulerTick(); }, kSchedulerMs, true);
    schedulerTick();
    hub.hooks.playState(true);
}

void Transport::stopSequencer()
{
    if (scheduler.schedulerTimer != 0)
        hub.loop.cancel(scheduler.schedulerTimer);
    scheduler.schedulerTimer = 0;
    for (const std::int32_t id : scheduler.tickTimers)
        hub.loop.cancel(id);
    scheduler.tickTimers.clear();

    if (st.engineState)
        st.engineState->running = false;
    st.playing.store(false);

    seqSlotsSilence();
    scheduler.drumTransport = false;

    if (hub.audioStarted) {
        for (int i = 0; i < 4; ++i) {
            if (!hub.slots[static_cast<std::size_t>(i)].ready)
                continue;
            SlotMessage m;
            m.kind = SlotMessage::DropPending;
            hub.port.synthPost(i, m);
        }
    }
    owner.input().releaseVoice(std::nullopt, std::nullopt);

    if (owner.input().recArmed()) {
        owner.input().putRecArmed(false);
        if (owner.selection().nextChain() && st.engineState)
            st.engineState->playback.queuedSequence.reset();
        hub.hooks.renderRecUi();
        hub.hooks.updateKbSelectedStepLabel();
    }

    hub.hooks.playState(false);
    hub.renderAll();
    hub.hooks.renderDrumPlayingColumn(-1);
    hub.hooks.updateAutoLanesPlayhead();
}

void Transport::resetSequencer()
{
    const bool wasRunning = seqRunning();
    hub.editingSeq = 1;
    hub.selectedStep = 1;
    owner.selection().putSelection(1, 1);

    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    if (isPatternNumber(song, 1))
        st.engineState = enteredState(song, 1, wasRunning);
    else if (st.engineState)
        st.engineState->running = false;
    st.playing.store(seqRunning());

    seqSlotsSilence();
    scheduler.drumTransport = seqRunning();
    owner.input().releaseVoice(std::nullopt, std::nullopt);

    hub.renderAll();
    hub.hooks.renderDrumPlayingColumn(-1);
    hub.hooks.updateAutoLanesPlayhead();
}

void Transport::seqPlayClick()
{
    if (seqRunning())
        stopSequencer();
    else
        startSequencer();
}

void Transport::syncClick()
{
    owner.sets().setFollowPlay(!owner.sets().followPlay());
    hub.hooks.roll();
    st.drumSync = owner.sets().followPlay();
    st.drumSyncView = drumViewNum();
    hub.hooks.renderAll();
}

void Transport::seqSlotsSilence()
{
    owner.input().tv8ReleaseAllSounding();
    for (int i = 0; i < 4; ++i)
        if (i != hub.activeSlot && hub.slots[static_cast<std::size_t>(i)].ready)
            owner.mix().tv8Hush(i);
    for (int i = 1; i < 4; ++i)
        hub.slots[static_cast<std::size_t>(i)].gate = seq::Gate{false, 0};
}

// ------ Scheduler

void Transport::schedulerTick()
{
    if (!seqRunning())
        return;
    const double now = hub.port.currentTime();
    const double interval = seq::tickIntervalSeconds(owner.tempo().bpm());
    // planTicks needs a positive interval; a tempo that gives none plans nothing.
    if (!(interval > 0) || !std::isfinite(interval))
        return;
    const seq::TickPlan plan = seq::planTicks(scheduler.nextTickTime, now, kLookAhead, interval);
    scheduler.nextTickTime = plan.next;

    for (const double t : plan.ticks) {
        const double delay = model::jsMax(0, (t - hub.port.currentTime()) * 1000);
        auto cell = std::make_shared<std::int32_t>(0);
        const std::int32_t id = hub.loop.add(
            [this, cell, t] {
                std::erase(scheduler.tickTimers, *cell);
                runEngineTick(t);
            },
            delay, false);
        *cell = id;
        // A tick planned late runs at once; ticks planned before it that are still
        // pending must not run after it, or its notes would carry an earlier step's place.
        const double due = hub.loop.timers.at(id).due;
        for (const std::int32_t pending : scheduler.tickTimers) {
            const auto it = hub.loop.timers.find(pending);
            if (it != hub.loop.timers.end() && it->second.due > due)
                it->second.due = due;
        }
        scheduler.tickTimers.push_back(id);
    }
}

// ------ One clock tick

void Transport::runEngineTick(double tickTime)
{
    if (!seqRunning())
        return;
    const double time = tickTime + kPostLead;
    scheduler.lastTickTime = time;

    const seq::Playback before = st.engineState->playback;
    const bool stepStart = st.engineState->clockDivider.divCount == 0;

    // The step engine indexes the song with these unchecked; a restored state may hold
    // anything, and then nothing plays.
    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    if (!isPatternNumber(song, before.currentSequenceNumber) ||
        (!stepStart && !isStep(before.currentStepIndex)))
        return;

    st.engineState = seq::processTick(song, owner.tempo().clockDiv(), *st.engineState, hub.rngFn()).state;
    seq::Playback& pb = st.engineState->playback;
    const double cur = pb.currentSequenceNumber;
    const bool patternChanged = cur != before.currentSequenceNumber;
    const bool moved = patternChanged || pb.currentStepIndex != before.currentStepIndex;

    if (moved) {
        owner.automation().applyAutomationForStep(cur, tv8SlotStepAt(hub.activeSlot));
        owner.automation().automationWriteTouched();
        owner.automation().tv8BackgroundAutomation(cur);
    }

    if (!pb.queuedSequence && (!pb.pendingEnter || *pb.pendingEnter == 0)) {
        double next;
        if (const auto& overlay = owner.gen().overlay())
            next = cur < overlay->bars ? cur + 1 : 1;
        else if (const Selection& sel = owner.selection(); sel.nextChain())
            next = cur < sel.loopLo() || cur >= sel.loopHi() ? sel.loopLo() : cur + 1;
        else
            next = hub.editingSeq;
        // A LOOP end or selection that names no pattern queues nothing.
        if (next != cur && isPatternNumber(song, next))
            pb = seq::queueNextSequence(pb, next);
    }

    if (hub.playedHook && stepStart) {
        Tavrin::PlayedEvent e;
        e.kind = 4;
        e.time = time;
        e.a = cur;
        e.b = pb.n;
        e.c = pb.passesPlayed;
        hub.playedHook(e);
    }

    scheduler.tickCount += 1;
    owner.input().tv8NoteTick(0, stepStart, pb.currentStepIndex, cur, time);
    tickExtraSlots(time, before.currentSequenceNumber, stepStart);

    if (scheduler.drumTransport) {
        model::PatternRow& drumSong = hub.tv8DrumArr();
        const seq::Playback now = st.engineState->playback;
        if (isPatternNumber(drumSong, now.currentSequenceNumber)) {
            const model::Pattern& p = *drumSong[static_cast<std::size_t>(now.currentSequenceNumber) - 1];
            const double drumStep =
                seq::forwardStep(seq::Window{p.start, p.length}, model::jsMax(0, now.n));
            if (stepStart && isStep(drumStep)) {
                const auto i = static_cast<std::size_t>(drumStep) - 1;
                bool anySolo = false;
                for (const bool s : owner.drums().solos())
                    anySolo = anySolo || s;
                for (int lane = 0; lane < model::kDrumLaneCount; ++lane) {
                    const auto l = static_cast<std::size_t>(lane);
                    const auto& d = p.drums[l];
                    if (d && d->pattern[i] && !owner.drums().mutes()[l] && (!anySolo || owner.drums().solos()[l]))
                        owner.drums().drumDispatch(lane, time, d->velocity[i]);
                }
                hub.hooks.renderDrumPlayingColumn(static_cast<int>(drumStep) - 1);
            }
        }
    }

    if (moved) {
        if (patternChanged && owner.selection().nextChain())
            hub.hooks.renderSteps();
        else
            hub.hooks.updateStepsState();
        hub.updateBankState();
        hub.hooks.updateAutoLanesPlayhead();
        hub.hooks.updateStepReadout();
    }
}

void Transport::tickExtraSlots(double time, double previousPattern, bool stepStart)
{
    if (!st.engineState)
        return;
    const seq::Playback pb = st.engineState->playback;
    for (int i = 1; i < 4; ++i) {
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        seqSlotTick(s, previousPattern, stepStart, pb);
        owner.input().tv8NoteTick(i, stepStart, s.step, pb.currentSequenceNumber, time);
    }
}

std::vector<seq::SeqEvent> Transport::seqSlotTick(TavrinSlot& slot, double previousPattern, bool stepStart,
                                               const seq::Playback& pb)
{
    std::vector<seq::SeqEvent> events;
    model::PatternRow& song = hub.tv8PlaySong(slot);
    seq::Gate gate = slot.gate;

    if (isPatternNumber(song, previousPattern)) {
        const bool wasOn = gate.gateOn;
        gate = seq::tickGate(gate, song[static_cast<std::size_t>(previousPattern) - 1]->part.gateLength);
        if (wasOn && !gate.gateOn)
            events.push_back(seq::SeqEvent{});
    }

    if (stepStart && isPatternNumber(song, pb.currentSequenceNumber)) {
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
            slot.step = step;
        }
    }

    slot.gate = gate;
    return events;
}

} // namespace tv8::app
