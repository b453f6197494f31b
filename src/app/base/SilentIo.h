#pragma once
// The engine port of the throw-away hubs (the resets' factory hub, the default project):
// a NullIo whose clock stands at 0. It reaches no engine, so building a whole hub on it
// posts nothing anywhere.
#include "app/base/EngineIo.h"

namespace tv8::app {

class SilentIo : public NullIo {
public:
    double currentTime() override { return 0.0; }
};

} // namespace tv8::app
