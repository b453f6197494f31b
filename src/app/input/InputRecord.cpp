// Live and step recording: notes played while REC is armed are written into the shown
// patterns of the selected slot, at the playhead while the transport runs (the release
// gives the length) or at the selected step while it is stopped (the last release moves
// the selected step on).
// Every function here runs with the hub's lock held.
#include "app/input/Input.h"

#include <cmath>

#include "app/base/PatternNotes.h"
#include "app/base/Hub.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"
#include "model/StepRules.h"

namespace tv8::app {

namespace {

// An auditioned note is released this many milliseconds after it starts, by a timer on the hub
// loop rather than by the key.
constexpr double kAuditionMs = 160;

bool isStep(double step)
{
    // Only the whole numbers 1 through 16 pass, and NaN fails every comparison.
    return step >= 1 && step <= 16 && std::floor(step) == step;
}

// The shown pattern `number` of the selected slot, or null when the number names none.
model::Pattern* shownPattern(Hub& hub, double number)
{
    model::PatternRow& row = hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    // Pattern numbers are one-based, so number 3 reads row[2].
    return model::isPatternNumber(row, number) ? row[static_cast<std::size_t>(number) - 1].get() : nullptr;
}

std::shared_ptr<model::Note> newNote(const model::Pattern& pattern, double step, int note, double velocity,
                                     bool rec)
{
    auto n = std::make_shared<model::Note>();
    // Stored steps are zero-based: selected step 5 is saved as s = 4.
    n->s = step - 1;
    n->l = 1;
    // The pitch is stored relative to the part's offset: note 64 with noteOffset 12 is stored as p
    // = 52.
    n->p = note - pattern.part.noteOffset;
    n->v = velocity;
    n->r = 0;
    n->rec = rec;
    n->_fresh = false;
    return n;
}

} // namespace

// ------ Keys of the computer and screen keyboards

void Input::noteInputDown(int note)
{
    // Unarmed keys only play. Armed keys write at the selected step while stopped, with audition.
    // Armed keys play and start a live recording at velocity 1 while running.
    if (!st.recArmed) {
        noteOn(note, 100);
    } else if (!transport.seqRunning()) {
        enterNoteAtSelectedStep(note, true, 1);
    } else {
        noteOn(note, 100);
        tv8RecStart(note, 1);
    }
}

void Input::noteInputUp(int note)
{
    // A key held by live recording stops its voice, gets its length set and is also offered to
    // step entry.
    if (st.recHeld.count(note)) {
        noteOff(note);
        tv8RecRelease(note);
        tv8StepEntryUp(note);
        return;
    }
    // While armed, a key not held live gets no noteOff here, since step entry's audition is ended
    // by its own timer.
    if (!st.recArmed)
        noteOff(note);
    tv8StepEntryUp(note);
}

void Input::recordNoteLive(int note, bool audition, double velocity)
{
    tv8RecStart(note, velocity);
    if (audition) {
        triggerVoice(note, 100, std::nullopt);
        // The audition voice ends after kAuditionMs, however long the key is held.
        hub.loop.add([this, note] { releaseVoice(std::nullopt, note); }, kAuditionMs, false);
    }
}

// ------ Live recording

double Input::recTargetStepIndex(model::Pattern& pattern)
{
    const double step = transport.activeStepAtPlayhead(pattern);
    // Without quantize, or when the playhead is not on step 1..16, the note goes exactly where the
    // playhead is.
    if (!st.recQuantize || !isStep(step))
        return step;
    // A step length of 0 falls back to the tempo's clock divider.
    const double own = pattern.stepLength[static_cast<std::size_t>(step) - 1];
    const double length = own != 0 ? own : tempo.clockDiv();
    const double d = transport.engineState() ? transport.engineState()->clockDivider.divCount : 0;
    // The note moves to the next step once the divider count is at least half the step length, or
    // when the count is 0. With length 6, a divCount of 3 gives 0.5 and moves the note, while a
    // divCount of 2 keeps it.
    if (d == 0 || d / length >= 0.5) {
        // The next step of a random walk is not known until it is drawn.
        if (seq::dirIsStateful(pattern.direction))
            return step;
        // n + 1 asks the step rules for the step after playback position n. With no engine state,
        // n is -1, so position 0 is asked for.
        const double n = transport.engineState() ? transport.engineState()->playback.n : -1;
        return seq::computeStepIndex(pattern.direction, seq::Window{pattern.start, pattern.length}, n + 1,
                                     hub.rngFn(), std::nullopt);
    }
    return step;
}

void Input::tv8RecStart(int note, double velocity)
{
    // With no engine state, recording goes into pattern 1.
    const double playing = transport.engineState() ? transport.engineState()->playback.currentSequenceNumber : 1;
    model::Pattern* pattern = shownPattern(hub, playing);
    if (!pattern)
        return;
    const double step = recTargetStepIndex(*pattern);
    if (!isStep(step))
        return;
    auto fresh = newNote(*pattern, step, note, velocity, true);

    // In replace mode, keys that land on the same step less than one clock division apart form a
    // chord. With clockDiv 6, a key 4 ticks after the first joins it, but one 6 ticks later clears
    // the step again.
    if (st.recMode == "replace") {
        std::vector<std::shared_ptr<model::Note>> keep;
        for (const RecHeld& e : st.recReplaceGroup)
            if (e.note && e.note->s == fresh->s && transport.tickCount() - e.tick < tempo.clockDiv())
                keep.push_back(e.note);
        // When no earlier key qualifies, the group restarts with only this note.
        if (keep.empty())
            st.recReplaceGroup.clear();
        tv8ReplaceStep(*pattern, fresh->s, keep);
        tv8PutNote(*pattern, fresh);
        st.recReplaceGroup.push_back(RecHeld{fresh, transport.tickCount()});
    } else {
        tv8PutNote(*pattern, fresh);
    }
    // Pressing the same note number again overwrites its entry, so only the newest note gets a
    // length on release.
    st.recHeld[note] = RecHeld{fresh, transport.tickCount()};
    hub.hooks.roll();
}

void Input::tv8RecRelease(int note)
{
    const auto it = st.recHeld.find(note);
    if (it == st.recHeld.end())
        return;
    const RecHeld entry = it->second;
    st.recHeld.erase(it);
    // The held time is converted to steps and rounded: 14 ticks at clockDiv 6 give round(2.33) =
    // 2.
    const double held = model::jsRound((transport.tickCount() - entry.tick) / tempo.clockDiv());
    // The length is kept between 1 and the steps left in the pattern, so a note at s = 14 gets at
    // most 2 steps.
    entry.note->l = model::jsMax(1, model::jsMin(model::jsMax(1, held), 16 - entry.note->s));
    // Clearing rec lets tv8NoteTick play the note from now on.
    entry.note->rec = false;
    hub.hooks.roll();
}

// ------ Step entry

void Input::enterNoteAtSelectedStep(int note, bool audition, double velocity)
{
    model::Pattern* pattern = shownPattern(hub, hub.editingSeq);
    // Step entry writes only into an existing pattern at a whole step 1..16.
    if (!pattern || !isStep(hub.selectedStep))
        return;
    auto fresh = newNote(*pattern, hub.selectedStep, note, velocity, false);
    // The first key of a chord clears the step; the others join it.
    if (st.recMode == "replace" && st.stepEntryKeys.empty())
        tv8ReplaceStep(*pattern, fresh->s, {});
    tv8PutNote(*pattern, fresh);
    // Keys are counted so the selected step moves on only when the last key of a chord is
    // released.
    st.stepEntryKeys.insert(note);
    hub.hooks.renderSteps();
    if (audition) {
        triggerVoice(note, 100, std::nullopt);
        hub.loop.add([this, note] { releaseVoice(std::nullopt, note); }, kAuditionMs, false);
    }
}

void Input::tv8StepEntryUp(int note)
{
    // Keys that step entry never took are ignored.
    if (st.stepEntryKeys.erase(note) == 0)
        return;
    if (st.stepEntryKeys.empty())
        advanceSelectedStep();
}

void Input::advanceSelectedStep()
{
    const model::Pattern* pattern = shownPattern(hub, hub.editingSeq);
    if (!pattern)
        return;
    const double start = pattern->start;
    const double length = pattern->length;
    // Sixteen positions cover every step a window can name.
    double found = -1;
    // This finds the window position whose global step is the selected step.
    for (double pos = 0; pos < length && pos < 16; ++pos)
        if (seq::toGlobalStep(start, pos) == hub.selectedStep) {
            found = pos;
            break;
        }

    if (found < 0) {
        // When the selected step is outside the window, it moves on by one. A value of 16, or one
        // below 1 or NaN, wraps to 1.
        hub.selectedStep = hub.selectedStep >= 16 || !(hub.selectedStep >= 1) ? 1 : hub.selectedStep + 1;
    } else if (found + 1 < length) {
        // This moves to the next position in the pattern's window.
        hub.selectedStep = seq::toGlobalStep(start, found + 1);
    } else if (selection.nextChain() && hub.editingSeq < 16) {
        // At the end of the window with chaining on, editing moves to the next pattern at its
        // first step, or step 1 when that pattern does not exist.
        hub.editingSeq += 1;
        const model::Pattern* next = shownPattern(hub, hub.editingSeq);
        hub.selectedStep = next ? seq::toGlobalStep(next->start, 0) : 1;
        seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
        // While stopped, playback is moved to the start of the new pattern as well.
        if (transport.engineState() && !transport.seqRunning() && model::isPatternNumber(song, hub.editingSeq))
            transport.putPlayback(seq::seqEnterAtStart(song, hub.editingSeq));
        hub.renderAll();
        return;
    } else {
        // Without chaining, or after pattern 16, the selection wraps to the window's first step.
        hub.selectedStep = seq::toGlobalStep(start, 0);
    }
    hub.hooks.updateKbSelectedStepLabel();
}

// ------ Arming and the toggles

void Input::setRecArmed(bool armed)
{
    st.recArmed = armed;
    // Arming while stopped makes the pattern shown in the roll the editing pattern and selects its
    // first step.
    if (armed && !transport.seqRunning()) {
        const double shown = hub.rollViewNum();
        const model::Pattern* pattern = shownPattern(hub, shown);
        if (pattern && shown != hub.editingSeq) {
            hub.editingSeq = shown;
            hub.selectedStep = seq::toGlobalStep(pattern->start, 0);
            selection.putSelection(shown, shown);
            hub.renderAll();
        }
    }
    // Disarming with chaining on drops any sequence still queued.
    if (!armed && selection.nextChain() && transport.engineState() && transport.engineState()->playback.queuedSequence)
        transport.dropQueued();
    hub.hooks.renderRecUi();
    hub.hooks.updateKbSelectedStepLabel();
}

void Input::toggleRecMode()
{
    // Any mode other than "replace" toggles to "replace".
    st.recMode = st.recMode == "replace" ? "overdub" : "replace";
    hub.hooks.renderRecUi();
}

void Input::toggleQuantize()
{
    st.recQuantize = !st.recQuantize;
    hub.hooks.renderRecUi();
    hub.hooks.updateKbSelectedStepLabel();
}

void Input::toggleVelocityMode()
{
    st.velocityMode = !st.velocityMode;
    hub.hooks.renderRecUi();
}

seq::Playback Input::enterSequenceAtStart(double pattern)
{
    seq::Song& song = hub.tv8PlaySong(hub.slots[0]);
    // The step rules index the list with the number unchecked.
    if (!model::isPatternNumber(song, pattern))
        return seq::Playback{};
    return seq::seqEnterAtStart(song, pattern);
}

} // namespace tv8::app
