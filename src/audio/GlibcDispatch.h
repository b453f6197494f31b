#pragma once

// The one switch between the plain and the FMA builds of the exact maths
// (GlibcTrig, GlibcMath). Both builds give the same bits; only speed differs.

#include <atomic>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TV8_GLIBC_HARDWARE 1
#endif

namespace tv8::glibc_detail {

bool processorHasFma();

// Chosen once at start-up; a call made before then (zero-initialised: false)
// simply takes the plain build, which gives the same bits.
extern std::atomic<bool> useHardware;

inline bool hardware() { return useHardware.load(std::memory_order_relaxed); }

} // namespace tv8::glibc_detail
