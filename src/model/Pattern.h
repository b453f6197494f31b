#pragma once
// The musical data every part of the program edits, plays, stores and transforms.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/ChaosState.h"
#include "model/Json.h"
#include "model/Lens.h"
#include "model/Note.h"

namespace tv8::model {

// The 16-step melodic part.
struct Part {
    std::array<double, 16> steps;       // 0..252 note, 253 random, 254 hold, 255 rest
    double gateLength = 6;              // clock ticks
    double scale = 0;
    double octaveSpan = 4;
    double noteOffset = 0;
    std::array<bool, 16> accents{};
    std::array<bool, 16> slides{};
    std::array<double, 16> velocities;
    bool usesNotes = false;             // plays `notes` rather than `steps`
    std::vector<std::shared_ptr<Note>> notes;

    Part();
};

// One drum lane: a hit and a velocity per step.
struct DrumLane {
    std::array<bool, 16> pattern{};
    std::array<double, 16> velocity;

    DrumLane();
};

inline constexpr int kDrumLaneCount = 11;
inline constexpr std::array<const char*, kDrumLaneCount> kDrumKeys = {
    "BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH", "CY", "RD"};

using DrumKit = std::array<std::optional<DrumLane>, kDrumLaneCount>;

// The index 0..10 of an exact two-character key, or -1.
int drumKeyIndex(const std::string& key);

// Makes lane i present (no hits, velocities 1) when it is absent; returns it.
DrumLane& ensureDrumLane(DrumKit& drums, int i);

// The automation of one parameter in one pattern.
struct AutoLaneData {
    std::array<std::optional<double>, 16> points;
    tv8::json::Value extra; // the lane's other file members, written back unchanged
};

struct Pattern {
    double start = 1;
    double length = 16;
    double loop = 0;
    double direction = 3;
    double next = 1;
    std::array<double, 16> stepLength{}; // 0 = the slot's clock division
    Part part;
    DrumKit drums;
    std::vector<std::pair<std::string, AutoLaneData>> automation;
    bool hasAutomation = true;
    std::optional<Xf> xf;
    std::optional<ChaosState> chaos;
    bool tv8Filled = false;
    std::int32_t drawCount = 0;
    // Shared by member-wise copies; the clones drop it. A cache that reading
    // functions replace (never change in place), hence mutable.
    mutable std::shared_ptr<DivView> divView;

    Pattern() = default;
    // Member-wise: note objects and `divView` are shared with the source.
    Pattern(const Pattern&) = default;
    Pattern& operator=(const Pattern&) = default;
    Pattern(Pattern&&) = default;
    Pattern& operator=(Pattern&&) = default;
    ~Pattern() = default;

    AutoLaneData* autoLane(const std::string& id);
    const AutoLaneData* autoLane(const std::string& id) const;
    AutoLaneData& ensureAutoLane(const std::string& id);
    void eraseAutoLane(const std::string& id);
};

using PatternRow = std::vector<std::shared_ptr<Pattern>>;

// A default pattern whose `next` is i + 1 (i is the 0-based position).
std::shared_ptr<Pattern> makeDefaultSequence(int i);
// 16 default patterns, pattern k referring to itself as next.
PatternRow freshSet();

// New notes: s, l, p, v copied; r kept only above 1; flags cleared.
std::vector<std::shared_ptr<Note>> cloneNotes(const std::vector<std::shared_ptr<Note>>& notes);
// New notes, exact copies including the flags.
std::vector<std::shared_ptr<Note>> jsonCloneNotes(const std::vector<std::shared_ptr<Note>>& notes);

// Member-wise copy with its own exact notes, drawCount 0 and no divView.
std::shared_ptr<Pattern> jsonClone(const Pattern& p);
// As jsonClone but with cleaned notes and usesNotes set.
std::shared_ptr<Pattern> melodicClone(const Pattern& p);
// Target takes the source's content but keeps its drums, next and drawCount.
void assignMelodic(Pattern& target, const Pattern& source);

} // namespace tv8::model
