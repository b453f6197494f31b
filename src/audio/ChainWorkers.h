#pragma once
// Spreads the independent parts of one quantum over up to three helper
// threads. The audio thread publishes a list of jobs (a node to process, or a
// call such as one group of a slot's voices); it and every helper then claim
// jobs one at a time with a compare-and-swap and run the claimed job; the
// audio thread waits until every job is done and pulls the rest of the graph
// itself. Which thread renders a node never changes its samples: the master
// sums its inputs in connection order.
//
// When to share. Helpers cost processor time (a wake-up, cold caches, a wait
// for the last job), so the audio thread shares only while its measurements
// say they are needed, and how depends on how the quanta come:
// - At the device's pace (a device period is known) finishing a quantum
//   sooner buys nothing while one thread finishes it well inside its time.
//   Helpers are called in when one thread risks the deadline: the work alone
//   takes half the time the device allows a quantum or more, smoothed over
//   some 16 quanta, or moments near the deadline (three quarters of that
//   time) come back, three within kRecentNs (a heavy chord on every beat).
//   A moment that comes once (a cold start, a preemption) calls no helper.
//   They go back to sleep once the work falls well below (three eighths) and
//   no such moment came for twice the time between the last two, so helpers
//   wait out the gap between beats but not a moment that came once. A
//   stopped program, a resting pad and light playing stay on one thread on a
//   machine several times slower than the one the program was written on.
// - Back to back (an offline render, a benchmark: no period) every quantum
//   finished sooner is time won, so the rule is about throughput: the
//   quantum's work alone takes a quarter or more of the time between quanta
//   (about all of it back to back), and sharing ends when that falls below a
//   fifth.
// Either way the jobs besides the longest must take longer than the helpers
// have been measured to need to start on a list, and a trial of a few shared
// quanta must finish sooner than the same work alone; a trial that did not pay
// keeps sharing off for a while, longer after each failure, and two quanta in
// a row with too little besides their longest job end sharing.
//
// No system call on the audio thread. A system call that wakes a thread can
// hold its caller for milliseconds where the machine's processor is taken away
// inside it (any virtual machine), so the audio thread never makes one:
// - while it does not share, helpers sleep on a futex word (the bell) and
//   nothing wakes them;
// - when it starts to share it raises a call, and the bell thread (a plain
//   thread of the owner that looks every 40 ms) rings the bell; the
//   quanta until a helper arrives render on the audio thread as before;
// - while it shares, helpers stay on call: with several quanta per device
//   buffer they spin for the next list; between device buffers each sleeps
//   until just before the list it expects from the quanta's own period, then
//   polls the word for it. A helper that comes late takes what is left; the
//   audio thread never waits for a job that no thread has started.
#include "audio/Graph.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tv8::mix {

// The rule of when to share, on its own: fed each quantum's times, it says
// when sharing starts and ends (see above). No clock and no thread, so that
// tests can give it any times.
class ShareRule {
public:
    // Back to back: the share of the time between quanta that the work alone
    // must take before helpers are called in (one over this), and below which
    // sharing ends (one over kLeaveLoad).
    static constexpr int kShareLoad = 4;
    static constexpr int kLeaveLoad = 5;
    // At the device's pace, in shares of the time the device allows a quantum
    // (1/65536): the smoothed work at which one thread risks the deadline, and
    // below which helpers go back to sleep. Half leaves room for a quantum to
    // take twice its usual time once (cold caches after a pause, a page fault,
    // a short preemption) and still be in time.
    static constexpr std::int64_t kRiskLoad = 65536 / 2;
    static constexpr std::int64_t kEaseLoad = 65536 * 3 / 8;
    // A moment near the deadline: a quantum (or a run of them) whose work
    // alone takes three quarters of its time. kNearMoments of them within
    // kRecentNs call the helpers in: two quarter notes at the slowest tempo
    // (40 bpm). Once in, helpers stay for twice the time between the last two
    // moments, at least kStayNs and at most kRecentNs.
    static constexpr std::int64_t kNearLoad = 65536 * 3 / 4;
    static constexpr int kNearMoments = 3;
    static constexpr std::int64_t kRecentNs = 3000000000;
    static constexpr std::int64_t kStayNs = 100000000;
    // What helpers are assumed to need to start on a list until shared quanta
    // have measured it: about a wake-up and cold caches. A measured hand-off
    // counts for at most kHandOffCapNs (one that took longer met a preempted
    // helper, which says nothing of the next), and while nothing is shared the
    // estimate returns to the assumption: a stale one must not keep sharing off.
    static constexpr std::int64_t kFirstHandOffNs = 40000;
    static constexpr std::int64_t kHandOffCapNs = 4 * kFirstHandOffNs;
    // Shared quanta with a helper present that a trial takes, and quanta a call
    // may wait for its first helper before sharing gives up.
    static constexpr int kTrialQuanta = 8;
    static constexpr int kCallQuanta = 1024;
    // Quanta without a trial after the first failed one; doubled per failure.
    static constexpr std::int64_t kHoldOffQuanta = 256;

