#pragma once
// The owner of the live model: the engine port, the store, the event loop and the hub, and
// two threads. The run thread advances the loop to the runtime's milliseconds and runs the
// port's housekeeping, each pass under the hub's lock, and between passes sleeps until the
// next timer or housekeeping is due, or until another thread adds a timer or posts a call
// (the loop's wake-up call), so an idle program costs next to nothing and no timer runs
// later than with a pass every half millisecond. The session writer thread moves the
// newest session into the store and flushes the file, and never takes the hub's lock, so
// no file work happens while the hub is locked.
// The message thread builds, starts, hands over new engines and destroys; the shell's
// timing monitor reads and resets the three statistics from its own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/base/UiHooks.h"
#include "model/Json.h"
#include "model/Store.h"

namespace tv8::mix {
class AudioEngine;
}

namespace tv8::app {

class EngineBridge;

// Stores v into a timing statistic when it is larger. A reset running at the same moment
// may lose one sample, which the monitor can live with.
inline void raiseStat(std::atomic<double>& stat, double v)
{
    if (v > stat.load())
        stat.exchange(v);
}

class Runtime {
public:
    // The live runtime: an EngineBridge on the engine, a store on storePath (empty: a store
    // that never writes a file), the hub with its own random source. Starts the writer
    // thread; neither the run thread nor audio.
    Runtime(std::shared_ptr<mix::AudioEngine> engine, const std::string& storePath, UiHooks* hooks);
    // For tests and the GUI rig: the given port instead of a bridge, and the given random
    // source for the hub (empty: the hub's default).
    Runtime(std::unique_ptr<EngineIo> port, const std::string& storePath, UiHooks* hooks,
            std::function<double()> random);
    // Ends both threads, saves the session once more and flushes the store.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Message thread: catches the loop up, starts audio, then the run thread. Does nothing
    // while a run thread lives.
    void start();
    // Ends the run thread and waits for it; the loop no longer advances.
    void stop();
    // Message thread: a new engine for the port (new hosts first), then the hub re-sends
    // its whole sound state.
    void replaceEngine(std::shared_ptr<mix::AudioEngine> engine);
    // Milliseconds since construction on the steady clock, with a fraction.
    double nowMs() const;

    Tavrin& hub() { return *ownHub; }
    EngineIo& port() { return *ownPort; }
    // The live port with its lead statistics; null when the port is no EngineBridge.
    EngineBridge* bridge() { return liveBridge; }
    model::Store& store() { return *ownStore; }
    const std::string& storePath() const { return path; }

    // Read and reset by the timing monitor; raised with raiseStat.
    std::atomic<double> maxPassGapMs{0};  // how late a run-thread pass started after it was due
    std::atomic<double> maxLockWaitMs{0}; // the run thread's wait for the hub's lock
    std::atomic<double> maxUiHoldMs{0};   // the 30 Hz refresh's hold; written by the shell

private:
    void run();
    void writerLoop();
    // Run thread: sleeps until dueMs (runtime ms) or a wake-up.
    void sleepUntil(double dueMs);
    // Any thread: ends the run thread's sleep; nothing on the run thread itself, whose
    // pass looks at the timers after it has run them.
    void wakeRun();

    const std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    std::thread writerThread;
    std::mutex writerMutex;
    std::condition_variable writerWake;
    std::optional<json::Value> pendingSession; // guarded by writerMutex
    bool writerStop = false;                   // guarded by writerMutex
    std::string path;
    std::unique_ptr<EngineIo> ownPort;
    EngineBridge* liveBridge = nullptr;
    std::unique_ptr<model::Store> ownStore;
    EventLoop loop;
    std::unique_ptr<Tavrin> ownHub; // freed before the loop, the store and the port
    std::thread runThread;
    std::atomic<bool> stopping{false};
    std::mutex wakeMutex;
    std::condition_variable wakeCv;
    bool woken = false; // guarded by wakeMutex
};

} // namespace tv8::app
