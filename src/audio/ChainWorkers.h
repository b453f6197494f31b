#pragma once
// Spreads the independent parts of one quantum over up to three helper
// threads. The audio thread publishes a list of nodes; it and every helper
// then claim jobs one at a time with a compare-and-swap and process the
// claimed node; the audio thread waits until every job is done and pulls the
// rest of the graph itself. Idle helpers spin briefly, then sleep on a futex
// word (the bell), which the audio thread rings without ever blocking: a
// condition variable's broadcast can wait for woken sleepers to be scheduled,
// which on a busy machine cost the audio thread milliseconds. The audio thread
// claims the first job (the engine lists the longest first) before it rings,
// so it never waits for a job that no thread has started.
#include "audio/Graph.h"

#include <atomic>
#include <cstdint>

namespace tv8::mix {

class ChainWorkers {
public:
    static constexpr int kMaxJobs = 16;

    ChainWorkers() = default;
    ChainWorkers(const ChainWorkers&) = delete;
    ChainWorkers& operator=(const ChainWorkers&) = delete;

    // Audio thread, once per quantum: processes the first min(n, 16) nodes
    // and returns when all of them are done. With fewer than two jobs or no
    // helper inside its loop the nodes are processed here, in order.
    void run(wa::Node* const* jobList, int n);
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

private:
    // The generation, the job count and the next unclaimed index live in one
    // word so that a claim sees all three together: a helper that loaded an
    // older generation can never pair it with a newer list's count.
    static std::uint32_t generationOf(std::uint64_t w) { return static_cast<std::uint32_t>(w >> 32); }
    static unsigned countOf(std::uint64_t w) { return static_cast<unsigned>(w >> 16) & 0xFFFFu; }
    static unsigned nextOf(std::uint64_t w) { return static_cast<unsigned>(w) & 0xFFFFu; }

    // generation << 32 | count << 16 | next index
    std::atomic<std::uint64_t> word{0};
    std::atomic<int> done{0};
    wa::Node* jobs[kMaxJobs] = {};
    std::atomic<bool> stopping{false};
    std::atomic<int> helpers{0};
    // Rung (incremented, then notified) by each publication and by stop();
    // sleeping helpers wait for it to change. 32 bits, so the wait is a futex.
    std::atomic<std::uint32_t> bell{0};
};

} // namespace tv8::mix
