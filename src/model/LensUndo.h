#pragma once
// The TRANSFORM lens as edit history: snapshots of a pattern's notes and lens
// settings, the text key that tells whether an edit changed anything, one
// stamped undo step per edit or gesture, and the way back to the first state.
// Every caller holds the hub's lock; nothing here keeps state of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Lens.h"
#include "model/Note.h"

namespace tv8::model {
struct Pattern;
} // namespace tv8::model

namespace tv8::seq {

// The undo stamp counter that lens steps and sets steps share, so the one UNDO
// can tell which step is newer. Drawing adds 1: stamps run 1, 2, 3 ...
struct XfStamp {
    double count = 0; // the last stamp given out
};

// The pattern's lens, made with the defaults when it has none.
tv8::model::Xf& xfOf(tv8::model::Pattern& pattern);

// Note values: s, l, p, v copied; r only when above 1, else 0; both flags lowered.
std::vector<tv8::model::Note> xfCloneNotes(const std::vector<std::shared_ptr<tv8::model::Note>>& notes);

// The pattern's notes and lens settings (the default lens when it has none) and
// its direction; no stamp. Never creates a lens.
tv8::model::XfSnap xfSnap(const tv8::model::Pattern& pattern);

// Equal keys mean "nothing changed": the direction and the stamp are left out,
// the order of the notes does not count and ratchet 0 reads as 1.
std::string xfKey(const tv8::model::XfSnap& snap);

// Puts the snapshot's notes (as new, cleaned notes) and lens settings into the
// pattern, and its direction when withDir. The history stays as it is.
void xfApply(tv8::model::Pattern& pattern, const tv8::model::XfSnap& snap, bool withDir);

// Stamps the snapshot and appends it to the undo list, dropping the oldest
// steps beyond kXfUndoLimit.
void xfPushUndo(tv8::model::Pattern& pattern, tv8::model::XfSnap snap, XfStamp& stamp);

// Runs one edit as one undo step; records it only when the key changed. With
// markOrig the first recorded step also becomes `orig`. `edit` must be set.
bool xfOp(tv8::model::Pattern& pattern, const std::function<void()>& edit, bool markOrig, XfStamp& stamp);

// A gesture: xfBegin keeps the state it starts from; xfEnd records one step back
// to it when the gesture changed anything. xfEnd always closes the gesture.
void xfBegin(tv8::model::Pattern& pattern);
bool xfEnd(tv8::model::Pattern& pattern, bool markOrig, XfStamp& stamp);

// Takes the newest step back; the playhead direction stays.
bool xfUndo(tv8::model::Pattern& pattern);

// Restores `orig`, direction included, as one undo step when it changes
// anything. True whenever `orig` exists.
bool xfOriginal(tv8::model::Pattern& pattern, XfStamp& stamp);

} // namespace tv8::seq
