// Live and step recording: notes played while REC is armed are written into the shown
// patterns of the selected slot, at the playhead while the transport runs (the release
// gives the length) or at the selected step while it is stopped (the last release moves
// the selected step on).
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

#include <cmath>

#include "app/input/RecordingState.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"
#include "model/StepRules.h"

namespace tv8::app {

namespace {

// The audition voice stops this many milliseconds after it starts, whatever the key does.
constexpr double kAuditionMs = 160;

bool isStep(double step)
{
    // Steps are one-based whole numbers up to 16, and a NaN step fails.
    return step >= 1 && step <= 16 && std::floor(step) == step;
}

// The shown pattern `number` of the selected slot, or null when the number names none.
model::Pattern* shownPattern(Tavrin& hub, double number)
{
    model::PatternRow& row = hub.transport().tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    // The one-based number 1 reads row[0].
    return isPatternNumber(row, number) ? row[static_cast<std::size_t>(number) - 1].get() : nullptr;
}

std::shared_ptr<model::Note> newNote(const model::Pattern& pattern, double step, int note, double velocity,
                                     bool rec)
{
    auto n = std::make_shared<model::Note>();
    // Selected step 1 is stored as s = 0.
    n->s = step - 1;
    n->l = 1;
    // Note 60 with noteOffset 0 is stored as p = 60, and with offset 24 as p = 36.
    n->p = note - pattern.part.noteOffset;
    n->v = velocity;
    n->r = 0;
    n->rec = rec;
    n->_fresh = false;
    return n;
}

} // namespace

// ------ Keys of the computer and screen keyboards

void Tavrin::noteInputDown(int note)
{
    // An unarmed key only plays. When armed, a stopped transport gets step entry and a running one
    // gets a live recording at velocity 1.
    if (!recording->recArmed) {
        noteOn(note, 100);
    } else if (!transport().seqRunning()) {
        enterNoteAtSelectedStep(note, true, 1);
    } else {
        noteOn(note, 100);
        tv8RecStart(note, 1);
    }
}

void Tavrin::noteInputUp(int note)
{
    // A live-held key stops its voice, gets its length fixed and also reaches step entry.
    if (recording->recHeld.count(note)) {
        noteOff(note);
        tv8RecRelease(note);
        tv8StepEntryUp(note);
        return;
    }
    // While armed, only step entry's timed audition ends a key that is not held live.
    if (!recording->recArmed)
        noteOff(note);
    tv8StepEntryUp(note);
}

void Tavrin::recordNoteLive(int note, bool audition, double velocity)
{
    tv8RecStart(note, velocity);
    if (audition) {
        triggerVoice(note, 100, std::nullopt);
        // The audition note ends by the loop timer after kAuditionMs.
        loop.add([this, note] { releaseVoice(std::nullopt, note); }, kAuditionMs, false);
    }
}

// ------ Live recording

double Tavrin::recTargetStepIndex(model::Pattern& pattern)
{
    const double step = transport().activeStepAtPlayhead(pattern);
    // Quantize off, or a playhead outside steps 1..16, records at the playhead step as is.
    if (!recording->recQuantize || !isStep(step))
        return step;
    // When a step has no length of its own, the transport's clock divider is used.
    const double own = pattern.stepLength[static_cast<std::size_t>(step) - 1];
    const double length = own != 0 ? own : transport().clockDiv();
    const double d = transport().engineState() ? transport().engineState()->clockDivider.divCount : 0;
    // The note moves ahead once at least half the step has passed. With step length 4, divCount 2
    // moves it and divCount 1 keeps it. A count of 0 also moves it.
    if (d == 0 || d / length >= 0.5) {
        // The next step of a random walk is not known until it is drawn.
        if (seq::dirIsStateful(pattern.direction))
            return step;
        // With no engine state, n = -1, so step rules are asked for position 0.
        const double n = transport().engineState() ? transport().engineState()->playback.n : -1;
        return seq::computeStepIndex(pattern.direction, seq::Window{pattern.start, pattern.length}, n + 1,
                                     transport().rngFn(), std::nullopt);
    }
    return step;
}

void Tavrin::tv8RecStart(int note, double velocity)
{
    // With no engine state, pattern 1 receives the recording.
    const double playing = transport().engineState() ? transport().engineState()->playback.currentSequenceNumber : 1;
    model::Pattern* pattern = shownPattern(*this, playing);
    if (!pattern)
        return;
    const double step = recTargetStepIndex(*pattern);
    if (!isStep(step))
        return;
    auto fresh = newNote(*pattern, step, note, velocity, true);

    // In replace mode, a chord is built from keys on the same step less than one clock division
    // apart. With clockDiv 4, a key 3 ticks later joins, and one 5 ticks later clears the step.
    if (recording->recMode == "replace") {
        std::vector<std::shared_ptr<model::Note>> keep;
        for (const RecHeld& e : recording->recReplaceGroup)
            if (e.note && e.note->s == fresh->s && transport().tickCount() - e.tick < transport().clockDiv())
                keep.push_back(e.note);
        // Without qualifying earlier keys, the group restarts from this note.
        if (keep.empty())
            recording->recReplaceGroup.clear();
        tv8ReplaceStep(*pattern, fresh->s, keep);
        tv8PutNote(*pattern, fresh);
        recording->recReplaceGroup.push_back(RecHeld{fresh, transport().tickCount()});
    } else {
        tv8PutNote(*pattern, fresh);
    }
    // A repeated press of one note number replaces its entry, and only the latest note is sized on
    // release.
    recording->recHeld[note] = RecHeld{fresh, transport().tickCount()};
    hooks.roll();
}

void Tavrin::tv8RecRelease(int note)
{
    const auto it = recording->recHeld.find(note);
    if (it == recording->recHeld.end())
        return;
    const RecHeld entry = it->second;
    recording->recHeld.erase(it);
    // The held time is in steps, rounded: 9 ticks at clockDiv 4 give round(2.25) = 2.
    const double held = model::jsRound((transport().tickCount() - entry.tick) / transport().clockDiv());
    // The length is kept in 1..16-s: a note at s = 15 always gets 1.
    entry.note->l = model::jsMax(1, model::jsMin(model::jsMax(1, held), 16 - entry.note->s));
    // With rec cleared, the tick player starts playing the note.
    entry.note->rec = false;
    hooks.roll();
}

// ------ Step entry

void Tavrin::enterNoteAtSelectedStep(int note, bool audition, double velocity)
{
    // Nothing is written without an existing pattern and a whole selected step 1..16.
    model::Pattern* pattern = shownPattern(*this, editingSeq);
    if (!pattern || !isStep(selectedStep))
        return;
    auto fresh = newNote(*pattern, selectedStep, note, velocity, false);
    // The first key of a chord clears the step; the others join it.
    if (recording->recMode == "replace" && recording->stepEntryKeys.empty())
        tv8ReplaceStep(*pattern, fresh->s, {});
    tv8PutNote(*pattern, fresh);
    // The selected step moves on only after every key of the chord is up.
    recording->stepEntryKeys.insert(note);
    hooks.renderSteps();
    if (audition) {
        triggerVoice(note, 100, std::nullopt);
        loop.add([this, note] { releaseVoice(std::nullopt, note); }, kAuditionMs, false);
    }
}

void Tavrin::tv8StepEntryUp(int note)
{
    // A key step entry never took has no effect here.
    if (recording->stepEntryKeys.erase(note) == 0)
        return;
    if (recording->stepEntryKeys.empty())
        advanceSelectedStep();
}

void Tavrin::advanceSelectedStep()
{
    const model::Pattern* pattern = shownPattern(*this, editingSeq);
    if (!pattern)
        return;
    const double start = pattern->start;
    const double length = pattern->length;
    // Sixteen positions cover every step a window can name.
    double found = -1;
    // This looks for the window position that maps onto the selected global step.
    for (double pos = 0; pos < length && pos < 16; ++pos)
        if (seq::toGlobalStep(start, pos) == selectedStep) {
            found = pos;
            break;
        }

    if (found < 0) {
        // A selected step outside the window advances by one. A value of 16, or one below 1 or
        // NaN, restarts at 1.
        selectedStep = selectedStep >= 16 || !(selectedStep >= 1) ? 1 : selectedStep + 1;
    } else if (found + 1 < length) {
        // This steps to the window's next position.
        selectedStep = seq::toGlobalStep(start, found + 1);
    } else if (transport().nextChain() && editingSeq < 16) {
        // At the window's end with chaining on, editing moves to the next pattern's first step, or
        // step 1 when it does not exist.
        editingSeq += 1;
        const model::Pattern* next = shownPattern(*this, editingSeq);
        selectedStep = next ? seq::toGlobalStep(next->start, 0) : 1;
        seq::Song& song = transport().tv8PlaySong(slots[0]);
        // A stopped transport's playback also moves to the start of the new pattern.
        if (transport().engineState() && !transport().seqRunning() && isPatternNumber(song, editingSeq))
            transport().putPlayback(seq::seqEnterAtStart(song, editingSeq));
        transport().renderAll();
        return;
    } else {
        // Without chaining, or past pattern 16, the selection returns to the window's first step.
        selectedStep = seq::toGlobalStep(start, 0);
    }
    hooks.updateKbSelectedStepLabel();
}

// ------ Arming and the toggles

void Tavrin::setRecArmed(bool armed)
{
    recording->recArmed = armed;
    // Arming while stopped moves editing to the pattern shown in the roll, at its first step.
    if (armed && !transport().seqRunning()) {
        const double shown = rollViewNum();
        const model::Pattern* pattern = shownPattern(*this, shown);
        if (pattern && shown != editingSeq) {
            editingSeq = shown;
            selectedStep = seq::toGlobalStep(pattern->start, 0);
            transport().putSelection(shown, shown);
            transport().renderAll();
        }
    }
    // A queued sequence is dropped when disarming with chaining on.
    if (!armed && transport().nextChain() && transport().engineState() && transport().engineState()->playback.queuedSequence)
        transport().dropQueued();
    hooks.renderRecUi();
    hooks.updateKbSelectedStepLabel();
}

void Tavrin::toggleRecMode()
{
    // Every mode other than "replace" becomes "replace", and "replace" becomes "overdub".
    recording->recMode = recording->recMode == "replace" ? "overdub" : "replace";
    hooks.renderRecUi();
}

void Tavrin::toggleQuantize()
{
    recording->recQuantize = !recording->recQuantize;
    hooks.renderRecUi();
    hooks.updateKbSelectedStepLabel();
}

void Tavrin::toggleVelocityMode()
{
    recording->velocityMode = !recording->velocityMode;
    hooks.renderRecUi();
}

seq::Playback Tavrin::enterSequenceAtStart(double pattern)
{
    seq::Song& song = transport().tv8PlaySong(slots[0]);
    // The step rules index the list with the number unchecked.
    if (!isPatternNumber(song, pattern))
        return seq::Playback{};
    return seq::seqEnterAtStart(song, pattern);
}

} // namespace tv8::app
