#pragma once

// The "brown" engine: one brown::Synth behind the SynthEngine interface, with
// the shared stereo delay after it.

#include "synths/SynthEngine.h"

#include <memory>

namespace brown {
class Synth;
}

namespace tv8::synths {

// A new "brown" engine with every parameter at its default and no core until prepare.
std::unique_ptr<SynthEngine> makeBrown();

// The core inside a "brown" engine, for inspection (tests, meters); null for any
// other engine and before the first prepare.
const brown::Synth* brownCore(const SynthEngine& engine);

} // namespace tv8::synths
