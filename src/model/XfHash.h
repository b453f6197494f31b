#pragma once
// The one deterministic hash every seeded choice is drawn from.

namespace tv8::seq {

// Each argument acts as its ECMAScript ToInt32 value (NaN and infinities as 0,
// fractions truncated, wrapped modulo 2^32). The result is u / 2^32 for a
// 32-bit u, so it lies in [0, 1) and holds u exactly.
double xfHash(double a, double b, double c, double d);

} // namespace tv8::seq
