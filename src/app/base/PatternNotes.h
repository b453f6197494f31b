#pragma once
// The primitives that put, replace and remove the notes of one pattern. They read no hub
// state, so the editors and the live input (which sit at different heights) share them.
// Callers hold the hub's lock, because the patterns belong to the hub. The note list keeps
// insertion order, which decides the order notes of one step are sent in.
#include <memory>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app {

// The step grid's rest.
constexpr double kRest = 255;

// The pattern's note list; a pattern still on its step grid is switched to notes first,
// with an empty list (the grid itself is left as it is).
std::vector<std::shared_ptr<tv8::model::Note>>& patNotes(tv8::model::Pattern& pattern);
// Clears grid cell `step` and removes the notes on it, except those in `keep`. A step
// outside 0..15 does nothing; a fractional one clears no cell, only its notes.
void tv8ReplaceStep(tv8::model::Pattern& pattern, double step,
                    const std::vector<std::shared_ptr<tv8::model::Note>>& keep);
// Adds `note` (once) and removes every other note on its step and pitch; a null note does
// nothing. Returns `note`.
std::shared_ptr<tv8::model::Note> tv8PutNote(tv8::model::Pattern& pattern,
                                             std::shared_ptr<tv8::model::Note> note);

} // namespace tv8::app
