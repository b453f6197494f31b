// Tidying the lens of a pattern read from a file.
#include "project/LoadedLens.h"

#include <iterator>
#include <vector>

namespace tv8::project {
namespace {

using tv8::model::Note;
using tv8::model::XfSnap;

void cleanNotes(std::vector<Note>& notes)
{
    for (Note& n : notes) {
        n.r = n.r > 1 ? n.r : 0; // NaN, fractions and 1 mean no ratchet
        n.rec = false;
        n._fresh = false;
    }
}

void cleanSnap(std::optional<XfSnap>& snap)
{
    if (snap)
        cleanNotes(snap->notes);
}

} // namespace

void tidyLoadedLens(tv8::model::Pattern& pattern)
{
    if (!pattern.xf)
        return;
    tv8::model::Xf& xf = *pattern.xf;
    // The newest steps are at the end.
    if (xf.undo.size() > kLensUndoMax)
        xf.undo.erase(xf.undo.begin(), xf.undo.end() - static_cast<std::ptrdiff_t>(kLensUndoMax));
    for (XfSnap& s : xf.undo)
        cleanNotes(s.notes);
    cleanSnap(xf.orig);
    for (auto& d : xf.dumps)
        cleanSnap(d);
    cleanSnap(xf.pending);
}

} // namespace tv8::project
