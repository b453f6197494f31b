#include "audio/ChainWorkers.h"

#include "audio/FlushToZero.h"

#include <algorithm>
#include <chrono>
#include <climits>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace tv8::mix {

namespace {

using Clock = std::chrono::steady_clock;

inline void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

inline std::int64_t nanosSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

// Half a busy quantum: a helper that ran out of jobs well before the others
// still catches the next list of a multi-quantum device buffer spinning, and
// saves the audio thread a wake-up call for it (60 us caught too few: the
// helpers slept and were woken about twice a quantum). A list a whole device
// period away is many times longer, so there a helper sleeps at once.
constexpr auto kSpin = std::chrono::microseconds(250);

} // namespace

int ChainWorkers::claim(std::uint32_t generation)
{
    std::uint64_t w = word.load(std::memory_order_acquire);
    for (;;) {
        if (generationOf(w) != generation)
            return -1;
        const unsigned next = nextOf(w);
        if (countOf(w) <= next) {
            if ((w & kOpen) == 0)
                return -1;
            // The audio thread is still planning the rest of the list.
            cpuPause();
            w = word.load(std::memory_order_acquire);
            continue;
        }
        if (word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(next);
    }
}

void ChainWorkers::process(int index)
{
    const auto t0 = Clock::now();
    jobs[index].call(jobs[index].context, jobs[index].index);
    jobNs[index] = nanosSince(t0);
    done.fetch_add(1, std::memory_order_release);
}

bool ChainWorkers::take(std::uint32_t generation)
{
    const int index = claim(generation);
    if (index < 0)
        return false;
    process(index);
    return true;
}

void ChainWorkers::learn(std::int64_t totalNs, std::int64_t longestNs)
{
    // With a helper for every other job the quantum takes about as long as its
    // longest job, so the rest is what sharing saves.
    const std::int64_t now = totalNs - longestNs;
    gainNs = std::max(std::min(now, lastGainNs), gainNs - gainNs / 8);
    lastGainNs = now;
}

ChainWorkers::Job ChainWorkers::nodeJob(wa::Node* node)
{
    return {[](void* context, int) { static_cast<wa::Node*>(context)->processIfNecessary(); }, node, 0};
}

void ChainWorkers::run(wa::Node* const* jobList, int n)
{
    const int m = std::min(n, kMaxJobs);
    Job list[kMaxJobs];
    for (int i = 0; i < m; ++i)
        list[i] = nodeJob(jobList[i]);
    run(list, m);
}

void ChainWorkers::run(const Job* jobList, int n)
{
    const int m = std::min(n, kMaxJobs);
    const bool anyHelper = helpers.load(std::memory_order_acquire) > 0;
    if (n < 2 || !anyHelper) {
        for (int i = 0; i < m; ++i)
            jobList[i].call(jobList[i].context, jobList[i].index);
        return;
    }
    if (!sharing()) {
        // In order on this thread, timed, so that a heavier scene calls the
        // helpers in from its next quantum.
        std::int64_t total = 0, longest = 0;
        for (int i = 0; i < m; ++i) {
            const auto t0 = Clock::now();
            jobList[i].call(jobList[i].context, jobList[i].index);
            const std::int64_t ns = nanosSince(t0);
            total += ns;
            longest = std::max(longest, ns);
        }
        learn(total, longest);
        return;
    }

    if (jobList != jobs)
        std::copy(jobList, jobList + m, jobs);
    publish(m, false);
    // The first job is this thread's before any helper is woken: it starts at
    // once, and waking costs a system call at most, never a wait. One helper
    // per job left is enough.
    const std::uint32_t g = generationOf(word.load(std::memory_order_relaxed));
    const int first = claim(g);
    ring(m - 1);
    if (first >= 0)
        process(first);
    finishShared(g, m);
}

void ChainWorkers::publish(int count, bool open)
{
    done.store(0, std::memory_order_relaxed);
    // Every claim of the previous generation has finished (the audio thread
    // waited for them), so its word can be replaced; the store publishes the
    // jobs written before it.
    const std::uint32_t g = generationOf(word.load(std::memory_order_relaxed)) + 1;
    word.store((std::uint64_t{g} << 32) | (open ? kOpen : 0) | (std::uint64_t(static_cast<unsigned>(count)) << 16),
               std::memory_order_seq_cst);
    shared.fetch_add(1, std::memory_order_relaxed);
}

void ChainWorkers::finishShared(std::uint32_t g, int m)
{
    while (take(g)) {
    }
    // No time-out: every claimed job is being processed by some thread.
    while (done.load(std::memory_order_acquire) < m)
        cpuPause();

    std::int64_t total = 0, longest = 0;
    for (int i = 0; i < m; ++i) {
        total += jobNs[i];
        longest = std::max(longest, jobNs[i]);
    }
    learn(total, longest);
}

void ChainWorkers::open()
{
    listed = 0;
    streaming = helpers.load(std::memory_order_acquire) > 0 && sharing();
    if (streaming)
        publish(0, true);
}

void ChainWorkers::add(const Job* jobList, int n)
{
    const int m = std::min(n, kMaxJobs - listed);
    if (m <= 0)
        return;
    std::copy(jobList, jobList + m, jobs + listed);
    listed += m;
    if (!streaming)
        return;
    // Only this thread changes the count, and a claim never carries into it
    // (the next index stays at most the count), so an add cannot disturb one.
    word.fetch_add(std::uint64_t(static_cast<unsigned>(m)) << 16, std::memory_order_acq_rel);
    ring(m);
}

void ChainWorkers::close()
{
    if (!streaming) {
        run(jobs, listed);
        return;
    }
    const std::uint64_t w = word.fetch_and(~kOpen, std::memory_order_acq_rel);
    finishShared(generationOf(w), listed);
}

void ChainWorkers::ring(int n)
{
    bell.fetch_add(1, std::memory_order_seq_cst);
    // A helper counts itself a sleeper before it reads the bell, so one that is
    // not counted here reads the new bell and does not sleep.
    const int asleep = sleepers.load(std::memory_order_seq_cst);
    if (asleep == 0)
        return;
#if defined(__linux__)
    const int count = n < 0 ? INT_MAX : std::min(n, asleep);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&bell), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    (void)n;
    bell.notify_all();
#endif
}

