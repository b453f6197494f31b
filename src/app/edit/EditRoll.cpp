// Piano roll and VEL strip: drawing, moving, stretching and deleting notes of the shown
// pattern on the time grid and the KEY, velocity painting, the preview note and APPLY.
// Each gesture is one lens undo step, taken when it ends.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/PatternNotes.h"
#include "app/base/Hub.h"
#include "app/input/Input.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

constexpr double kPatternSteps = 16;
constexpr double kLowPitch = 12;
constexpr double kHighPitch = 96;
constexpr double kPreviewMs = 170;

bool divOn(const model::Pattern& p)
{
    return p.xf && p.xf->div > 1;
}

double pitchClass(double x)
{
    return model::jsRem(model::jsRem(x, 12) + 12, 12);
}

bool inClasses(const std::vector<double>& pcs, double x)
{
    return std::find(pcs.begin(), pcs.end(), pitchClass(x)) != pcs.end();
}

// "Unchanged" for the roll: equal, or both not numbers (a pitch read from a file can be NaN).
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The finer of 1, 0.5 and 0.25 that `x` lies on (1 for whole values).
double gridOf(double whole, double x)
{
    if (whole)
        return 1;
    return model::jsRem(x, 0.5) == 0 ? 0.5 : 0.25;
}

// Every stored pitch of the pattern's lens and TWIST IT records, moved like the notes.
template <class F>
void forEachStoredList(model::Pattern& p, F&& f)
{
    if (p.xf) {
        for (auto& snap : p.xf->undo)
            f(snap.notes);
        if (p.xf->orig)
            f(p.xf->orig->notes);
        for (auto& mem : p.xf->dumps)
            if (mem)
                f(mem->notes);
        if (p.xf->pending)
            f(p.xf->pending->notes);
    }
    if (p.chaos) {
        f(p.chaos->base);
        f(p.chaos->committed);
        if (p.chaos->out)
            f(*p.chaos->out);
        for (auto& list : p.chaos->undo)
            f(list);
        if (p.chaos->res)
            f(p.chaos->res->notes);
    }
}

double shifted(double pitch, double offset)
{
    const double p = pitch + offset;
    return std::isnan(p) ? p : std::clamp(p, 0.0, 127.0);
}

} // namespace

// ------ What a press may do, the grid and the KEY

void Edit::setNewNoteLen(double steps)
{
    noteLen = steps;
}

int Edit::rollMouseMay()
{
    const TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    const bool otherSet = slot.sets && (slot.sets->view == "cap" || slot.sets->view == "build");
    return otherSet || input.recArmed() ? 2 : 1;
}

bool Edit::rollDivOn()
{
    const auto p = hub.rollSeqPtr();
    return p && divOn(*p);
}

double Edit::rollGrid(const model::Note* note)
{
    // The view offers 1/4 to 8; anything else (a self-test's grid) must not reach floor().
    const double len = noteLen > 0 && std::isfinite(noteLen) ? noteLen : 1;
    const double base = std::min(len, 1.0);
    if (!note)
        return base;
    const double byLength = gridOf(note->l >= 1, note->l);
    const double byStart = gridOf(std::floor(note->s) == note->s, note->s - std::floor(note->s));
    return std::min({base, byLength, byStart});
}

double Edit::rollSnapIn(const model::Pattern& pattern, double pitch, int direction)
{
    const double x = std::isnan(pitch) ? pitch : std::clamp(pitch, kLowPitch, kHighPitch);
    const std::vector<double> pcs = keyPcsOf(pattern);
    if (pcs.empty())
        return x;
    const auto fits = [&](double c) { return c >= kLowPitch && c <= kHighPitch && inClasses(pcs, c); };
    if (direction == 0) {
        // Below first: a tie between a pitch below and one above goes down.
        for (int i = 0; i < 12; ++i) {
            if (fits(x - i))
                return x - i;
            if (fits(x + i))
                return x + i;
        }
        return x;
    }
    const double d = direction > 0 ? 1 : -1;
    for (int i = 0; i < 12; ++i)
        if (fits(x + i * d))
            return x + i * d;
    for (int i = 1; i < 12; ++i)
        if (fits(x - i * d))
            return x - i * d;
    return x;
}

// ------ Roll gestures

