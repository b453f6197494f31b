#include "audio/ChainWorkers.h"

#include "audio/FlushToZero.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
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

// The steady clock in ns: a read of the clock page, no system call.
inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Quanta closer together than this belong to one device buffer: a helper
// spins for the next list instead of sleeping (half a busy quantum; a list a
// whole device period away is many times further).
constexpr std::int64_t kSpinNs = 250000;
// How long after the expected moment a helper on call polls for a list
// before it counts the list as missed, beyond its lead.
constexpr std::int64_t kCatchNs = 150000;
// A helper's first lead over the expected list, and the most it may grow to
// (in periods' eighths).
constexpr std::int64_t kFirstLeadNs = 30000;
// Lists missed in a row after which a helper on call goes to sleep on the
// bell (the device stopped, or its period moved); the next call wakes it.
constexpr int kMisses = 8;
// Device buffers in a row off the learned period that drop it.
constexpr int kStrays = 8;
// Quanta in a row with no pause before them that say no device paces them
// (more than a device buffer of 32 quanta holds, twice over).
constexpr int kBackToBack = 64;
constexpr std::int64_t kOne = 65536;

} // namespace

struct ChainWorkers::OnCall {
    std::int64_t leadNs = kFirstLeadNs;
    int misses = 0;
    bool lastWaitShort = false;
};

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
    const std::int64_t t0 = nowNs();
    jobs[index].call(jobs[index].context, jobs[index].index);
    jobNs[index] = nowNs() - t0;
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

ChainWorkers::Job ChainWorkers::nodeJob(wa::Node* node)
{
    return {[](void* context, int) { static_cast<wa::Node*>(context)->processIfNecessary(); }, node, 0};
}

void ChainWorkers::run(wa::Node* const* jobList, int n)
{
    const int m = std::min(n, kMaxJobsPerQuantum);
    Job list[kMaxJobsPerQuantum];
    for (int i = 0; i < m; ++i)
        list[i] = nodeJob(jobList[i]);
    run(list, m);
}

void ChainWorkers::run(const Job* jobList, int n)
{
    const int m = std::min(n, kMaxJobsPerQuantum);
    if (n < 2 || helpers.load(std::memory_order_acquire) == 0) {
        for (int i = 0; i < m; ++i)
            jobList[i].call(jobList[i].context, jobList[i].index);
        return;
    }
    open();
    add(jobList, m);
    close();
}

void ChainWorkers::begin(std::int64_t t)
{
    intervalNs = lastBeginNs != 0 ? t - lastBeginNs : 0;
    lastBeginNs = t;
    // The first list after a pause longer than a spin starts a device buffer:
    // the time since the last such start is the device period, and helpers on
    // call sleep until one period after this start.
    paused = lastEndNs == 0 || t - lastEndNs > kSpinNs;
    // Counted up to kBackToBack only: an offline render may run unpaused for good.
    if (!paused && unpaused < kBackToBack && ++unpaused == kBackToBack)
        budgetNs = 0;
    if (paused) {
        unpaused = 0;
        lastCycleQuanta = inCycle;
        inCycle = 0;
        // A period holds once two in a row agree within an eighth (a pause of
        // a render that runs back to back, a lock or a preemption, is none),
        // and stays while single buffers stray (a late callback, a quantum
        // with more to plan): helpers keep their rhythm through them. Only
        // kStrays in a row say the device's period is gone.
        const std::int64_t interval = lastCycleNs != 0 ? t - lastCycleNs : 0;
        const bool steady = interval > 0 && lastIntervalNs > 0
                            && std::abs(interval - lastIntervalNs) * 8 <= lastIntervalNs;
        if (steady) {
            periodNs.store(interval, std::memory_order_relaxed);
            budgetNs = interval / std::max(lastCycleQuanta, 1);
            strays = 0;
        } else if (++strays >= kStrays) {
            periodNs.store(0, std::memory_order_relaxed);
        }
        lastIntervalNs = interval;
        lastCycleNs = t;
        const std::int64_t period = periodNs.load(std::memory_order_relaxed);
        if (period > 0)
            dueNs.store(t + period, std::memory_order_relaxed);
    }
    moreInCycle.store(++inCycle < lastCycleQuanta, std::memory_order_relaxed);
}

