#pragma once

// The "vudid" engine behind the synth engine interface.

#include "synths/SynthEngine.h"

#include <memory>

namespace tv8::synths {

// A new "vudid" engine with every parameter at its default and no synth yet
// (it is built by prepare).
std::unique_ptr<SynthEngine> makeVudid();

} // namespace tv8::synths
