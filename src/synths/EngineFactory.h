#pragma once

// Making synth engines by id, the one list of engine ids in slot order, and
// the "vudid" engine's built-in programs as named parameter sets.

#include "synths/BrownEngine.h"
#include "synths/SynthEngine.h"
#include "synths/Vudid.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tv8::synths {

struct FactorySound {
    std::string name;
    std::vector<std::pair<std::string, double>> params; // table order, trim included
};

// A new engine for "vudid", "ulvara" or "brown"; null for any other string
// (ids compare byte for byte, so "VUDID" is unknown).
std::unique_ptr<SynthEngine> makeEngine(const std::string& id);

// "vudid", "ulvara", "brown": an id's position is its engine index in a slot
// host and wherever an engine is stored as a number. Built once, never changes.
const std::vector<std::string>& engineIds();

// The five programs of "vudid" as parameter sets of its table; empty for
// every other engine.
std::vector<FactorySound> factorySounds(const std::string& engineId);

} // namespace tv8::synths
