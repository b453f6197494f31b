#pragma once
// GROOVE shaping of a note list: a positive amount pushes notes one step early
// (anticipations), a negative one pulls off-beat notes onto the next stronger
// position. Deterministic from the seed.
#include <string>
#include <vector>

#include "model/Note.h"

namespace tv8::seq::groove {

using tv8::model::Note;

// Metric level of a whole step in a 16-step bar: 0 bar, 1 half bar, 2 beat,
// 3 other even step, 4 odd step (larger is weaker).
int level(double k);
// The nearest later position of a stronger level.
double nextStronger(double k);

// The notes with a share |amount| (limited to -1..1) of the possible moves
// applied. |amount| < 1e-9, a NaN amount, an empty list or the role "PAD"
// return the list untouched.
std::vector<Note> apply(std::vector<Note> notes, double amount, const std::string& role, double span,
                        double seed);

// How syncopated a list is: the level drop of every grid onset that nothing
// follows before its next stronger position.
double syncopation(const std::vector<Note>& notes, double span);

} // namespace tv8::seq::groove
