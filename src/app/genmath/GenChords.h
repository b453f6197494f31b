#pragma once
// Chord and pad builders of a variation: close chords voiced in the part's register, led
// smoothly from chord to chord, with the mood's added tone and the technique's rhythm.
#include <vector>

#include "app/genmath/GenFrame.h"

namespace tv8::app::gen {

// A chord strike before voicing.
struct Hit {
    double start = 0;
    double length = 0;
};

// The chord's pitches in lo..hi, lowest first, nearest to `previous` (null: none).
std::vector<double> voicing(const Seg& seg, const std::vector<double>* previous, double lo,
                            double hi, double tone);

} // namespace tv8::app::gen
