#pragma once
// Helper threads for ChainWorkers in tests: started on construction, sent out
// and joined on join() or destruction.
#include "audio/ChainWorkers.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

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
    HelperThreads(tv8::mix::ChainWorkers& w, int n) : workers(w)
    {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&w] { w.helperLoop(); });
    }
    ~HelperThreads() { join(); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // True once all of them are inside their loop.
    bool waitUntilIn() { return waitFor([this] { return workers.helperCount() == static_cast<int>(threads.size()); }); }
    void join()
    {
        workers.stop();
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }

    tv8::mix::ChainWorkers& workers;
    std::vector<std::thread> threads;
};

} // namespace tv8test
