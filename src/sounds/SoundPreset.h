#pragma once

// A sound: the engine that plays it, that engine's normalised parameter
// values, tags, up to four named macros and the four pad positions with the
// sound's own pad overrides. A plain value; the functions here keep no state.
// The "tavrin8.sound" file text and the file name are in SoundFile.cpp.

#include "sounds/PadMap.h"

#include <map>
#include <string>
#include <vector>

namespace tv8::synths {

class SynthEngine;

struct MacroTarget {
    std::string param;
    double at0 = 0.0; // the parameter's value with the macro at 0
    double at1 = 0.0; // and at 1
    bool operator==(const MacroTarget&) const = default;
};

struct Macro {
    std::string name;
    double value = 0.5;
    std::vector<MacroTarget> targets;
    bool operator==(const Macro&) const = default;
};

// The fixed macro vocabulary; a name's index is its macro slot.
inline constexpr const char* kMacroNames[] = {"Bright", "Punch", "Move", "Grit",
                                               "Length", "Chaos", "Width"};

struct SoundPreset {
    std::string name = "Init";
    std::string engine = "vudid";
    std::vector<std::string> tags;
    std::map<std::string, double> params; // byte-wise ascending ids
    std::vector<Macro> macros;
    PadPositions pads{};
    PadOverrides padOverrides;

    // The first macro of exactly that name, or null.
    const Macro* macro(const std::string& macroName) const;
    bool operator==(const SoundPreset&) const = default;
};

// Index in kMacroNames (case-sensitive), -1 for other names.
int macroNameIndex(const std::string& name);

// Every parameter of the engine's table, trim included, with its current value.
std::map<std::string, double> snapshot(const SynthEngine& engine);
// A default sound of the engine's id holding its snapshot.
SoundPreset capture(const SynthEngine& engine, const std::string& name);
// Defaults first, so ids the sound lacks play their defaults.
void applyParams(SynthEngine& engine, const SoundPreset& sound);
void applyMacro(SynthEngine& engine, const Macro& macro, double x);

// One target per id of state0 that state1 also holds with a value more than
// 1e-9 away.
Macro macroFromStates(const std::string& name, const std::map<std::string, double>& state0,
                      const std::map<std::string, double>& state1, double value);
// Ids targeted more than once over all macros, each once, ascending.
std::vector<std::string> sharedTargets(const SoundPreset& sound);

// The "tavrin8.sound" file text: version 1 while every pad is centred and no
// cell is overridden, else 2 with the pads.
std::string toJson(const SoundPreset& sound);
// Fails only on the header (JSON, format, version, name, engine); past it reads
// forgivingly. On failure out is unchanged and the message goes to error.
bool fromJson(const std::string& text, SoundPreset& out, std::string* error);
// The name with the nine characters that file systems refuse and control bytes
// as "_", plus ".json".
std::string fileNameFor(const SoundPreset& sound);

} // namespace tv8::synths
