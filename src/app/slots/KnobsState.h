#pragma once
// The hub's knob registry: every registered knob by id and in registration order, and the
// flag that keeps automation playback out of the store. Owned by the hub through
// Tavrin::knobsState and touched only with the hub's lock held.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/slots/Knob.h"

namespace tv8::app {

struct KnobsState {
    std::map<std::string, std::unique_ptr<Knob>> knobs;
    std::vector<std::string> knobOrder; // ids in registration order
    bool applyingAutomation = false;    // while set, persist writes nothing
};

} // namespace tv8::app