void ChainWorkers::publish(int count, bool open)
{
    done.store(0, std::memory_order_relaxed);
    firstHelpNs.store(0, std::memory_order_relaxed);
    publishedNs.store(openedNs, std::memory_order_relaxed);
    // Every claim of the previous generation has finished (the audio thread
    // waited for them), so its word can be replaced; the store publishes the
    // jobs and times written before it.
    const std::uint32_t g = generationOf(word.load(std::memory_order_relaxed)) + 1;
    word.store((std::uint64_t{g} << 32) | (open ? kOpen : 0) | (std::uint64_t(static_cast<unsigned>(count)) << 16),
               std::memory_order_seq_cst);
    shared.fetch_add(1, std::memory_order_relaxed);
}

void ChainWorkers::open()
{
    listed = 0;
    const bool any = helpers.load(std::memory_order_acquire) > 0;
    streaming = any && sharing();
    if (!any)
        return;
    openedNs = nowNs();
    begin(openedNs);
    if (streaming) {
        const int asleep = sleepers.load(std::memory_order_relaxed);
        if (policy == Sharing::always)
            wanted.store(true, std::memory_order_release);
        // A helper asleep on the bell is called; the bell thread wakes it.
        if (asleep > 0)
            calls.fetch_add(1, std::memory_order_release);
        publish(0, true);
    }
}

void ChainWorkers::add(const Job* jobList, int n)
{
    const int m = std::min(n, kMaxJobsPerQuantum - listed);
    if (m <= 0)
        return;
    std::copy(jobList, jobList + m, jobs + listed);
    listed += m;
    if (!streaming)
        return;
    // Only this thread changes the count, and a claim never carries into it
    // (the next index stays at most the count), so an add cannot disturb one.
    word.fetch_add(std::uint64_t(static_cast<unsigned>(m)) << 16, std::memory_order_acq_rel);
}

void ChainWorkers::close()
{
    if (streaming) {
        const std::uint64_t w = word.fetch_and(~kOpen, std::memory_order_acq_rel);
        finishShared(generationOf(w), listed);
        lastEndNs = nowNs();
        return;
    }
    if (helpers.load(std::memory_order_acquire) == 0 || listed == 0) {
        for (int i = 0; i < listed; ++i)
            jobs[i].call(jobs[i].context, jobs[i].index);
        return;
    }
    lastEndNs = runHere(jobs, listed);
}

std::int64_t ChainWorkers::runHere(const Job* jobList, int m)
{
    // In order on this thread, timed, so that a heavier scene calls the
    // helpers in. One clock read between two jobs ends the one and starts the
    // next: at rest the reads cost more than the jobs.
    std::int64_t total = 0, longest = 0;
    std::int64_t t0 = nowNs();
    for (int i = 0; i < m; ++i) {
        jobList[i].call(jobList[i].context, jobList[i].index);
        const std::int64_t t1 = nowNs();
        total += t1 - t0;
        longest = std::max(longest, t1 - t0);
        t0 = t1;
    }
    learn(t0 - openedNs, total, longest, false);
    return t0;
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
    learn(nowNs() - openedNs, total, longest, true);
}

