// Lens snapshots, the change key and the lens undo steps.
#include "model/LensUndo.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

#include "model/Json.h"
#include "model/Pattern.h"
#include "model/SeqCore.h"

namespace tv8::seq {

using tv8::model::Note;
using tv8::model::Pattern;
using tv8::model::Xf;
using tv8::model::XfSnap;

namespace {

// What a snapshot keeps of a note: a ratchet of 1 or less (or NaN) is none, and
// a restored note is neither still recording nor fresh, or it would never play.
Note cleaned(const Note& n)
{
    Note c;
    c.s = n.s;
    c.l = n.l;
    c.p = n.p;
    c.v = n.v;
    // A ratchet of 2.5 stays 2.5, while 1, 0.5 and NaN all become 0, since any comparison with NaN
    // is false.
    c.r = n.r > 1 ? n.r : 0;
    return c;
}

} // namespace

Xf& xfOf(Pattern& pattern)
{
    if (!pattern.xf)
        pattern.xf.emplace();
    return *pattern.xf;
}

std::vector<Note> xfCloneNotes(const std::vector<std::shared_ptr<Note>>& notes)
{
    std::vector<Note> out;
    out.reserve(notes.size());
    for (const auto& n : notes)
        out.push_back(cleaned(*n));
    return out;
}

XfSnap xfSnap(const Pattern& pattern)
{
    // The pattern is const here, so reading its lens for the snapshot cannot add one.
    const Xf& lens = xfPeek(pattern);
    XfSnap s;
    s.notes = xfCloneNotes(pattern.part.notes);
    s.density = lens.density;
    s.prob = lens.prob;
    s.seed = lens.seed;
    s.div = lens.div;
    s.divVel = lens.divVel;
    // A live snapshot always carries its direction. Only snapshots read from a file can lack one,
    // and xfApply then keeps the pattern's own.
    s.hasDir = true;
    s.dir = pattern.direction;
    return s;
}

std::string xfKey(const XfSnap& snap)
{
    using tv8::json::jsNumber;
    std::vector<std::string> texts;
    texts.reserve(snap.notes.size());
    for (const Note& n : snap.notes)
        texts.push_back(jsNumber(n.s) + "," + jsNumber(n.p) + "," + jsNumber(n.l) + "," + jsNumber(n.v) + ","
                        + (n.r != 0 ? jsNumber(n.r) : std::string("1")));
    // Sorting the note texts makes the key independent of note order.
    std::sort(texts.begin(), texts.end());
    std::string key;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            key += ';';
        key += texts[i];
    }
    key += "|" + jsNumber(snap.density) + "|" + jsNumber(snap.prob) + "|" + jsNumber(snap.seed);
    // A div of 0 and a div of 1 add nothing, so both read as no division.
    if (snap.div > 1)
        key += "|div" + jsNumber(snap.div);
    for (const auto& [step, vel] : snap.divVel)
        key += "|v" + std::to_string(step) + ":" + jsNumber(vel);
    return key;
}

void xfApply(Pattern& pattern, const XfSnap& snap, bool withDir)
{
    Xf& lens = xfOf(pattern);
    std::vector<std::shared_ptr<Note>> notes;
    notes.reserve(snap.notes.size());
    for (const Note& n : snap.notes)
        notes.push_back(std::make_shared<Note>(cleaned(n)));
    pattern.part.notes = std::move(notes);
    // Raising usesNotes makes the pattern play the restored notes instead of its step values.
    pattern.part.usesNotes = true;
    lens.density = snap.density;
    lens.prob = snap.prob;
    lens.seed = snap.seed;
    lens.div = snap.div;
    lens.divVel = snap.divVel;
    if (withDir && snap.hasDir)
        pattern.direction = snap.dir;
}

void xfPushUndo(Pattern& pattern, XfSnap snap, XfStamp& stamp)
{
    Xf& lens = xfOf(pattern);
    // The counter is shared: at count 4, this step gets t = 5 and the count becomes 5.
    stamp.count += 1;
    snap.t = stamp.count;
    lens.undo.push_back(std::move(snap));
    // With a limit of L, pushing step L + 1 erases the oldest step, so the newest L remain.
    if (lens.undo.size() > tv8::model::kXfUndoLimit)
        lens.undo.erase(lens.undo.begin(),
                        lens.undo.end() - static_cast<std::ptrdiff_t>(tv8::model::kXfUndoLimit));
}

namespace {

// Records `before` as one step when the pattern no longer has its key.
bool recordIfChanged(Pattern& pattern, XfSnap before, bool markOrig, XfStamp& stamp)
{
    if (xfKey(before) == xfKey(xfSnap(pattern)))
        return false;
    xfPushUndo(pattern, std::move(before), stamp);
    // xfPushUndo went through xfOf, so the lens exists at this point.
    Xf& lens = *pattern.xf;
    // Only the first recorded step becomes orig; later calls with markOrig leave it as it is.
    if (markOrig && !lens.orig)
        lens.orig = lens.undo.back();
    return true;
}

} // namespace

bool xfOp(Pattern& pattern, const std::function<void()>& edit, bool markOrig, XfStamp& stamp)
{
    assert(edit && "xfOp needs an edit");
    if (!edit)
        return false; // an empty std::function would throw
    // The snapshot must be taken before the edit runs, or the recorded step would already hold the
    // edit's result.
    XfSnap before = xfSnap(pattern);
    edit();
    return recordIfChanged(pattern, std::move(before), markOrig, stamp);
}

void xfBegin(Pattern& pattern)
{
    // Calling xfBegin again before xfEnd replaces the starting state, so only the last xfBegin
    // counts.
    xfOf(pattern).pending = xfSnap(pattern);
}

bool xfEnd(Pattern& pattern, bool markOrig, XfStamp& stamp)
{
    Xf& lens = xfOf(pattern);
    if (!lens.pending)
        return false;
    XfSnap before = std::move(*lens.pending);
    // pending is cleared before the comparison, so the gesture is closed even when nothing
    // changed.
    lens.pending.reset();
    return recordIfChanged(pattern, std::move(before), markOrig, stamp);
}

bool xfUndo(Pattern& pattern)
{
    Xf& lens = xfOf(pattern);
    if (lens.undo.empty())
        return false;
    const XfSnap last = std::move(lens.undo.back());
    lens.undo.pop_back();
    // withDir is false, so undo restores notes and lens settings but leaves the playhead direction
    // as it is.
    xfApply(pattern, last, false);
    return true;
}

bool xfOriginal(Pattern& pattern, XfStamp& stamp)
{
    Xf& lens = xfOf(pattern);
    if (!lens.orig)
        return false;
    const XfSnap orig = *lens.orig;
    // Going through xfOp makes the restore an undoable step. markOrig is false, so orig stays the
    // same snapshot.
    xfOp(pattern, [&] { xfApply(pattern, orig, true); }, false, stamp);
    return true;
}

} // namespace tv8::seq
