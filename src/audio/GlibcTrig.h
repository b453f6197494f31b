#pragma once

// Sine and cosine of glibc's IBM accurate routines (the ones glibc 2.28 and later
// use for sin and cos), carried here so the drum oscillators give the same
// samples on every platform. Plain double arithmetic, no FMA, no libm calls.

namespace tv8 {

double glibc_sin(double x);
double glibc_cos(double x);

} // namespace tv8
