#pragma once

// Sine, cosine, tangent and arctangent of glibc's IBM accurate routines (the ones glibc
// 2.28 and later use), carried here so the drums and synths give the same
// samples on every platform. Double arithmetic with written-out fused
// multiply-adds; no other libm calls.

namespace tv8 {

double glibc_sin(double x);
double glibc_cos(double x);
double glibc_tan(double x);
double glibc_atan(double x);

// Up to four sines at once, out[j] with the bits of glibc_sin(x[j]) for j < n:
// the same operations lane by lane, in AVX2 where the processor has it and FMA
// is in use, else one after the other. x must hold four readable values even
// when n is smaller (the extra ones are ignored); out must have room for four.
void glibc_sin_lanes(const double* x, double* out, int n);

// All are built twice, plain and for processors with FMA and SSE4.1; the
// second runs where the processor has both. The two give the same bits, only
// the speed differs. Forcing the plain build (tests) affects every thread and
// the exponentials and logarithms of GlibcMath too.
bool glibcTrigUsesHardware();
void glibcTrigForcePlain(bool plainOnly);

} // namespace tv8