void Edit::rollPress(double time, double pitch, std::shared_ptr<model::Note> note, bool stretch)
{
    // Two presses without a release would fold the first gesture into the second's step.
    if (gesture)
        rollRelease();
    const auto pattern = hub.rollSeqPtr();
    if (!pattern || divOn(*pattern))
        return;
    if (!note && (std::isnan(time) || std::isnan(pitch)))
        return;
    seq::xfBegin(*pattern);
    const double n = hub.rollViewNum();

    if (note) {
        selectedNote = note;
        gesture = RollGesture{n, stretch ? "size" : "move", note, note->s, note->p};
        if (!stretch)
            rollAudition(inKey(*pattern, note->p));
        hub.hooks.roll();
        return;
    }

    const double p = rollSnapIn(*pattern, pitch, 0);
    const double len = noteLen > 0 && std::isfinite(noteLen) ? noteLen : 1;
    const double g = rollGrid(nullptr);
    const double start = std::clamp(std::floor(time / g) * g, 0.0, kPatternSteps - g);
    auto drawn = std::make_shared<model::Note>();
    drawn->s = start;
    drawn->l = std::min(len, kPatternSteps - start);
    drawn->p = p;
    drawn->v = 1;
    drawn->r = 0;
    tv8PutNote(*pattern, drawn);
    selectedNote = drawn;
    gesture = RollGesture{n, "new", drawn, drawn->s, drawn->p};
    rollAudition(p);

    const double e = std::clamp(std::floor(start) + 1, 1.0, kPatternSteps);
    if (n == hub.editingSeq) {
        hub.selectedStep = e;
        hub.hooks.updateKbSelectedStepLabel();
    } else if (!transport.playing()) {
        hub.editingSeq = n;
        selection.setPatternSelection(n, n);
        hub.selectedStep = e;
        hub.renderAll();
    }
    hub.hooks.roll();
}

void Edit::rollMoveBy(double dt, double dp)
{
    if (!gesture || gesture->mode != "move" || !gesture->note)
        return;
    const auto pattern = hub.rollSeqPtr();
    if (!pattern)
        return;
    model::Note& note = *gesture->note;
    const double g = rollGrid(&note);
    double start = gesture->s0 + model::jsRound(dt / g) * g;
    start = std::max(std::min(start, kPatternSteps - note.l), 0.0);
    if (std::isnan(start))
        start = note.s;

    double pitch = note.p;
    const double r = model::jsRound(dp);
    if (r != 0 && !std::isnan(r))
        // Rows grow downwards: a positive offset lowers the pitch, so the search goes down first.
        pitch = rollSnapIn(*pattern, inKey(*pattern, gesture->p0) - r, r < 0 ? 1 : -1);

    const bool moved = !same(start, note.s);
    const bool pitched = !same(pitch, note.p);
    if (!moved && !pitched)
        return;
    if (moved)
        note.s = start;
    if (pitched) {
        note.p = pitch;
        rollAudition(pitch);
    }
    hub.hooks.roll();
}

void Edit::rollSizeTo(double time)
{
    if (!gesture || (gesture->mode != "size" && gesture->mode != "new") || !gesture->note)
        return;
    model::Note& note = *gesture->note;
    const double g = rollGrid(&note);
    double len = std::floor(time / g) * g + g - note.s;
    len = std::max(std::min(len, kPatternSteps - note.s), g);
    if (std::isnan(len) || len == note.l)
        return;
    note.l = len;
    hub.hooks.roll();
}

void Edit::rollRelease()
{
    if (!gesture)
        return;
    const RollGesture ended = std::move(*gesture);
    gesture.reset();
    const model::PatternRow& song =
        hub.viewSong ? *hub.viewSong : hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    const auto pattern = model::isPatternNumber(song, ended.num) ? song[static_cast<std::size_t>(ended.num) - 1] : nullptr;
    if (pattern) {
        const auto& notes = pattern->part.notes;
        if (ended.note && std::find(notes.begin(), notes.end(), ended.note) != notes.end())
            tv8PutNote(*pattern, ended.note); // a note moved onto another replaces it
        if (seq::xfEnd(*pattern, false, hub.xfStamp))
            rollEdited();
    }
    hub.hooks.roll();
}

void Edit::rollDeleteNote(const std::shared_ptr<model::Note>& note)
{
    const auto pattern = hub.rollSeqPtr();
    if (!pattern || divOn(*pattern))
        return;
    auto& notes = pattern->part.notes;
    if (note && pattern->part.usesNotes && std::find(notes.begin(), notes.end(), note) != notes.end()) {
        const bool pushed = seq::xfOp(
            *pattern, [&] { notes.erase(std::remove(notes.begin(), notes.end(), note), notes.end()); }, false,
            hub.xfStamp);
        if (pushed)
            rollEdited();
    }
    if (selectedNote == note)
        selectedNote.reset();
    hub.hooks.roll();
}

void Edit::rollClear()
{
    if (const auto pattern = hub.rollSeqPtr()) {
        const bool pushed = seq::xfOp(
            *pattern,
            [&] {
                pattern->part.notes.clear();
                pattern->part.usesNotes = true;
            },
            false, hub.xfStamp);
        if (pushed)
            rollEdited();
    }
    selectedNote.reset();
    hub.hooks.roll();
}

