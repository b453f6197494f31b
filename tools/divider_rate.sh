#!/usr/bin/env bash
# What this processor's divider and square root take, for the floor under "brown"'s resting
# voices (docs/performance.md): nanoseconds per instruction and per lane of scalar, two-lane
# (SSE2) and four-lane (AVX) double divisions and square roots, independent (eight chains side
# by side: the unit's rate) and dependent (one chain: its latency), in the thread's processor
# time, so that time the machine gave to others is left out. Best of `rounds` runs of
# 2^24 operations each, with the load average beside it. Built with -mavx: run it on a
# processor with AVX. Not vectorised by the compiler, so the scalar rows stay scalar.
# Usage: tools/divider_rate.sh [rounds]   (5)
set -euo pipefail
rounds=${1:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/rate.cpp" <<'CPP'
#include <immintrin.h>
#include <time.h>
#include <cstdio>
#include <cstdlib>

static double now() { timespec t; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t); return t.tv_sec + 1e-9 * t.tv_nsec; }
static volatile double seed = 1.0000001, start = 1.5;
constexpr long kOps = 1L << 24;

// Each op(x) divides by (or takes the root of) a value near 1, so the values stay normal.
template <int Chains, typename V, typename Make, typename Op, typename Sink>
__attribute__((always_inline)) inline double run(Make make, Op op, Sink sink) {
    V x[Chains];
    for (int i = 0; i < Chains; ++i) x[i] = make(start + i);
    const V d = make(seed);
    const double t0 = now();
    for (long n = 0; n < kOps / Chains; ++n)
        for (int i = 0; i < Chains; ++i) x[i] = op(x[i], d);
    const double t = now() - t0;
    for (int i = 0; i < Chains; ++i) sink(x[i]);
    return 1e9 * t / kOps;
}

static double sinkValue = 0;
static void measure(int rounds) {
    auto s1 = [](double v) { return v; };
    auto s2 = [](double v) { return _mm_set1_pd(v); };
    auto s4 = [](double v) { return _mm256_set1_pd(v); };
    auto k1 = [](double v) { sinkValue += v; };
    auto k2 = [](__m128d v) { sinkValue += _mm_cvtsd_f64(v); };
    auto k4 = [](__m256d v) { sinkValue += _mm256_cvtsd_f64(v); };
    auto div1 = [](double x, double d) { return x / d; };
    auto div2 = [](__m128d x, __m128d d) { return _mm_div_pd(x, d); };
    auto div4 = [](__m256d x, __m256d d) { return _mm256_div_pd(x, d); };
    // sqrt(x) * d keeps the value near 1 without a division beside the root.
    auto sq1 = [](double x, double d) { return __builtin_sqrt(x) * d; };
    auto sq2 = [](__m128d x, __m128d d) { return _mm_mul_pd(_mm_sqrt_pd(x), d); };
    auto sq4 = [](__m256d x, __m256d d) { return _mm256_mul_pd(_mm256_sqrt_pd(x), d); };
    double best[12];
    for (double& b : best) b = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double t[12] = {run<8, double>(s1, div1, k1), run<8, __m128d>(s2, div2, k2), run<8, __m256d>(s4, div4, k4),
                        run<1, double>(s1, div1, k1), run<1, __m128d>(s2, div2, k2), run<1, __m256d>(s4, div4, k4),
                        run<8, double>(s1, sq1, k1), run<8, __m128d>(s2, sq2, k2), run<8, __m256d>(s4, sq4, k4),
                        run<1, double>(s1, sq1, k1), run<1, __m128d>(s2, sq2, k2), run<1, __m256d>(s4, sq4, k4)};
        for (int i = 0; i < 12; ++i) best[i] = t[i] < best[i] ? t[i] : best[i];
    }
    const char* what[2] = {"division", "square root (and a multiplication)"};
    const int lanes[3] = {1, 2, 4};
    const char* kind[3] = {"scalar   ", "2 lanes  ", "4 lanes  "};
    for (int w = 0; w < 2; ++w) {
        std::printf("%s, ns per instruction / per lane, best of %d:\n", what[w], rounds);
        for (int k = 0; k < 3; ++k)
            std::printf("   %s independent %5.2f / %5.2f   dependent %5.2f / %5.2f\n", kind[k], best[6 * w + k],
                        best[6 * w + k] / lanes[k], best[6 * w + 3 + k], best[6 * w + 3 + k] / lanes[k]);
    }
}

int main(int argc, char** argv) {
    measure(argc > 1 ? std::atoi(argv[1]) : 5);
    return sinkValue == 12345.0;
}
CPP
g++ -O2 -mavx -fno-tree-vectorize -ffp-contract=off -fno-fast-math -o "$dir/rate" "$dir/rate.cpp"
grep -m1 "model name" /proc/cpuinfo
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/rate" "$rounds"
