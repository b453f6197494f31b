// How often this machine stops a running thread: the floor under bench_mixer's
// paced tail. Threads shaped like a paced mixer run (the audio thread and its
// helpers) wake on the quantum period, real-time where the system allows it as
// a paced mixer run's are, and each spends a fixed time per period doing
// nothing but reading the clock. Any gap between two readings is time the
// thread did not run: an interrupt, a higher-priority thread, or (on a virtual
// machine) its processor given to someone else. No mixer code runs, so what
// this reports the mixer cannot avoid.
//
//   stall>0.5ms% / stall>1.2ms%  share of periods in which some thread lost at
//                                least that much at once. A paced busy-poly
//                                quantum renders in about 0.43 ms (its median
//                                with three helpers), so one that loses 1.2 ms
//                                takes over 60 % of the budget: where a mixer
//                                run's threads lose that in more than 0.1 % of
//                                its quanta, its p99.9 cannot stay within 60 %.
//   longest_ms                   the longest single stop of the run.
//   stalls>0.5ms/s               stops of 0.5 ms or more per second spent
//                                reading the clock, summed over the threads.
#include "Realtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kQuantum = 128;
constexpr long kPeriods = 10000; // as many as a bench_mixer run renders
constexpr long long kPeriodNs = static_cast<long long>(1e9 * kQuantum / kRate);

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Per thread and period, the longest gap between two clock readings.
struct Probe {
    std::vector<long long> longest = std::vector<long long>(kPeriods, 0);
    long stalls = 0; // gaps of 0.5 ms or more
    long long busyNs = 0;
    bool realtime = false;
};

void runProbe(Probe& probe, long long start, long long busyNs)
{
    probe.realtime = tv8bench::makeRealtime();
    for (long p = 0; p < kPeriods; ++p) {
        const long long due = start + p * kPeriodNs;
        const timespec ts{static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        const long long first = nowNs();
        long long previous = first;
        long long longest = 0;
        while (previous - first < busyNs) {
            const long long t = nowNs();
            const long long gap = t - previous;
            longest = std::max(longest, gap);
            probe.stalls += gap >= 500000;
            previous = t;
        }
        probe.longest[static_cast<std::size_t>(p)] = longest;
        probe.busyNs += previous - first;
    }
}

void BM_Stalls(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const long long busyNs = state.range(1) * 1000LL;
    std::vector<Probe> probes(static_cast<std::size_t>(threads));
    for (auto _ : state) {
        const long long start = nowNs() + 50000000LL;
        std::vector<std::thread> running;
        for (Probe& probe : probes)
            running.emplace_back([&probe, start, busyNs] { runProbe(probe, start, busyNs); });
        for (std::thread& t : running)
            t.join();
    }

    long hitHalf = 0, hitBudget = 0, stalls = 0;
    long long longest = 0, busy = 0;
    bool realtime = true;
    for (long p = 0; p < kPeriods; ++p) {
        long long worst = 0;
        for (const Probe& probe : probes)
            worst = std::max(worst, probe.longest[static_cast<std::size_t>(p)]);
        hitHalf += worst >= 500000;
        hitBudget += worst >= 1200000;
        longest = std::max(longest, worst);
    }
    for (const Probe& probe : probes) {
        stalls += probe.stalls;
        busy += probe.busyNs;
        realtime = realtime && probe.realtime;
    }
    state.counters["stall>0.5ms%"] = 100.0 * static_cast<double>(hitHalf) / kPeriods;
    state.counters["stall>1.2ms%"] = 100.0 * static_cast<double>(hitBudget) / kPeriods;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["stalls>0.5ms/s"] = busy > 0 ? static_cast<double>(stalls) / (static_cast<double>(busy) / 1e9) : 0.0;
    state.SetLabel(std::to_string(threads) + " thread(s) " + (realtime ? "real-time" : "time-shared") + ", "
                   + std::to_string(state.range(1)) + " us of every period");
}

} // namespace

// One thread busy as the audio thread alone is in a paced busy-poly quantum,
// and four busy as the audio thread and three helpers each are.
BENCHMARK(BM_Stalls)
    ->ArgNames({"threads", "busy_us"})
    ->Args({1, 1200})
    ->Args({4, 400})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