void Edit::rollAudition(double pitch)
{
    const auto pattern = hub.rollSeqPtr();
    const double x = std::trunc(pitch + (pattern ? pattern->part.noteOffset : 0));
    // Checked before the conversion: a NaN or infinite pitch has no note number.
    if (!(x >= 0 && x <= 127))
        return;
    const int note = static_cast<int>(x);
    input.noteOn(note, 100);
    // Each preview ends on its own timer, so overlapping previews all end.
    hub.loop.add([this, note] { input.noteOff(note); }, kPreviewMs, false);
}

void Edit::setEntryStep(double step)
{
    if (std::isnan(step))
        return;
    const double n = hub.rollViewNum();
    const double e = std::clamp(step, 1.0, kPatternSteps);
    if (n == hub.editingSeq) {
        hub.selectedStep = e;
        hub.hooks.updateKbSelectedStepLabel();
        return;
    }
    if (transport.playing())
        return;
    hub.editingSeq = n;
    selection.setPatternSelection(n, n);
    hub.selectedStep = e;
    hub.renderAll();
}

void Edit::forgetGestures()
{
    selectedNote.reset();
    gesture.reset();
    velDrag.reset();
}

// ------ VEL strip

void Edit::velBegin()
{
    velDrag = VelGesture{hub.rollSeqPtr(), true};
    if (velDrag->pattern)
        seq::xfBegin(*velDrag->pattern);
}

void Edit::velPaint(double step, double value)
{
    if (!velDrag || !velDrag->active || std::isnan(step) || std::isnan(value))
        return;
    const auto pattern = hub.rollSeqPtr();
    if (!pattern)
        return;
    const double v = std::clamp(value, 0.0, 1.0);
    const double s = std::floor(std::clamp(step, 0.0, kPatternSteps - 1));
    if (!divOn(*pattern)) {
        bool changed = false;
        for (const auto& n : pattern->part.notes)
            if (std::floor(n->s) == s && !same(n->v, v)) {
                n->v = v; // the notes of a chord move together
                changed = true;
            }
        if (changed)
            hub.hooks.roll();
        return;
    }
    // With DIV the written notes stay; the lens gives the step's pieces their velocity.
    const auto& played = seq::xfPlayNotes(*pattern);
    const bool hit = std::any_of(played.begin(), played.end(), [&](const auto& n) { return std::floor(n->s) == s; });
    if (!hit)
        return;
    seq::xfOf(*pattern).divVel[static_cast<int>(s)] = v;
    hub.hooks.roll();
}

void Edit::velEnd()
{
    if (velDrag && velDrag->active && velDrag->pattern) {
        seq::xfEnd(*velDrag->pattern, false, hub.xfStamp);
        velDrag->pattern.reset();
        hub.hooks.roll();
    }
    velDrag.reset();
}

// ------ APPLY, heard edits, voicing

void Edit::applyNoteOffset()
{
    const model::PatternRow& song =
        hub.viewSong ? *hub.viewSong : hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    if (!model::isPatternNumber(song, hub.editingSeq))
        return;
    model::Pattern& pattern = *song[static_cast<std::size_t>(hub.editingSeq) - 1];
    const double off = pattern.part.noteOffset;
    // An offset read from a file may be infinite; it would pin every pitch to an end.
    if (off == 0 || !std::isfinite(off))
        return;
    std::vector<std::shared_ptr<model::Note>> notes;
    notes.reserve(pattern.part.notes.size());
    for (const auto& n : pattern.part.notes) {
        auto moved = std::make_shared<model::Note>(*n);
        moved->p = shifted(n->p, off);
        notes.push_back(std::move(moved));
    }
    pattern.part.notes = std::move(notes);
    // The stored snapshots carry no offset of their own: they move with the notes, or an
    // UNDO, ORIGINAL, MEM recall or RESET would bring back the old pitches under offset 0.
    forEachStoredList(pattern, [&](std::vector<model::Note>& list) {
        for (model::Note& n : list)
            n.p = shifted(n.p, off);
    });
    pattern.part.noteOffset = 0;
    if (hub.readOnlyView())
        hub.doItHeard();
    hub.hooks.renderSeqParams();
    hub.renderAll();
}

void Edit::rollEdited()
{
    if (hub.readOnlyView())
        hub.doItHeard();
}

void Edit::setVoicing(bool single)
{
    hub.slots[static_cast<std::size_t>(hub.activeSlot)].single = single;
    hub.hooks.paintSlots();
}

// ------ The hub's own note entry

std::shared_ptr<model::Note> Edit::rollAddNote(double time, double pitch, double grid)
{
    const double saved = noteLen;
    noteLen = grid;
    rollPress(time, pitch, nullptr, false);
    auto held = gesture ? gesture->note : nullptr;
    rollRelease();
    noteLen = saved;
    return held;
}

void Edit::rollRemoveNote(const std::shared_ptr<model::Note>& note)
{
    rollDeleteNote(note);
}

} // namespace tv8::app