ShareRule::Change ShareRule::learn(const Quantum& q)
{
    // The work as one thread would do it: the quantum's own time alone, the
    // jobs' summed time when shared.
    const std::int64_t work = q.shared ? q.totalNs : q.wallNs;
    // What sharing can save at best, less what helpers take to start.
    const bool worth = q.totalNs - q.longestNs > handOffNs;
    if (q.budgetNs > 0)
        return learnPaced(q, work, worth);

    // Back to back: the work's share of the time since the last quantum
    // (about all of it), smoothed, a quarter per quantum.
    const std::int64_t now = q.intervalNs > 0 ? std::min(work * kOne / q.intervalNs, 4 * kOne) : 0;
    load += (now - load) / 4;
    if (!q.shared) {
        notShared();
        // Two quanta in a row: one stretched by a preemption calls no helper;
        // nor does one after a pause, which a device not yet measured paces.
        const bool asks = !q.afterPause && worth && now * kShareLoad >= kOne && load * kShareLoad >= kOne;
        const bool again = asks && lastAsked && holdOff == 0;
        aloneNs = lastAsked ? (aloneNs + q.wallNs) / 2 : q.wallNs;
        lastAsked = asks;
        return again ? start() : Change::none;
    }
    if (const Change c = sharedQuantum(q); c != Change::none)
        return c;
    return keepOrEnd(load * kLeaveLoad < kOne, worth);
}

ShareRule::Change ShareRule::learnPaced(const Quantum& q, std::int64_t work, bool worth)
{
    const std::int64_t now = std::min(work * kOne / q.budgetNs, 4 * kOne);
    // A quantum counts at most as the whole of its time in the smoothed share:
    // a short run far over it (a cold start) is a moment, not a load.
    pacedLoad += (std::min(now, kOne) - pacedLoad) / 16;
    // A moment near the deadline begins with the first of a run of such quanta.
    const bool near = worth && now >= kNearLoad;
    if (near && !lastNear) {
        for (int i = kNearMoments - 1; i > 0; --i)
            nearAt[i] = nearAt[i - 1];
        nearAt[0] = deviceNs;
    }
    lastNear = near;
    deviceNs += q.budgetNs;
    if (!q.shared) {
        notShared();
        pacedAloneNs = pacedAloneNs == 0 ? q.wallNs : pacedAloneNs + (q.wallNs - pacedAloneNs) / 8;
        // The trial compares shared quanta with the usual time alone, not with
        // the heavy moments that called the helpers in.
        aloneNs = pacedAloneNs;
        const bool heavy = worth && now >= kRiskLoad && pacedLoad >= kRiskLoad;
        const bool recurring = near && nearAt[kNearMoments - 1] >= 0
                               && nearAt[0] - nearAt[kNearMoments - 1] <= kRecentNs;
        return (heavy || recurring) && holdOff == 0 ? start() : Change::none;
    }
    if (const Change c = sharedQuantum(q); c != Change::none)
        return c;
    // Helpers wait out twice the gap between the last two moments near the
    // deadline (a beat's), but not a moment that came once.
    const std::int64_t gap = nearAt[1] >= 0 ? nearAt[0] - nearAt[1] : 0;
    const std::int64_t stay = std::clamp(2 * gap, kStayNs, kRecentNs);
    const bool quiet = nearAt[0] < 0 || deviceNs - nearAt[0] > stay;
    return keepOrEnd(pacedLoad < kEaseLoad && quiet, worth);
}

void ShareRule::notShared()
{
    if (holdOff > 0)
        --holdOff;
    handOffNs += (kFirstHandOffNs - handOffNs) / 64;
}

ShareRule::Change ShareRule::start()
{
    share = true;
    sharedFor = 0;
    trialNs = 0;
    trialQuanta = 0;
    lastThin = false;
    return Change::start;
}

ShareRule::Change ShareRule::end(bool failed)
{
    share = false;
    lastAsked = false;
    if (failed) {
        ++failures;
        holdOff = kHoldOffQuanta << std::min(failures - 1, 5);
    }
    return Change::end;
}

