#pragma once
// Key finding: a Krumhansl-Schmuckler correlation of a pitch-class histogram (weighted
// by length, a quarter step at least) with the Krumhansl-Kessler profiles over the 24
// keys. Ties go to the lower root, then to major.
#include <array>
#include <vector>

#include "chaos/ChNote.h"
#include "chaos/Context.h"

namespace tv8::chaos {

struct Key {
    double score = -2;       // correlation of the chosen key; -2 when never computed
    double root = 0;         // root pitch class, 0..11
    bool minor = false;
    std::vector<double> pcs; // the scale's pitch classes in scale order
};

// Indexed by semitones above the root.
inline constexpr std::array<double, 12> CH_KK_MAJ = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                     2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr std::array<double, 12> CH_KK_MIN = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                     2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Notes with a fractional or non-numeric pitch class are left out.
Key chKey(const std::vector<ChNote>& notes);
// As chKey, with the context's tones added by weight; a non-empty keyPcs replaces the
// scale (and the root when the found root is not among them).
Key chKeyCtx(const std::vector<ChNote>& notes, const Context& ctx);

} // namespace tv8::chaos
