#pragma once
#include <atomic>
#include <cstdint>

namespace tv8 {

// The clock a graph shares with every timeline of its parameters. Only the
// audio thread advances it, by one quantum at the end of each quantum; the
// editing side reads it to know "now".
struct RenderClock {
    explicit RenderClock(double rate) : sampleRate(rate) {}

    double sampleRate;
    std::atomic<std::uint64_t> framesRendered{0};

    std::uint64_t currentFrame() const { return framesRendered.load(std::memory_order_acquire); }
    double currentTime() const { return static_cast<double>(currentFrame()) / sampleRate; }
};

} // namespace tv8