ShareRule::Change ShareRule::sharedQuantum(const Quantum& q)
{
    ++sharedFor;
    // How long the helpers took to start on the list: to their first claim.
    // The trial counts the quanta a helper took part in.
    const bool present = q.handOffNs >= 0;
    if (present)
        handOffNs += (std::min(q.handOffNs, kHandOffCapNs) - handOffNs) / 8;
    if (!present && trialQuanta == 0 && sharedFor > kCallQuanta)
        // No helper answers (they may have left): the audio thread goes on alone.
        return end(true);
    if (present && trialQuanta < kTrialQuanta) {
        trialNs += q.wallNs;
        if (++trialQuanta == kTrialQuanta) {
            // Sharing must finish the quantum sooner than the same work alone
            // did: by an eighth at least, or the helpers do not pay.
            if (trialNs / kTrialQuanta * 8 > aloneNs * 7)
                return end(true);
            failures = 0;
        }
    }
    return Change::none;
}

ShareRule::Change ShareRule::keepOrEnd(bool light, bool worth)
{
    // Light enough, or two quanta in a row with too little besides the
    // longest job to share.
    const bool thin = !worth;
    if (light || (thin && lastThin))
        return end(false);
    lastThin = thin;
    return Change::none;
}

void ChainWorkers::learn(std::int64_t wallNs, std::int64_t totalNs, std::int64_t longestNs, bool wasShared)
{
    if (policy == Sharing::always)
        return;
    const std::int64_t first = wasShared ? firstHelpNs.load(std::memory_order_acquire) : 0;
    ShareRule::Quantum q;
    q.intervalNs = intervalNs;
    q.wallNs = wallNs;
    q.totalNs = totalNs;
    q.longestNs = longestNs;
    q.shared = wasShared;
    q.handOffNs = first != 0 ? std::max<std::int64_t>(first - openedNs, 0) : -1;
    q.budgetNs = budgetNs;
    q.afterPause = paused;
    switch (rule.learn(q)) {
    case ShareRule::Change::start: wanted.store(true, std::memory_order_release); break;
    case ShareRule::Change::end: wanted.store(false, std::memory_order_release); break;
    case ShareRule::Change::none: break;
    }
}

void ChainWorkers::ring()
{
    bell.fetch_add(1, std::memory_order_seq_cst);
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&bell), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    bell.notify_all();
#endif
}

void ChainWorkers::sleepOn(std::uint32_t rung, std::int64_t deadlineNs)
{
#if defined(__linux__)
    // A plain futex wait: no spinning or yielding before it, unlike
    // std::atomic::wait, which is the point of sleeping here. The deadline is
    // absolute on the monotonic clock, which the steady clock reads.
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    auto* address = reinterpret_cast<std::uint32_t*>(&bell);
    if (deadlineNs == 0) {
        syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, rung, nullptr, nullptr, 0);
        return;
    }
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
    at.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    syscall(SYS_futex, address, FUTEX_WAIT_BITSET_PRIVATE, rung, &at, nullptr, FUTEX_BITSET_MATCH_ANY);
#else
    if (deadlineNs == 0)
        bell.wait(rung, std::memory_order_seq_cst);
    else
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(deadlineNs)));
#endif
}

