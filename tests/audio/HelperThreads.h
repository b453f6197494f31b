#pragma once
// Helper threads for ChainWorkers in tests, from their one owner: started on construction,
// sent out and joined on join() or destruction.
#include "audio/ChainThreads.h"
#include "audio/ChainWorkers.h"

#include <chrono>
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
