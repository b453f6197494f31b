// ns per call of each exact-maths routine next to the platform libm's.
#include "audio/Fdlibm.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace cf = tv8::cfdlibm;

// Builds 1024 uniform samples in [lo, hi). The fixed seed gives every run, and both sides of a
// pair over the same range, the same inputs.
std::vector<double> inputs(double lo, double hi)
{
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> d(lo, hi);
    // 1024 is a power of two, so the callers can wrap an index with a mask of 1023 instead of a
    // modulo.
    std::vector<double> v(1024);
    for (double& x : v)
        x = d(rng);
    return v;
}

template <typename F>
void unary(benchmark::State& state, F f, double lo, double hi)
{
    std::vector<double> xs = inputs(lo, hi);
    size_t i = 0;
    for (auto _ : state) {
        // i++ & 1023 cycles through 0..1023, so at i = 1025 it reads xs[1]. Passing x through
        // DoNotOptimize first hides its value, so the call cannot be folded or hoisted out of the
        // loop.
        double x = xs[i++ & 1023];
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(f(x));
    }
}

template <typename F>
void binary(benchmark::State& state, F f, double lo, double hi, double ylo, double yhi)
{
    std::vector<double> xs = inputs(lo, hi), ys = inputs(ylo, yhi);
    size_t i = 0;
    for (auto _ : state) {
        // Multiplying by 7, an odd number, permutes the indices mod 1024, so y walks ys in another
        // order and the x, y pairs differ from equal indices. For example, i = 147 pairs xs[147]
        // with ys[1029 & 1023] = ys[5].
        double x = xs[i & 1023], y = ys[(i * 7) & 1023];
        i++;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(f(x, y));
    }
}

// Registers two benchmarks over the same range: name_exact calls the cfdlibm routine and name_libm
// the std one, so their timings print side by side.
#define PAIR1(name, lo, hi)                                                                            \
    BENCHMARK_CAPTURE(unary, name##_exact, [](double x) { return cf::name(x); }, lo, hi);              \
    BENCHMARK_CAPTURE(unary, name##_libm, [](double x) { return std::name(x); }, lo, hi)

PAIR1(sin, -10.0, 10.0);
PAIR1(cos, -10.0, 10.0);
// Each range stays inside its function's domain: tan within (-pi/2, pi/2) away from its poles, the
// logs on positive values, acosh from 1, and atanh short of ±1.
PAIR1(tan, -1.5, 1.5);
PAIR1(asin, -1.0, 1.0);
PAIR1(acos, -1.0, 1.0);
PAIR1(atan, -10.0, 10.0);
PAIR1(exp, -20.0, 20.0);
PAIR1(expm1, -2.0, 2.0);
PAIR1(log, 1e-3, 1e3);
PAIR1(log2, 1e-3, 1e3);
PAIR1(log10, 1e-3, 1e3);
PAIR1(log1p, -0.5, 10.0);
PAIR1(sinh, -5.0, 5.0);
PAIR1(cosh, -5.0, 5.0);
PAIR1(tanh, -5.0, 5.0);
PAIR1(asinh, -10.0, 10.0);
PAIR1(acosh, 1.0, 10.0);
PAIR1(atanh, -0.99, 0.99);
PAIR1(cbrt, -1e3, 1e3);

// x starts at 0, so pow never gets a negative base with a fractional exponent, which would give
// NaN.
BENCHMARK_CAPTURE(binary, pow_exact, [](double x, double y) { return cf::pow(x, y); }, 0.0, 10.0, -4.0, 4.0);
BENCHMARK_CAPTURE(binary, pow_libm, [](double x, double y) { return std::pow(x, y); }, 0.0, 10.0, -4.0, 4.0);
BENCHMARK_CAPTURE(binary, atan2_exact, [](double x, double y) { return cf::atan2(x, y); }, -10.0, 10.0, -10.0, 10.0);
BENCHMARK_CAPTURE(binary, atan2_libm, [](double x, double y) { return std::atan2(x, y); }, -10.0, 10.0, -10.0, 10.0);

// glibc's IBM sine and cosine copy (fused multiply-adds through std::fma) against libm.
BENCHMARK_CAPTURE(unary, glibc_sin_copy, [](double x) { return tv8::glibc_sin(x); }, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, glibc_sin_libm, [](double x) { return std::sin(x); }, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, glibc_cos_copy, [](double x) { return tv8::glibc_cos(x); }, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, glibc_cos_libm, [](double x) { return std::cos(x); }, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, glibc_tan_copy, [](double x) { return tv8::glibc_tan(x); }, -1.5, 1.5);
BENCHMARK_CAPTURE(unary, glibc_tan_libm, [](double x) { return std::tan(x); }, -1.5, 1.5);

// glibc's exponentials, logarithms and powers, copied the same way, against libm.
#define GLIBC_PAIR1(name, lo, hi)                                                                      \
    BENCHMARK_CAPTURE(unary, glibc_##name##_copy, [](double x) { return tv8::glibc_##name(x); }, lo, hi); \
    BENCHMARK_CAPTURE(unary, glibc_##name##_libm, [](double x) { return std::name(x); }, lo, hi)

// These pairs are named glibc_name_copy and glibc_name_libm. The libm side repeats the std calls
// above, timed again beside each copy.
GLIBC_PAIR1(exp, -20.0, 20.0);
GLIBC_PAIR1(exp2, -20.0, 20.0);
GLIBC_PAIR1(expm1, -2.0, 2.0);
GLIBC_PAIR1(log, 1e-3, 1e3);
GLIBC_PAIR1(log2, 1e-3, 1e3);
GLIBC_PAIR1(log10, 1e-3, 1e3);
GLIBC_PAIR1(tanh, -5.0, 5.0);
BENCHMARK_CAPTURE(binary, glibc_pow_copy, [](double x, double y) { return tv8::glibc_pow(x, y); }, 0.0, 10.0, -4.0, 4.0);
BENCHMARK_CAPTURE(binary, glibc_pow_libm, [](double x, double y) { return std::pow(x, y); }, 0.0, 10.0, -4.0, 4.0);

// The float wrappers the compressor and filters call.
BENCHMARK_CAPTURE(binary, powf_exact, [](double x, double y) { return cf::powf(float(x), float(y)); }, 0.0, 10.0, -4.0, 4.0);
// The double-to-float casts sit inside both lambdas, so each side pays for them. std::pow and
// std::exp with float arguments pick the float overloads.
BENCHMARK_CAPTURE(binary, powf_libm, [](double x, double y) { return std::pow(float(x), float(y)); }, 0.0, 10.0, -4.0, 4.0);
BENCHMARK_CAPTURE(unary, expf_exact, [](double x) { return cf::expf(float(x)); }, -20.0, 20.0);
BENCHMARK_CAPTURE(unary, expf_libm, [](double x) { return std::exp(float(x)); }, -20.0, 20.0);

} // namespace
