#pragma once
// A private hub in the factory set-up, for the resets and the default project: a silent
// port, a loop of its own that nobody advances (so its timers never fire) and a store
// without a file. It reaches neither the audio device nor the user's store, and it gets a
// copy of the live random source, so building it never moves the live source on.
#include <functional>

#include "app/base/EventLoop.h"
#include "app/base/SilentIo.h"
#include "app/base/Tavrin.h"
#include "model/Store.h"

namespace tv8::app {

struct PrivateHub {
    SilentIo port;
    EventLoop loop; // wall-clock base 1,700,000,000,000 ms
    model::Store store{""};
    Tavrin hub;

    explicit PrivateHub(const std::function<double()>& random)
        : hub(port, loop, store, nullptr, random)
    {
    }
};

} // namespace tv8::app