    struct Quantum {
        std::int64_t intervalNs = 0; // since the quantum before began (0: unknown)
        std::int64_t wallNs = 0; // from the list's start to its last job done
        std::int64_t totalNs = 0; // the jobs' times summed
        std::int64_t longestNs = 0; // the longest job's time
        bool shared = false;
        std::int64_t handOffNs = -1; // shared: from the list's start to a helper's first claim (-1: none came)
        std::int64_t budgetNs = 0; // the device's time for one quantum at its pace (0: back to back)
        bool afterPause = false; // began after a pause (a device buffer's first quantum)
    };
    enum class Change { none, start, end };
    Change learn(const Quantum& q);
    bool on() const { return share; }
    std::int64_t handOff() const { return handOffNs; }

private:
    Change learnPaced(const Quantum& q, std::int64_t work, bool worth);
    void notShared();
    Change start();
    Change end(bool failed);
    // The trial and the helpers' hand-off, for a shared quantum: end when
    // helpers do not answer or do not pay.
    Change sharedQuantum(const Quantum& q);
    Change keepOrEnd(bool light, bool worth);

    bool share = false;
    // Back to back: the work's share of the time between quanta, in 1/65536, smoothed.
    std::int64_t load = 0;
    // Whether the last quantum alone asked for sharing (two in a row call it in).
    bool lastAsked = false;
    // The time from a list's publication to a helper's first claim, smoothed.
    std::int64_t handOffNs = kFirstHandOffNs;
    // The quantum's time alone, smoothed, and the trial's shared quanta.
    std::int64_t aloneNs = 0;
    std::int64_t trialNs = 0;
    int trialQuanta = 0;
    // Quanta since sharing was switched on, and before another trial may start.
    int sharedFor = 0;
    std::int64_t holdOff = 0;
    int failures = 0;
    // Two quanta in a row with too little to share end sharing.
    bool lastThin = false;
    // At the device's pace: the device's time so far (the quanta's time
    // summed), the work's share of a quantum's time smoothed over some 16
    // quanta, whether the last quantum came near the deadline, when the last
    // kNearMoments moments near it began (newest first; -1: none), and the
    // unshared quanta's usual time, for the trial.
    std::int64_t deviceNs = 0;
    std::int64_t pacedLoad = 0;
    bool lastNear = false;
    std::int64_t nearAt[kNearMoments] = {-1, -1, -1};
    std::int64_t pacedAloneNs = 0;
};

class ChainWorkers {
public:
    // The jobs one quantum may list: eleven drums and four slots of four
    // parts each fit.
    static constexpr int kMaxJobsPerQuantum = 32;

    // One job: call(context, index) on whichever thread claims it.
    struct Job {
        void (*call)(void* context, int index) = nullptr;
        void* context = nullptr;
        int index = 0;
    };
    // The job that processes a node.
    static Job nodeJob(wa::Node* node);

    // whenItPays: the rule above. always: every quantum that has helpers and
    // two jobs is shared (tests and offline renders use it to put the shared
    // path to work).
    enum class Sharing { whenItPays, always };
    // How often the bell thread looks for a call.
    static constexpr auto kBellPoll = std::chrono::milliseconds(40);

    explicit ChainWorkers(Sharing policy = Sharing::whenItPays) : policy(policy) {}
    ChainWorkers(const ChainWorkers&) = delete;
    ChainWorkers& operator=(const ChainWorkers&) = delete;

    // Audio thread, once per quantum: processes the first
    // min(n, kMaxJobsPerQuantum) nodes and returns when all of them are done.
    // With fewer than two jobs, no helper inside its loop, or a quantum that
    // does not share, the nodes are processed here, in order.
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
    // The whole body of the bell thread: answers the audio thread's calls for
    // helpers; returns only after stop().
    void bellLoop();
    // Sends every helper and the bell thread out of their loops.
    void stop();
    // Lets helpers enter their loop again.
    void restart();

