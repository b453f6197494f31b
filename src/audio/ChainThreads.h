#pragma once
// The one owner of chain helper threads: it starts the threads that serve a ChainWorkers,
// and sends them out and joins them; beside the helpers it runs the workers' bell thread, a
// plain thread (never real-time) that wakes sleeping helpers when the audio thread calls. The program's device host, the offline render, the
// benchmarks and the tests all make their helpers here. Every helper is named "Tavrin
// chains" and the bell "Tavrin bell", so that per-thread figures (top -H, /proc) say which
// threads help the audio.
// Start and stop run on one thread at a time (the owner's), never on the audio thread.
#include "audio/ChainWorkers.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace tv8::mix {

class ChainThreads {
public:
    struct Options {
        int count = 0;
        // Starts each thread at the lowest real-time priority (round robin); a thread the
        // system refuses that is not started at all.
        bool realtime = false;
        // Runs first on each new thread; false sends the thread away without helping.
        std::function<bool(ChainThreads&)> enter;
    };

    explicit ChainThreads(ChainWorkers& workers) : workers(workers) {}
    // Stops and joins whatever still runs.
    ~ChainThreads();
    ChainThreads(const ChainThreads&) = delete;
    ChainThreads& operator=(const ChainThreads&) = delete;

    // Stops the threads of an earlier start, lets helpers into the workers again and starts
    // up to o.count threads. Returns how many started.
    int start(const Options& o);
    // The same with o.count plain threads.
    int start(int count) { return start(Options{count, false, {}}); }
    // Sends every helper out of the workers' loop (and every thread still in enter out of
    // its pause) and joins all threads. The workers stay stopped until the next start.
    void stop();

    // Helper threads started and not yet ended, whether helping or still in enter.
    int running() const { return alive.load(std::memory_order_acquire); }
    // Threads started by the last start.
    int started() const { return static_cast<int>(threads.size()); }
    // The system's handle of started thread i (for its processor time).
    pthread_t handle(int i) const { return threads[static_cast<std::size_t>(i)]; }
    // True once every started thread is inside the workers' loop; false after the limit.
    bool waitUntilIn(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

    // For enter: sleeps for d, or less once stop() is called; false when stop() was called.
    bool pause(std::chrono::milliseconds d);

    // Whether the system lets a thread start at real-time scheduling; tests replace it to
    // model a machine that refuses. Empty: ask the system.
    std::function<bool()> realtimeAllowed;

private:
    static void* body(void* self);
    static void* bellBody(void* self);

    ChainWorkers& workers;
    std::function<bool(ChainThreads&)> enter;
    std::vector<pthread_t> threads;
    pthread_t bellThread{};
    bool bellStarted = false;
    std::atomic<int> alive{0};
    std::mutex leaveMutex;
    std::condition_variable leaveCv;
    bool leaving = false; // guarded by leaveMutex
};

} // namespace tv8::mix
