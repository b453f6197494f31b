#pragma once
// File numbers that the record keeps as 32-bit whole numbers. A file may hold any
// double, and converting one outside the int32 range is undefined behaviour, so
// every such conversion goes through here.
#include <cstdint>

namespace tv8::project {

// x rounded to the nearest whole number, halves away from zero, as a double.
double roundWhole(double x);

// roundWhole(x) saturated to the int32 range; NaN gives 0.
std::int32_t toWhole(double x);

} // namespace tv8::project
