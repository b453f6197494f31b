#pragma once
// Helper threads for ChainWorkers in tests, from their one owner: started on construction,
// sent out and joined on join() or destruction.
#include "audio/ChainThreads.h"
#include "audio/ChainWorkers.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <functional>
#include <thread>

namespace tv8test {

inline bool waitFor(const std::function<bool()>& cond,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The scheduling the program gives its device thread (first-in-first-out at priority 5 under
// the JACK server), for the calling thread while this lives, when asked and where the system
// allows it; time-shared again after. Time-shared, a loaded machine preempts a thread that
// renders at the device's pace in the middle of quanta, and a quantum stretched so looks like
// work near the deadline, which rightly calls the helpers in; the program's device thread is
// not preempted so.
struct AsTheDeviceThread {
    explicit AsTheDeviceThread(bool on = true)
    {
        sched_param param{};
        param.sched_priority = 5;
        active = on && pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }
    ~AsTheDeviceThread()
    {
        if (!active)
            return;
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    }
    AsTheDeviceThread(const AsTheDeviceThread&) = delete;
    AsTheDeviceThread& operator=(const AsTheDeviceThread&) = delete;
    bool active = false;
};

struct HelperThreads {
    HelperThreads(tv8::mix::ChainWorkers& w, int n) : owner(w) { owner.start(n); }
    ~HelperThreads() { join(); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // True once all of them are inside their loop.
    bool waitUntilIn() { return owner.waitUntilIn(); }
    void join() { owner.stop(); }

    tv8::mix::ChainThreads owner;
};

} // namespace tv8test
