#pragma once

// The one switch between the plain and the FMA builds of the exact maths
// (GlibcTrig, GlibcMath). Both builds give the same bits; only speed differs.

#include <atomic>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TV8_GLIBC_HARDWARE 1
#include <immintrin.h>
#endif

namespace tv8::glibc_detail {

bool processorHasFma();
// FMA and SSE4.1 with AVX2: what the four-lane paths need.
bool processorHasAvx2();

// Chosen once at start-up; a call made before then (zero-initialised: false)
// simply takes the plain build, which gives the same bits.
extern std::atomic<bool> useHardware;

inline bool hardware() { return useHardware.load(std::memory_order_relaxed); }

#ifdef TV8_GLIBC_HARDWARE
// Shorthands of the four-lane paths.
namespace avx2 {
__attribute__((target("avx2,fma"))) inline __m256d set(double v) { return _mm256_set1_pd(v); }
__attribute__((target("avx2,fma"))) inline __m256i seti(long long v) { return _mm256_set1_epi64x(v); }
__attribute__((target("avx2,fma"))) inline __m256d mask(__m256i m) { return _mm256_castsi256_pd(m); }
} // namespace avx2
#endif

} // namespace tv8::glibc_detail
