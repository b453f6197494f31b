#pragma once
// ENERGY shaping of a note list: a positive amount makes a part busier, higher,
// shorter and louder, a negative one sparser, lower, longer and softer. Every
// random choice is a hash of the seed and a note's onset, so equal inputs give
// equal notes.
#include <string>
#include <vector>

#include "model/Note.h"

namespace tv8::seq::energy {

using tv8::model::Note;

// Shared with the groove shaping.
// Onsets within this distance are one onset.
inline constexpr double kOnsetTol = 0.001;
// Nearest integer, halves away from zero.
double roundHalfAway(double x);
// The span used for wrap-around: the given span when it is a positive finite
// number, else 16.
double spanOf(double span);
// The distinct onsets in list order (a note joins the first collected onset
// within kOnsetTol), then sorted ascending.
std::vector<double> onsets(const std::vector<Note>& notes);
bool atOnset(double s, double onset);
// Whether an onset lies on the step grid (within 0.01 of a whole step).
bool onGrid(double o);
// The distance from s to the next onset, wrapping to the next cycle's first
// onset when none follows. `sortedOnsets` must not be empty.
double gapAfter(const std::vector<double>& sortedOnsets, double s, double span);

// The notes shaped by amount (limited to -1..1; |amount| < 1e-9, a NaN amount
// or an empty list returns the list untouched). `role` selects the register
// and the gentler treatment of "PAD" and "BASS"; `span` is the pattern length.
std::vector<Note> apply(std::vector<Note> notes, double amount, const std::string& role,
                        double span, double seed);

// A 0..1 rating of how energetic a note list is.
double score(const std::vector<Note>& notes, double span);

} // namespace tv8::seq::energy
