/*
 * Replaces the global new and delete operators so that tests can count allocations and frees and
 * make one chosen allocation throw. Every form of new goes through allocate or allocateAligned,
 * which first call countAndMaybeFail; every form of delete goes through release. The counters are
 * atomics shared by all threads.
 */
#include "support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> frees{0};
std::atomic<std::size_t> untilFailure{0}; // 0: no failure planned

void countAndMaybeFail()
{
    if (counting.load(std::memory_order_relaxed))
        count.fetch_add(1, std::memory_order_relaxed);
    std::size_t left = untilFailure.load(std::memory_order_relaxed);
    // Takes one off the countdown per allocation, stopping at zero; a failed exchange reloads left
    // and retries. With failAllocationAt(2), the first allocation turns 2 into 1, the second turns
    // 1 into 0 and throws, and later ones see 0.
    while (left != 0 && !untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1)
        throw std::bad_alloc();
}

void release(void* p) noexcept
{
    if (p && counting.load(std::memory_order_relaxed))
        frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

void* allocate(std::size_t n)
{
    countAndMaybeFail();
    // Asks for 1 byte when n is 0, because malloc(0) may return null.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t al)
{
    countAndMaybeFail();
    const std::size_t a = static_cast<std::size_t>(al);
    // aligned_alloc needs a size that is a multiple of the alignment: n 20 with alignment 16
    // becomes 32.
    const std::size_t rounded = ((n ? n : 1) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace tv8test {
void startCountingAllocations()
{
    count = 0;
    frees = 0;
    counting = true;
}
std::size_t stopCountingAllocations()
{
    counting = false;
    return count.load();
}
std::size_t countedFrees()
{
    return frees.load();
}
void failAllocationAt(std::size_t n)
{
    untilFailure = n;
}
} // namespace tv8test

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// Turns both a planned failure and a malloc failure into a null result.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
