#include "audio/ChainWorkers.h"

#include "audio/FlushToZero.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace tv8::mix {

namespace {

inline void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

constexpr auto kSpin = std::chrono::microseconds(60);

} // namespace

int ChainWorkers::claim(std::uint32_t generation)
{
    std::uint64_t w = word.load(std::memory_order_acquire);
    for (;;) {
        if (generationOf(w) != generation)
            return -1;
        const unsigned next = nextOf(w);
        if (countOf(w) <= next)
            return -1;
        if (word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(next);
    }
}

bool ChainWorkers::take(std::uint32_t generation)
{
    const int index = claim(generation);
    if (index < 0)
        return false;
    jobs[index]->processIfNecessary();
    done.fetch_add(1, std::memory_order_release);
    return true;
}

void ChainWorkers::run(wa::Node* const* jobList, int n)
{
    const int m = std::min(n, kMaxJobs);
    if (n < 2 || helpers.load(std::memory_order_acquire) == 0) {
        for (int i = 0; i < m; ++i)
            jobList[i]->processIfNecessary();
        return;
    }

    std::copy(jobList, jobList + m, jobs);
    done.store(0, std::memory_order_relaxed);
    // Every claim of the previous generation has finished (run waited for
    // them), so its word can be replaced; the release store publishes the list.
    const std::uint32_t g = generationOf(word.load(std::memory_order_relaxed)) + 1;
    word.store((std::uint64_t{g} << 32) | (std::uint64_t(static_cast<unsigned>(m)) << 16),
               std::memory_order_release);

    // The first job is this thread's before any helper is woken: it starts at
    // once, and waking costs a system call at most, never a wait.
    const int first = claim(g);
    bell.fetch_add(1, std::memory_order_seq_cst);
    bell.notify_all();
    if (first >= 0) {
        jobs[first]->processIfNecessary();
        done.fetch_add(1, std::memory_order_release);
    }

    while (take(g)) {
    }
    // No time-out: every claimed job is being processed by some thread.
    while (done.load(std::memory_order_acquire) < m)
        cpuPause();
}

void ChainWorkers::helperLoop()
{
    FlushToZeroScope flush;
    helpers.fetch_add(1, std::memory_order_acq_rel);
    struct Leave {
        std::atomic<int>& helpers;
        ~Leave() { helpers.fetch_sub(1, std::memory_order_acq_rel); }
    } leave{helpers};

    auto generationNow = [this] { return generationOf(word.load(std::memory_order_acquire)); };
    std::uint32_t seen = generationNow();

    while (!stopping.load(std::memory_order_acquire)) {
        const auto t0 = std::chrono::steady_clock::now();
        if (generationNow() == seen) {
            bool moved = false;
            for (std::uint32_t iteration = 0;; ++iteration) {
                cpuPause();
                if (generationNow() != seen) {
                    moved = true;
                    break;
                }
                if ((iteration & 63u) == 63u && std::chrono::steady_clock::now() > t0 + kSpin)
                    break;
            }
            if (!moved) {
                // The bell is read before the generation and stop flag are
                // checked: a publication after the check rings a changed bell,
                // so the wait returns at once and nothing is missed.
                const std::uint32_t rung = bell.load(std::memory_order_seq_cst);
                if (!stopping.load(std::memory_order_seq_cst) && generationNow() == seen)
                    bell.wait(rung, std::memory_order_seq_cst);
            }
        }
        if (stopping.load(std::memory_order_acquire))
            break;
        const std::uint32_t g = generationNow();
        if (g == seen)
            continue;
        while (take(g)) {
        }
        seen = g;
    }
}

void ChainWorkers::stop()
{
    stopping.store(true, std::memory_order_seq_cst);
    bell.fetch_add(1, std::memory_order_seq_cst);
    bell.notify_all();
}

void ChainWorkers::restart()
{
    stopping.store(false, std::memory_order_release);
}

} // namespace tv8::mix
