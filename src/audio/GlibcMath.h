#pragma once

// Exponentials, logarithms, powers and tanh as this machine's glibc 2.36
// computes them on processors with FMA, carried here so the engines give the
// same samples on every x86-64 machine, with or without FMA, whatever its libm.
// Like GlibcTrig, each is built plain and for FMA processors with the same bits;
// glibcTrigForcePlain switches both.

namespace tv8 {

double glibc_exp(double x);
double glibc_exp2(double x);
double glibc_expm1(double x);
double glibc_log(double x);
double glibc_log2(double x);
double glibc_log10(double x);
double glibc_pow(double x, double y);
// glibc_pow(2, y) and glibc_pow(10, y), bit for bit, without working out the
// base's logarithm on every call.
double glibc_pow_base2(double y);
double glibc_pow_base10(double y);
double glibc_tanh(double x);

// Four powers x[i]^y of one exponent at once, each with the bits of
// glibc_pow(x[i], y): the same operations lane by lane, in AVX2 where the
// processor has it and FMA is in use, else one after the other.
void glibc_pow4(const double* x, double y, double* out);
// The same for up to four: out[j] for j < n (x must hold four readable values,
// out must have room for four).
void glibc_pow_lanes(const double* x, double y, double* out, int n);
// n powers of one exponent, four to a step as glibc_pow4: one call and one
// choice of build for a batch. x must hold n rounded up to a multiple of four
// readable values (the extra ones are ignored), out must have room for as many.
void glibc_pow_many(const double* x, double y, double* out, int n);

// n of glibc_pow_base2(y[j]) or glibc_pow_base10(y[j]) at once, four to a step
// as glibc_pow_many: y must hold n rounded up to a multiple of four readable
// values (the extra ones are ignored), out must have room for as many.
void glibc_pow_base2_many(const double* y, double* out, int n);
void glibc_pow_base10_many(const double* y, double* out, int n);

// Up to four exp2s or tanhs at once, out[j] with the bits of glibc_exp2(x[j])
// or glibc_tanh(x[j]) for j < n, the same way. x must hold four readable
// values even when n is smaller (the extra ones are ignored); out must have
// room for four.
void glibc_exp2_lanes(const double* x, double* out, int n);
void glibc_tanh_lanes(const double* x, double* out, int n);

// Single precision (computed in double inside, as glibc does).
float glibc_expf(float x);
float glibc_exp2f(float x);
float glibc_log2f(float x);
float glibc_powf(float x, float y);
float glibc_sinf(float x);

} // namespace tv8
