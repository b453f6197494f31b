// Moving values between a sound and a live engine, and the macro helpers.

#include "sounds/SoundPreset.h"

#include "synths/SynthEngine.h"

#include <cmath>
#include <set>

namespace tv8::synths {

namespace {

// NaN goes to the low end so that a stored value is always a number.
double clampUnit(double x)
{
    // For example, -0.2 returns 0, 1.7 returns 1 and 0.3 is kept as it is.
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

} // namespace

const Macro* SoundPreset::macro(const std::string& macroName) const
{
    // Searches in stored order, so when two macros share a name the earlier one is found. The
    // pointer refers into the macros vector and is valid only while that vector is neither resized
    // nor destroyed.
    for (const Macro& m : macros)
        if (m.name == macroName)
            return &m;
    return nullptr;
}

int macroNameIndex(const std::string& name)
{
    for (int i = 0; i < static_cast<int>(std::size(kMacroNames)); ++i)
        if (name == kMacroNames[i])
            return i;
    return -1;
}

std::map<std::string, double> snapshot(const SynthEngine& engine)
{
    std::map<std::string, double> out;
    // The result is keyed by id, so it is in ascending id order whatever the table's order. If an
    // id appeared twice in the table, the later row would overwrite the earlier one.
    for (const ParamDesc& row : engine.params)
        out[row.id] = engine.get(row.id);
    return out;
}

SoundPreset capture(const SynthEngine& engine, const std::string& name)
{
    SoundPreset s;
    s.name = name;
    s.engine = engine.id();
    s.params = snapshot(engine);
    return s;
}

void applyParams(SynthEngine& engine, const SoundPreset& sound)
{
    engine.resetToDefaults();
    // Values are set in the map's ascending id order, not in the engine's table order.
    for (const auto& [id, value] : sound.params)
        engine.set(id, value);
}

void applyMacro(SynthEngine& engine, const Macro& macro, double x)
{
    // A NaN position moves nothing: set ignores the non-finite results.
    const double t = std::isnan(x) ? x : clampUnit(x);
    // Interpolates linearly from at0 to at1. For example, at0 0.2, at1 0.8 and x 0.5 give 0.5,
    // while x 1.4 clamps to 1 and gives 0.8. An at0 above at1 makes the parameter fall as the
    // macro rises.
    for (const MacroTarget& target : macro.targets)
        engine.set(target.param, target.at0 + (target.at1 - target.at0) * t);
}

Macro macroFromStates(const std::string& name, const std::map<std::string, double>& state0,
                      const std::map<std::string, double>& state1, double value)
{
    Macro m;
    m.name = name;
    m.value = clampUnit(value);
    // Only state0 is walked, so ids held only by state1 yield no target, and targets come out in
    // ascending id order. A NaN on either side fails the comparison and is skipped. For example,
    // cutoff 0.3 in state0 and 0.7 in state1 give the target {cutoff, 0.3, 0.7}.
    for (const auto& [id, v0] : state0) {
        const auto it = state1.find(id);
        if (it != state1.end() && std::fabs(it->second - v0) > 1e-9)
            m.targets.push_back({id, v0, it->second});
    }
    return m;
}

std::vector<std::string> sharedTargets(const SoundPreset& sound)
{
    std::set<std::string> seen;
    std::set<std::string> shared;
    for (const Macro& m : sound.macros)
        for (const MacroTarget& target : m.targets)
            if (!seen.insert(target.param).second)
                shared.insert(target.param);
    return {shared.begin(), shared.end()};
}

} // namespace tv8::synths
