#pragma once
// The seeded generator every random choice of the pattern tools is drawn from, and the
// seed derivation. The same seed gives the same sequence on every platform: all
// arithmetic is on unsigned 32-bit integers.
#include <functional>

namespace tv8::chaos {

// Mulberry32 from the seed's ToUint32 value (0 acts as 0x9E3779B9). Each call of the
// result advances one shared state, so copies of the callable interleave one sequence.
// A draw returns a value in [0, 1) and allocates nothing.
std::function<double()> chRand(double seed);

// A derived seed, an unsigned 32-bit integer held in a double (may be 0).
double chSeedOf(double a, double b, double c);

} // namespace tv8::chaos
