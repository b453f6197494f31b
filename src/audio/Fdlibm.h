#pragma once

// Ports of fdlibm 5.3, the freely distributable IEEE 754 double-precision maths
// library, so that coefficients, curves and envelopes computed with them are
// the same bit for bit on every platform and compiler. Every routine works on
// the high and low 32-bit words of the double, as fdlibm does; nothing reads or
// writes errno and nothing calls the platform library except scalbn, floor and
// the hardware square root, which are exact.
//
// Deliberate differences from fdlibm 5.3 (both namespaces):
//  - domain errors return a fixed NaN: 0x7FF4000000000000 from acos, asin,
//    acosh, atanh, log, log2, log1p and pow; 0x7FF8000000000000 from log10 and
//    log10f. Log of zero returns -infinity as a constant;
//  - exp(1.0) returns 0x4005BF0A8B145769 directly, and exp/expm1 scale by a
//    power of two built from bits (finite up to the overflow threshold);
//  - tanh(x) = x for |x| < 2^-28, atan(x) = x for |x| < 2^-27;
//  - atan2 with |y/x| > 2^60 returns +-(pi/2 + pi_lo/2) whatever the sign of x;
//  - cbrt and log2 are the later fdlibm-derived (FreeBSD) revisions.
//
// tv8::cfdlibm serves the node layer and also has float wrappers; tv8::fdlibm
// serves the FM drums and the tape echo. The two return the same bits.

namespace tv8 {

namespace cfdlibm {

double acos(double x);
double acosh(double x);
double asin(double x);
double asinh(double x);
double atan(double x);
double atan2(double y, double x);
double atanh(double x);
double cbrt(double x);
double cos(double x);
double cosh(double x);
double exp(double x);
double expm1(double x);
double log(double x);
double log1p(double x);
double log2(double x);
double log10(double x);
// Performs no division by zero: quotients by zero are formed without dividing.
double pow(double x, double y);
double sin(double x);
double sinh(double x);
double tan(double x);
double tanh(double x);

// Reduces x to y[0] + y[1] in [-pi/4, pi/4]; returns the quadrant count n
// (x = n * pi/2 + y[0] + y[1]).
int __ieee754_rem_pio2(double x, double* y);
// tan(x + y) for iy = 1, -1/tan(x + y) for iy = -1; |x| <= ~pi/4.
double __kernel_tan(double x, double y, int iy);

// Widen to double, call the double routine once, round the result to float once.
float powf(float x, float y);
float expf(float x);
float log10f(float x);
float sinf(double x);
float asinf(double x);

} // namespace cfdlibm

namespace fdlibm {

double acos(double x);
double acosh(double x);
double asin(double x);
double asinh(double x);
double atan(double x);
double atan2(double y, double x);
double atanh(double x);
double cbrt(double x);
double fdlibm_cos(double x);
double cosh(double x);
double exp(double x);
double expm1(double x);
double log(double x);
double log1p(double x);
double log2(double x);
double log10(double x);
double fdlibm_sin(double x);
double sinh(double x);
double tan(double x);
double tanh(double x);
// tanh of each of n values, in place: the same bits as tanh one by one, four
// at a time where the processor has AVX2.
void tanh(double* values, int n);
int __ieee754_rem_pio2(double x, double* y);
double __kernel_tan(double x, double y, int iy);

namespace legacy {
// fdlibm's pow as written, divisions by zero included.
double pow(double x, double y);
} // namespace legacy

} // namespace fdlibm

} // namespace tv8