    // Helper threads currently inside helperLoop.
    int helperCount() const { return helpers.load(std::memory_order_acquire); }
    // Quanta whose jobs were handed to the helpers since construction (any thread).
    std::uint64_t sharedQuanta() const { return shared.load(std::memory_order_relaxed); }
    // Times the bell thread woke sleeping helpers (any thread).
    std::uint64_t bellRings() const { return rings.load(std::memory_order_relaxed); }
    // Audio thread: whether the next quantum with helpers present would share.
    bool sharing() const { return policy == Sharing::always || rule.on(); }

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
    // Audio thread: the start of a quantum's list; learns the device period.
    void begin(std::int64_t nowNs);
    // Audio thread: folds one quantum into the sharing rule. wallNs from
    // begin to the last job done; totalNs and longestNs of its jobs.
    void learn(std::int64_t wallNs, std::int64_t totalNs, std::int64_t longestNs, bool wasShared);
    // Audio thread: starts the next generation with `count` jobs listed,
    // open for more or not.
    void publish(int count, bool open);
    // Audio thread: takes jobs of generation g until none is left, waits for
    // all m and learns from their times.
    void finishShared(std::uint32_t g, int m);
    // Renders the listed jobs in order on this thread, timed.
    // Returns the clock read that ended the last job.
    std::int64_t runHere(const Job* jobList, int m);
    // Wakes every thread asleep on the bell. Never on the audio thread.
    void ring();
    // Sleeps on the bell while it still reads `rung`, until deadlineNs on the
    // steady clock (0: no deadline).
    void sleepOn(std::uint32_t rung, std::int64_t deadlineNs);
    // Helper: waits on call for a generation other than `seen`; false when
    // it should go to sleep on the bell instead.
    struct OnCall;
    bool waitOnCall(std::uint32_t seen, OnCall& state);

    const Sharing policy;
    // generation << 32 | open << 31 | count << 16 | next index
    std::atomic<std::uint64_t> word{0};
    std::atomic<int> done{0};
    Job jobs[kMaxJobsPerQuantum] = {};
    // Audio thread, between open() and close(): the jobs listed so far,
    // whether they are handed out as they come, and when the list began.
    int listed = 0;
    bool streaming = false;
    std::int64_t openedNs = 0;
    // Written by whichever thread processed the job, read by the audio thread
    // after `done` shows it finished.
    std::int64_t jobNs[kMaxJobsPerQuantum] = {};
    std::atomic<bool> stopping{false};
    std::atomic<int> helpers{0};
    // Helpers asleep on the bell (or about to be).
    std::atomic<int> sleepers{0};
    std::atomic<std::uint64_t> shared{0};
    std::atomic<std::uint64_t> rings{0};
    // Rung (incremented, then woken) by the bell thread and by stop();
    // sleeping helpers wait for it to change. 32 bits, so the wait is a futex.
    std::atomic<std::uint32_t> bell{0};

    // Between the audio thread and the helpers.
    // Whether the audio thread shares: helpers stay on call while it is set.
    // Read by helpers that spin, so on a line of its own with the other values
    // the audio thread writes at most once a quantum.
    alignas(64) std::atomic<bool> wanted{false};
    // Raised by the audio thread while it shares and a helper sleeps; the bell
    // thread rings when it changed.
    std::atomic<std::uint32_t> calls{0};
    // When the current list was published and when the next device buffer's
    // first list is due, and the device period, on the steady clock in ns.
    std::atomic<std::int64_t> publishedNs{0};
    std::atomic<std::int64_t> dueNs{0};
    std::atomic<std::int64_t> periodNs{0};
    // Whether more lists follow in the current device buffer.
    std::atomic<bool> moreInCycle{false};
    // The first moment a helper claimed a job of the current list (0: none yet).
    alignas(64) std::atomic<std::int64_t> firstHelpNs{0};

    // Audio thread only: the sharing rule.
    ShareRule rule;
    // Start of the last list, of the last device buffer, and end of the last quantum.
    std::int64_t lastBeginNs = 0;
    std::int64_t lastCycleNs = 0;
    std::int64_t lastIntervalNs = 0;
    std::int64_t lastEndNs = 0;
    // Device buffers in a row whose interval strayed from the learned period.
    int strays = 0;
    // The sharing rule's time for one quantum: the device's period over the
    // quanta of one buffer, as last learned. It outlives the helpers' period
    // through strays (a device whose callbacks jitter still paces the quanta)
    // and ends only when quanta come back to back, kBackToBack in a row.
    std::int64_t budgetNs = 0;
    int unpaused = 0;
    // Whether this quantum began after a pause.
    bool paused = false;
    // This quantum's time since the one before.
    std::int64_t intervalNs = 0;
    // Quanta of the current device buffer so far, and of the last one.
    int inCycle = 0;
    int lastCycleQuanta = 0;
};

} // namespace tv8::mix
