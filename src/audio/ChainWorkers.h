#pragma once
// Spreads the independent parts of one quantum over up to three helper
// threads. The audio thread publishes a list of jobs (a node to process, or a
// call such as one group of a slot's voices); it and every helper then claim
// jobs one at a time with a compare-and-swap and run the claimed job; the
// audio thread waits until every job is done and pulls the rest of the graph
// itself.
// Helpers cost a wake-up and a context switch each; they are called in only
// when the last quanta show that sharing saves time (the jobs besides the
// longest took long enough), and only as many as there are jobs left for
// them. Otherwise the audio thread renders the jobs in order and the helpers
// sleep. Idle helpers sleep on a futex word (the bell), which the audio thread
// rings without ever blocking; a helper spins before it sleeps only when its
// last sleep was short enough that a spin would have caught the next list
// (several quanta per device buffer). Given a whole list, the audio thread
// claims the first job (the engine lists the longest first) before it rings,
// so it never waits for a job that no thread has started; a list it fills
// while planning goes out as it grows, so the helpers start on the first jobs
// while it plans the rest. Which thread renders a node never changes its
// samples: the master sums its inputs in connection order.
#include "audio/Graph.h"

#include <atomic>
#include <cstdint>

namespace tv8::mix {

class ChainWorkers {
public:
    // Eleven drums and four slots of four parts each fit.
    static constexpr int kMaxJobs = 32;

    // One job: call(context, index) on whichever thread claims it.
    struct Job {
        void (*call)(void* context, int index) = nullptr;
        void* context = nullptr;
        int index = 0;
    };
    // The job that processes a node.
    static Job nodeJob(wa::Node* node);
    // Sharing pays off once the jobs besides the longest take this long: below
    // it a helper's wake-up and cold caches cost about what it would save.
    static constexpr std::int64_t kShareNs = 40000;

    // shareNs: the saving that calls the helpers in; 0 shares every quantum
    // that has helpers and two jobs (tests and offline renders use it to put
    // the shared path to work).
    explicit ChainWorkers(std::int64_t shareNs = kShareNs) : shareNs(shareNs) {}
    ChainWorkers(const ChainWorkers&) = delete;
    ChainWorkers& operator=(const ChainWorkers&) = delete;

    // Audio thread, once per quantum: processes the first min(n, kMaxJobs) nodes
    // and returns when all of them are done. With fewer than two jobs, no
    // helper inside its loop, or too little to share, the nodes are processed
    // here, in order.
    void run(wa::Node* const* jobList, int n);
    // The same for any jobs.
    void run(const Job* jobList, int n);
    // A list the audio thread fills while it plans: open() starts it, each
    // add() hands its jobs out at once when this quantum shares (helpers work
    // on them while the audio thread plans the next ones), and close() takes
    // what is left and returns when every job is done. When it does not
    // share, close() runs the jobs in order on this thread, as run() does.
    void open();
    void add(const Job* jobList, int n);
    void close();
    // Claims and processes one job of the generation; false when the
    // generation has moved on or no job is left.
    bool take(std::uint32_t generation);
    // Claims one job of the generation without processing it: its index, or
    // -1 when the generation has moved on or no job is left.
    int claim(std::uint32_t generation);
    // The whole body of a helper thread; returns only after stop().
    void helperLoop();
    // Sends every helper out of its loop.
    void stop();
    // Lets helpers enter their loop again.
    void restart();

    // Helper threads currently inside helperLoop.
    int helperCount() const { return helpers.load(std::memory_order_acquire); }
    // Quanta whose jobs were handed to the helpers since construction (any thread).
    std::uint64_t sharedQuanta() const { return shared.load(std::memory_order_relaxed); }
    // Audio thread: whether the next quantum with helpers present would share.
    bool sharing() const { return gainNs >= shareNs; }

private:
    // The generation, the open flag, the job count and the next unclaimed
    // index live in one word so that a claim sees them together: a helper
    // that loaded an older generation can never pair it with a newer list's
    // count. While the flag is set the audio thread may still add jobs, so a
    // claim that finds none left waits for more instead of giving up.
    static constexpr std::uint64_t kOpen = std::uint64_t{1} << 31;
    static std::uint32_t generationOf(std::uint64_t w) { return static_cast<std::uint32_t>(w >> 32); }
    static unsigned countOf(std::uint64_t w) { return static_cast<unsigned>(w >> 16) & 0x7FFFu; }
    static unsigned nextOf(std::uint64_t w) { return static_cast<unsigned>(w) & 0xFFFFu; }

    // Processes job `index` of the published list, times it and counts it done.
    void process(int index);
    // Audio thread: folds one quantum's job times into the sharing estimate.
    void learn(std::int64_t totalNs, std::int64_t longestNs);
    // Audio thread: starts the next generation with `count` jobs listed,
    // open for more or not.
    void publish(int count, bool open);
    // Audio thread: takes jobs of generation g until none is left, waits for
    // all m and learns from their times.
    void finishShared(std::uint32_t g, int m);
    // Wakes up to n sleeping helpers (all of them when n is negative).
    void ring(int n);
    // Helper: sleeps until the bell is no longer `rung`.
    void sleepOn(std::uint32_t rung);

    const std::int64_t shareNs;
    // generation << 32 | open << 31 | count << 16 | next index
    std::atomic<std::uint64_t> word{0};
    std::atomic<int> done{0};
    Job jobs[kMaxJobs] = {};
    // Audio thread, between open() and close(): the jobs listed so far, and
    // whether they are handed out as they come.
    int listed = 0;
    bool streaming = false;
    // Written by whichever thread processed the job, read by the audio thread
    // after `done` shows it finished.
    std::int64_t jobNs[kMaxJobs] = {};
    std::atomic<bool> stopping{false};
    std::atomic<int> helpers{0};
    // Helpers that are about to sleep or asleep on the bell; the audio thread
    // makes no system call while it is 0.
    std::atomic<int> sleepers{0};
    std::atomic<std::uint64_t> shared{0};
    // Audio thread: what sharing would have saved, as a peak that decays by an
    // eighth per quantum, so that a burst keeps the helpers for a few quanta.
    std::int64_t gainNs = 0;
    // Audio thread: the last quantum's saving. A peak counts only when two
    // quanta in a row show it: one quantum stretched by a preemption or a page
    // fault would otherwise wake the helpers of an idle program for a dozen.
    std::int64_t lastGainNs = 0;
    // Rung (incremented, then woken) by each shared quantum and by stop();
    // sleeping helpers wait for it to change. 32 bits, so the wait is a futex.
    std::atomic<std::uint32_t> bell{0};
};

} // namespace tv8::mix
