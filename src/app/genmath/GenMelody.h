#pragma once
// Motif and melody builders of a variation: a short motif from the accent grid and the
// mood's contour, and melodies that grow from it or develop the idea's own line through
// answers, restatements and edits. The helpers are exposed for tests.
#include <vector>

#include "app/genmath/GenFrame.h"

namespace tv8::app::gen {

// A short motif for bar `bar`: whole-step starts below len, pitches in low..high (folded
// once by three scale steps), lengths 99 still to be cut.
GLine mkMotif(const Analysis& analysis, const Mood& mood, int bar, GenRng& rng, double low,
              double high, double len);

// From x, `dir` one semitone at a time (at most 12) until the pitch class is in the scale.
double scaleStep(double x, double dir, const std::vector<double>& scale);
// The variation's scale: (key + degree) mod 12 for the mode in `modeMinor`.
std::vector<double> variationScale(const Analysis& analysis);

struct MelodyRange {
    double low, high;
};
MelodyRange melodyRange(const Mood& mood);
double melodyLegato(double e);
// The interval from the first chord root of bar `from` to that of bar `to`, in −5..+6.
double barInterval(const Analysis& analysis, int from, int to);

// The answer of a line in bar b of `len` steps: its notes before len mirrored around the
// first pitch, the last one snapped to the root of the chord at len − 1.
GLine answerLine(const Analysis& analysis, int b, double len, const GLine& line);

} // namespace tv8::app::gen
