#pragma once
// The hub's scheduler state: the repeating timer, the planned ticks and the tick count that
// recording stamps its notes with. Owned by the hub through Tavrin::scheduler and touched only
// with the hub's lock held.
#include <cstdint>
#include <vector>

namespace tv8::app {

struct SchedulerState {
    std::int32_t schedulerTimer = 0;      // the repeating 25 ms timer; 0 when none
    std::vector<std::int32_t> tickTimers; // one-shot timers of planned ticks not yet run
    double nextTickTime = 0;              // engine seconds of the next tick to plan
    double lastTickTime = 0;              // tick time + 0.03 s of the last tick run
    double tickCount = 0;
    bool drumTransport = false;           // the drum lanes fire only while set
};

} // namespace tv8::app
