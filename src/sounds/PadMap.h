#pragma once

// Pad maps: which engine parameters each direction of the four character pads
// moves, a sound's own overrides of single cells, the parameter values that
// pad positions produce, and the JSON forms of positions, cells, overrides and
// the "tavrin8.padmap" file. Everything here is a pure function of its
// arguments; emptyPadMap is built once and only read afterwards.

#include "model/Json.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tv8::synths {

class SynthEngine;

// Pad index order; the direction index order is right, left, up, down.
inline constexpr std::array<const char*, 4> kPadIds = {"tone", "space", "motion", "shape"};
inline constexpr std::array<const char*, 4> kPadDirIds = {"right", "left", "up", "down"};
inline constexpr std::array<const char*, 4> kPadTitles = {"TONE", "SPACE", "MOTION", "SHAPE"};
// Index pad * 4 + direction.
inline constexpr std::array<const char*, 16> kPadDirNames = {
    "BRIGHT", "DARK",  "HARD", "SOFT",   //
    "WET",    "DRY",   "WIDE", "NARROW", //
    "MOVING", "STILL", "FAST", "SLOW",   //
    "LONG",   "SHORT", "SHARP", "SOFT",
};

inline constexpr int kPadDirRight = 0;
inline constexpr int kPadDirLeft = 1;
inline constexpr int kPadDirUp = 2;
inline constexpr int kPadDirDown = 3;

// x, y in -1..1; up is positive y.
struct PadPos {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PadPos&) const = default;
};

struct PadAssign {
    std::string param;
    double amount = 0.0; // change of the normalised value at full deflection
    bool operator==(const PadAssign&) const = default;
};

// One cell. mirror means something only on "left" and "down": the cell then
// plays "right" or "up" with negated amounts.
struct PadDirection {
    bool mirror = false;
    std::vector<PadAssign> assign;
    bool operator==(const PadDirection&) const = default;
};

using PadPositions = std::array<PadPos, 4>;
// (pad index, direction index) -> the cell that replaces the map's cell whole.
using PadOverrides = std::map<std::pair<int, int>, PadDirection>;

struct PadMap {
    std::string engine;
    std::array<std::array<PadDirection, 4>, 4> cells; // [pad][direction]
    bool operator==(const PadMap&) const = default;
};

const PadMap& emptyPadMap();

// The assignments acting for one cell after overrides and mirroring.
std::vector<PadAssign> resolve(const PadMap& map, const PadOverrides& overrides, int pad,
                               int direction);
bool atCentre(const PadPositions& pads);
bool padActive(const PadMap& map, const PadOverrides& overrides, int pad);

// Every parameter of the engine, in id order, after the pads act on the base
// values (given ones, else the table defaults). Unknown ids are skipped.
std::map<std::string, double> padState(const SynthEngine& engine,
                                       const std::map<std::string, double>& params,
                                       const PadMap& map, const PadOverrides& overrides,
                                       const PadPositions& pads);
void applyPads(SynthEngine& engine, const std::map<std::string, double>& params,
               const PadMap& map, const PadOverrides& overrides, const PadPositions& pads);

json::Value directionToJson(const PadDirection& cell, int direction);
// False, cell unchanged, when v is not an object.
bool directionFromJson(const json::Value& v, int direction, PadDirection& cell);
json::Value padsToJson(const PadPositions& pads);
void padsFromJson(const json::Value& v, PadPositions& pads);
json::Value overridesToJson(const PadOverrides& overrides);
void overridesFromJson(const json::Value& v, PadOverrides& overrides);

// The "tavrin8.padmap" file text.
std::string toJson(const PadMap& map);
// On failure the map is unchanged and the message goes to error when given.
bool fromJson(const std::string& text, PadMap& map, std::string* error);

} // namespace tv8::synths