void ChainWorkers::sleepOn(std::uint32_t rung)
{
#if defined(__linux__)
    // A plain futex wait: no spinning or yielding before it, unlike
    // std::atomic::wait, which is the point of sleeping here.
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&bell), FUTEX_WAIT_PRIVATE, rung, nullptr, nullptr, 0);
#else
    bell.wait(rung, std::memory_order_seq_cst);
#endif
}

void ChainWorkers::helperLoop()
{
    FlushToZeroScope flush;
    helpers.fetch_add(1, std::memory_order_acq_rel);
    struct Leave {
        std::atomic<int>& helpers;
        ~Leave() { helpers.fetch_sub(1, std::memory_order_acq_rel); }
    } leave{helpers};

    auto generationNow = [this] { return generationOf(word.load(std::memory_order_seq_cst)); };
    std::uint32_t seen = generationNow();
    // Set when the last sleep was so short that a spin would have caught the
    // next list: device buffers of several quanta publish them back to back.
    // With one quantum per buffer the next list is a whole period away, and
    // spinning would only burn a processor.
    bool spin = false;

    while (!stopping.load(std::memory_order_acquire)) {
        if (generationNow() == seen) {
            bool moved = false;
            if (spin) {
                const auto t0 = Clock::now();
                for (std::uint32_t iteration = 0;; ++iteration) {
                    cpuPause();
                    if (generationNow() != seen) {
                        moved = true;
                        break;
                    }
                    if ((iteration & 63u) == 63u && Clock::now() > t0 + kSpin)
                        break;
                }
                spin = moved;
            }
            if (!moved) {
                // Counted first, then the bell is read before the generation and
                // the stop flag are checked: a publication after the check rings
                // a changed bell, so the wait returns at once and nothing is missed.
                sleepers.fetch_add(1, std::memory_order_seq_cst);
                const std::uint32_t rung = bell.load(std::memory_order_seq_cst);
                const auto slept = Clock::now();
                if (!stopping.load(std::memory_order_seq_cst) && generationNow() == seen)
                    sleepOn(rung);
                sleepers.fetch_sub(1, std::memory_order_seq_cst);
                spin = Clock::now() - slept < kSpin;
            }
        }
        if (stopping.load(std::memory_order_acquire))
            break;
        const std::uint32_t g = generationNow();
        if (g == seen)
            continue;
        bool worked = false;
        while (take(g))
            worked = true;
        seen = g;
        // Woken for nothing: the others were quicker, so no spin next time.
        if (!worked)
            spin = false;
    }
}

void ChainWorkers::stop()
{
    stopping.store(true, std::memory_order_seq_cst);
    ring(-1);
}

void ChainWorkers::restart()
{
    stopping.store(false, std::memory_order_release);
}

} // namespace tv8::mix
