#pragma once
// The one step that tidies a pattern's lens after it is read from a file, shared
// by the project and session readers. Files may hold what the program never
// makes: a lens undo list longer than the program keeps, and snapshot notes
// still flagged as recording or fresh, which a restore would bring back as notes
// that never play. Program-made lenses already follow these rules, so a written
// and re-read pattern keeps its bytes.
#include <cstddef>

#include "model/Pattern.h"

namespace tv8::project {

// The most lens undo steps a pattern keeps.
inline constexpr std::size_t kLensUndoMax = 64;

// Drops the oldest undo steps beyond kLensUndoMax and cleans the notes of every
// snapshot (undo, orig, memories, pending) by tv8::model::cloneNotes's rule:
// flags cleared, the ratchet count kept only above 1.
void tidyLoadedLens(tv8::model::Pattern& pattern);

} // namespace tv8::project
