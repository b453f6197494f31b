#pragma once
// The records passed between the idea generator's stages: the mood of a run or of one
// variation, a built variation (shared between the search, the state, the preview and
// CONVERT), the note grids that similarity compares, and the kept candidate of a variation.
// Plain values; nothing here locks or touches the hub.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app::gen {

// −1 (sad) .. 1 (happy) and −1 (calm) .. 1 (energetic).
struct Mood {
    double valence = 0;
    double energy = 0;
};

// One built variation. Pattern b of each list plays bar b; the drum patterns' eleven lanes
// are the variation's drums. The seed preview fills only songs, drums and bars.
struct GenVariation {
    std::array<tv8::model::PatternRow, 4> songs;
    tv8::model::PatternRow drums;
    int bars = 0;
    std::vector<std::string> words; // "Label: words", one per developed category
    double valence = 0;
    double energy = 0;
    bool flipped = false;
    bool minor = false;
    double target = 0;
};

// The note grid of one part, for similarity only. Entries are (onset, pitch) for melodic
// parts and (step, instrument index) for "drums" and "perc"; one lane per bar.
struct Part {
    std::string cat;
    int slot = -1;        // −1 for "drums" and "perc"
    bool inIdea = false;  // always false in a candidate's grids
    std::vector<std::vector<std::pair<double, double>>> lanes;
};

// The kept candidate of one variation.
struct VarPick {
    double score = 0;
    std::shared_ptr<GenVariation> variation;
    std::vector<Part> parts;
    std::optional<double> toIdea; // empty when the idea has none of the compared parts
    double maxSim = 0;
};

struct Proj;

} // namespace tv8::app::gen