bool ChainWorkers::waitOnCall(std::uint32_t seen, OnCall& state)
{
    auto moved = [&] { return generationOf(word.load(std::memory_order_acquire)) != seen; };
    auto called = [&] { return wanted.load(std::memory_order_acquire) && !stopping.load(std::memory_order_acquire); };
    const std::int64_t waitFrom = nowNs();
    const std::int64_t period = periodNs.load(std::memory_order_relaxed);

    // Quanta back to back (a device buffer of several): the next list comes
    // within a spin.
    const bool more = moreInCycle.load(std::memory_order_relaxed);
    if (state.lastWaitShort || period <= 0 || more) {
        for (std::uint32_t iteration = 0;; ++iteration) {
            cpuPause();
            if (moved()) {
                state.lastWaitShort = true;
                state.misses = 0;
                return true;
            }
            if ((iteration & 63u) == 63u) {
                if (!called())
                    return false;
                if (nowNs() > waitFrom + kSpinNs)
                    break;
            }
        }
        state.lastWaitShort = false;
        // More lists of this buffer to come, or no period known: spin again.
        if (period <= 0 || more)
            return ++state.misses < kMisses;
    }

    // The next device buffer: sleep until just before it is due, then poll.
    std::int64_t due = dueNs.load(std::memory_order_relaxed);
    if (waitFrom > due + period / 2)
        due += ((waitFrom - due) / period + 1) * period;
    const std::int64_t wakeAt = due - state.leadNs;
    if (wakeAt > nowNs()) {
        const std::uint32_t rung = bell.load(std::memory_order_seq_cst);
        if (!moved() && called())
            sleepOn(rung, wakeAt);
    }
    if (moved()) {
        // Late: the list was out before this helper polled for it.
        const std::int64_t late = nowNs() - publishedNs.load(std::memory_order_relaxed);
        if (late > 0)
            state.leadNs = std::min(state.leadNs + std::min(late, period / 8) / 2, period / 4);
        state.misses = 0;
        // A list out within a spin of the wait's start: quanta come back to back
        // now (the period learned before no longer holds), so spin next time.
        state.lastWaitShort = publishedNs.load(std::memory_order_relaxed) - waitFrom < kSpinNs;
        return true;
    }
    const std::int64_t pollFrom = nowNs();
    const std::int64_t limit = std::max(pollFrom, due) + state.leadNs + kCatchNs;
    for (std::uint32_t iteration = 0;; ++iteration) {
        cpuPause();
        if (moved()) {
            // Early by the time polled: come a little later next time.
            const std::int64_t early = nowNs() - pollFrom;
            state.leadNs = std::max<std::int64_t>(state.leadNs - early / 8, 0);
            state.misses = 0;
            state.lastWaitShort = nowNs() - waitFrom < kSpinNs;
            return true;
        }
        if ((iteration & 15u) == 15u) {
            if (!called())
                return false;
            if (nowNs() > limit)
                break;
        }
    }
    return ++state.misses < kMisses;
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
    OnCall onCall;

    while (!stopping.load(std::memory_order_acquire)) {
        const std::uint32_t g = generationNow();
        if (g != seen) {
            bool first = true;
            for (;;) {
                const int index = claim(g);
                if (index < 0)
                    break;
                if (first) {
                    // The list's hand-off time, for the audio thread's rule.
                    std::int64_t none = 0;
                    firstHelpNs.compare_exchange_strong(none, nowNs(), std::memory_order_acq_rel);
                    first = false;
                }
                process(index);
            }
            seen = g;
            continue;
        }
        if (wanted.load(std::memory_order_acquire) && waitOnCall(seen, onCall))
            continue;
        // Asleep on the bell. Counted first, then the bell is read before the
        // generation, the call and the stop flag are checked: a ring after the
        // check changes the bell, so the wait returns at once.
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        const std::uint32_t rung = bell.load(std::memory_order_seq_cst);
        if (!stopping.load(std::memory_order_seq_cst) && generationNow() == seen
            && (onCall.misses >= kMisses || !wanted.load(std::memory_order_seq_cst)))
            sleepOn(rung, 0);
        sleepers.fetch_sub(1, std::memory_order_seq_cst);
        onCall.misses = 0;
        onCall.lastWaitShort = false;
    }
}

void ChainWorkers::bellLoop()
{
    std::uint32_t answered = calls.load(std::memory_order_acquire);
    while (!stopping.load(std::memory_order_acquire)) {
        const std::uint32_t rung = bell.load(std::memory_order_seq_cst);
        if (stopping.load(std::memory_order_seq_cst))
            break;
        sleepOn(rung, nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(kBellPoll).count());
        const std::uint32_t now = calls.load(std::memory_order_acquire);
        if (now == answered)
            continue;
        answered = now;
        if (sleepers.load(std::memory_order_seq_cst) > 0) {
            rings.fetch_add(1, std::memory_order_relaxed);
            ring();
        }
    }
}

void ChainWorkers::stop()
{
    stopping.store(true, std::memory_order_seq_cst);
    ring();
}

void ChainWorkers::restart()
{
    stopping.store(false, std::memory_order_release);
}

} // namespace tv8::mix
