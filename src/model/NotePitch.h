#pragma once
// The pitch a written note sounds at, and the pattern numbers the transport may index a
// pattern list with. Pure functions of model data.
#include <cmath>
#include <cstddef>

#include "model/Pattern.h"

namespace tv8::model {

// The pitch snapped to the scale built on pitch class 0: the nearest scale tone, the lower
// one at equal distance. A scale that names no entry of the scale table, and a pitch with
// a fraction, leave the pitch unchanged.
double tv8ScaleQ(double pitch, double scale);

// tv8ScaleQ(value, part scale) + the part's note offset.
double soundPitch(const tv8::model::Pattern& pattern, double value);

// Whether `number` (1-based, held as a double) names a pattern of the list. Pattern numbers
// come from sessions, projects and knobs; one that is not a whole number in range must not
// reach an index.
inline bool isPatternNumber(const tv8::model::PatternRow& row, double number)
{
    return number >= 1 && number <= static_cast<double>(row.size()) && std::floor(number) == number &&
           row[static_cast<std::size_t>(number) - 1] != nullptr;
}

} // namespace tv8::model
