// The sets undo list's bound.
#include "model/Sets.h"

namespace tv8::seq {

void pushSetsStep(Sets& sets, SetsSnap snap)
{
    sets.undo.push_back(std::move(snap));
    if (sets.undo.size() > kSetsUndoLimit)
        sets.undo.erase(sets.undo.begin(), sets.undo.end() - static_cast<std::ptrdiff_t>(kSetsUndoLimit));
}

} // namespace tv8::seq
