#pragma once
// The TWIST IT variation records of a pattern. Plain values: copies are deep.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Note.h"

namespace tv8::model {

inline constexpr std::array<const char*, 3> kChGroups = {"rhythm", "melody", "motif"};
inline constexpr std::array<const char*, 4> kChKeep = {"pitch", "contour", "range", "ends"};

// The settings of one variation run.
struct ChaosSet {
    std::array<bool, 3> groups = {false, false, false}; // kChGroups order
    std::array<std::string, 3> algo = {"auto", "auto", "auto"};
    double amount = 50;                                // percent
    std::array<bool, 4> keep = {false, false, false, false}; // kChKeep order
    bool listen = true;                                // listen to the other slots
};

// One stored variation.
struct ChaosVar {
    ChaosSet set;
    double seed = 1;
    std::string key; // opaque identifying text
};

// The outcome of one variation run.
struct ChaosRes {
    bool same = false;
    bool hasError = false;
    bool hasNotes = false;
    bool hasDesc = false;
    std::string error;
    std::string desc;
    std::vector<Note> notes;
    double identity = 0;
    std::vector<std::pair<std::string, std::string>> used; // (group, algorithm id)
};

// The whole variation state of one pattern.
struct ChaosState {
    std::vector<Note> base;
    std::vector<Note> committed;
    std::optional<std::vector<Note>> out;
    bool live = false;
    ChaosSet set;
    double seed = 1;
    std::array<std::optional<ChaosVar>, 4> vars;
    std::vector<std::vector<Note>> undo;
    std::optional<ChaosRes> res;
};

} // namespace tv8::model
