// Roll view and SCALE TO GRID: the list the roll draws (DIV pieces, DENSITY outlines), the
// count of notes off the KEY, SCALE TO GRID as one lens undo step and UNDO SCALE.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Hub.h"
#include "app/edit/RollFit.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// True when the pitch class of x is not in pcs; the double remainder folds negatives into 0..12,
// so x = -1 gives (-1 + 12) rem 12 = 11. A fractional x matches no whole class and counts as off.
bool offKey(const std::vector<double>& pcs, double x)
{
    const double pc = model::jsRem(model::jsRem(x, 12) + 12, 12);
    return std::find(pcs.begin(), pcs.end(), pc) == pcs.end();
}

// Notes compared as the lens undo compares them: start, pitch, length, velocity and
// ratchet, in any order.
std::string notesKey(std::vector<model::Note> notes)
{
    model::XfSnap snap;
    snap.notes = std::move(notes);
    return seq::xfKey(snap);
}

} // namespace

// Empty without a shown pattern or with a pattern not on its note list. When the played list is
// DIV pieces, piece i takes its source note from the view by index and copies that note's _fresh
// flag.
std::vector<Edit::RollNote> Edit::rollShown()
{
    std::vector<RollNote> out;
    const auto pattern = hub.rollSeqPtr();
    if (!pattern || !pattern->part.usesNotes)
        return out;
    const auto kept = seq::xfDensityKeep(*pattern);
    const auto& played = seq::xfPlayNotes(*pattern);
    // The played list is a different vector from the pattern's own notes only when pieces are
    // shown.
    const bool pieces = &played != &pattern->part.notes;
    const model::DivView* view = pieces ? pattern->divView.get() : nullptr;
    out.reserve(played.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        RollNote r;
        r.note = *played[i];
        r.source = played[i];
        if (view && i < view->src.size()) {
            r.source = view->src[i];
            if (r.source)
                r.note._fresh = r.source->_fresh;
        }
        // A null keep set means the density outline keeps every note, so none is muted.
        r.muted = kept && !kept->count(played[i].get());
        out.push_back(std::move(r));
    }
    return out;
}

// Counts the pattern's own notes, not the pieces, with each pitch as the pattern's scale makes it
// sound; 0 without a pattern or with an empty KEY.
int Edit::rollOffKey()
{
    const auto pattern = hub.rollSeqPtr();
    if (!pattern)
        return 0;
    const std::vector<double> pcs = keyPcsOf(*pattern);
    if (pcs.empty())
        return 0;
    int count = 0;
    for (const auto& n : pattern->part.notes)
        if (offKey(pcs, inKey(*pattern, n->p)))
            ++count;
    return count;
}

void Edit::rollFitKey()
{
    // A zero here also covers a missing pattern and an empty KEY, so the pattern below is not
    // null.
    if (rollOffKey() == 0)
        return;
    const auto pattern = hub.rollSeqPtr();
    auto& notes = pattern->part.notes;
    const std::vector<double> pcs = keyPcsOf(*pattern);
    // Copied before any change, for UNDO SCALE.
    std::vector<model::Note> before = seq::xfCloneNotes(notes);

    std::vector<double> starts;
    starts.reserve(notes.size());
    for (const auto& n : notes)
        starts.push_back(n->s);
    // Pitches are fitted in start order, so a tie looks at the notes before and after in time;
    // fitted[k] belongs to notes[order[k]].
    const std::vector<std::size_t> order = rollStartOrder(starts);
    std::vector<double> heard;
    heard.reserve(order.size());
    for (const std::size_t i : order)
        heard.push_back(inKey(*pattern, notes[i]->p));
    const std::vector<double> fitted = rollFitPitches(heard, pcs);

    // The changes between xfBegin and xfEnd form one lens undo step.
    seq::xfBegin(*pattern);
    for (std::size_t k = 0; k < order.size(); ++k)
        notes[order[k]]->p = fitted[k];

    // Notes that now share start and pitch become one, keeping the larger values.
    std::vector<std::shared_ptr<model::Note>> merged;
    merged.reserve(notes.size());
    for (const auto& n : notes) {
        // The first note of a start and pitch in list order stays; later twins fold into it. Two
        // notes at s=0, p=5 with lengths 1 and 2 become one note of length 2.
        const auto twin = std::find_if(merged.begin(), merged.end(),
                                       [&](const auto& m) { return m->s == n->s && m->p == n->p; });
        if (twin == merged.end()) {
            merged.push_back(n);
            continue;
        }
        model::Note& k = **twin;
        k.l = model::jsMax(k.l, n->l);
        k.v = model::jsMax(k.v, n->v);
        k.r = model::jsMax(k.r, n->r);
    }
    notes = std::move(merged);
    pattern->part.usesNotes = true;
    // A selected note that was folded away is no longer in the list.
    if (selectedNote && std::find(notes.begin(), notes.end(), selectedNote) == notes.end())
        selectedNote.reset();
    seq::xfEnd(*pattern, false, hub.xfStamp);

    // The after copy lets UNDO SCALE apply only while the notes are unchanged since the fit.
    fitRecord = FitUndo{pattern, std::move(before), seq::xfCloneNotes(notes)};
    rollEdited();
    hub.hooks.roll();
}

bool Edit::rollFitUndoable()
{
    if (!fitRecord)
        return false;
    const auto pattern = fitRecord->pattern.lock();
    if (!pattern || pattern != hub.rollSeqPtr())
        return false;
    // The keys ignore order, so an edit of start, pitch, length, velocity or ratchet turns UNDO
    // SCALE off.
    return notesKey(seq::xfCloneNotes(pattern->part.notes)) == notesKey(fitRecord->after);
}

void Edit::rollFitUndo()
{
    if (!rollFitUndoable())
        return;
    const auto pattern = fitRecord->pattern.lock();
    seq::xfBegin(*pattern);
    std::vector<std::shared_ptr<model::Note>> notes;
    notes.reserve(fitRecord->before.size());
    // New note objects replace the list, so the old selected note no longer belongs to it and is
    // reset below.
    for (const model::Note& n : fitRecord->before)
        notes.push_back(std::make_shared<model::Note>(n));
    pattern->part.notes = std::move(notes);
    pattern->part.usesNotes = true;
    seq::xfEnd(*pattern, false, hub.xfStamp);
    fitRecord.reset();
    selectedNote.reset();
    hub.hooks.roll();
}

} // namespace tv8::app
