#pragma once
// Denormal handling for the threads that render: flush-to-zero and
// denormals-are-zero are switched on for a scope and the caller's floating-point
// control state is restored when the scope ends, also by an exception.
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TV8_FTZ_SSE 1
#elif defined(__aarch64__)
#define TV8_FTZ_ARM64 1
#endif

namespace tv8::mix {

// The raw control register of the calling thread (MXCSR on x86, FPCR on arm64).
inline std::uint64_t floatControlRegister()
{
#if defined(TV8_FTZ_SSE)
    return _mm_getcsr();
#elif defined(TV8_FTZ_ARM64)
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
#else
    return 0;
#endif
}

// The control modes alone, without the sticky exception flags that x86 keeps
// in the same register (any arithmetic may raise them).
inline std::uint64_t floatControlState()
{
#if defined(TV8_FTZ_SSE)
    return floatControlRegister() & ~std::uint64_t{0x3F};
#else
    return floatControlRegister();
#endif
}

inline void setFloatControlRegister(std::uint64_t state)
{
#if defined(TV8_FTZ_SSE)
    _mm_setcsr(static_cast<unsigned>(state));
#elif defined(TV8_FTZ_ARM64)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(state));
#else
    (void)state;
#endif
}

// The control word with flush-to-zero and denormals-are-zero switched on.
inline std::uint64_t withFlushToZero(std::uint64_t state)
{
#if defined(TV8_FTZ_SSE)
    return state | 0x8040u; // FTZ (bit 15) and DAZ (bit 6)
#elif defined(TV8_FTZ_ARM64)
    return state | (std::uint64_t{1} << 24); // FZ flushes inputs and outputs alike
#else
    return state;
#endif
}

class FlushToZeroScope {
public:
    FlushToZeroScope() : saved(floatControlRegister()) { setFloatControlRegister(withFlushToZero(saved)); }
    ~FlushToZeroScope() { setFloatControlRegister(saved); }
    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
    std::uint64_t saved;
};

} // namespace tv8::mix
