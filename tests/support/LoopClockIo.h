#pragma once
// A silent engine port whose clock is a test's event loop: the current time is
// the loop's now / 1000, as in the offline export. Header only, since the
// support sources go into test programs that do not link the hub.
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"

namespace tv8test {

class LoopClockIo : public tv8::app::NullIo {
public:
    explicit LoopClockIo(const tv8::app::EventLoop& l) : loop(l) {}
    double currentTime() override { return loop.now / 1000.0; }

    const tv8::app::EventLoop& loop;
};

} // namespace tv8test
