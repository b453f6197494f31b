#pragma once
// One scheduler pass of the hub side: the event loop's due timers, then the port's
// housekeeping every 50 ms. The program's run thread and the offline harness both run
// their passes through it, so an offline render runs the live program's pass.
#include <algorithm>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"

namespace tv8::app {

class RunPass {
public:
    static constexpr double kHousekeepingMs = 50;

    // With the hub's lock held: advances the loop to nowMs (the loop's clock) and runs the
    // housekeeping when it is due, with the time in seconds. Returns when the next pass is
    // due, in the same milliseconds. Other threads add timers only with the hub's lock, so
    // none added before this pass is missed in what it returns.
    double run(EventLoop& loop, EngineIo& port, double nowMs)
    {
        loop.advanceTo(nowMs);
        if (nowMs - lastHousekeeping >= kHousekeepingMs) {
            port.housekeeping(nowMs / 1000);
            lastHousekeeping = nowMs;
        }
        return std::min(lastHousekeeping + kHousekeepingMs, loop.nextDue());
    }

private:
    double lastHousekeeping = 0;
};

} // namespace tv8::app
