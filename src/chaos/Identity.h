#pragma once
// The identity score: how much of the source is still recognisable in a result, from 0
// (nothing) to 1 (the same), weighted by the group that made the change.
#include <string>
#include <vector>

#include "chaos/Analysis.h"

namespace tv8::chaos {

// a: the source's analysis, b: the result's, made with the same window length.
// group "rhythm" or "melody" selects that group's weights; any other text the general ones.
double chIdentity(const Analysis& a, const Analysis& b, const std::string& group);

// The order in which a script object lists these numeric keys: first occurrences only
// (-0 as 0, NaN once), whole numbers 0 <= k < 4294967295 ascending, then the rest as first seen.
std::vector<double> jsKeyOrder(const std::vector<double>& keys);

} // namespace tv8::chaos
