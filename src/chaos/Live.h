#pragma once
// TWIST IT as a pure function: one run takes the notes of a pattern window and the
// options, runs up to three recipe groups in order (each trying recipes at falling
// strength under the KEEP flags), harmonises the result with the other slots, folds it
// into the slot's register and scores it. Every random choice comes from the seed, so
// the same notes, length and options give the same Result.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chaos/Analysis.h"
#include "chaos/Context.h"
#include "chaos/Keep.h"
#include "model/ChaosState.h"

namespace tv8::chaos {

// The group names, in run order; one table with the model's.
inline constexpr const auto& kGroups = model::kChGroups;

struct Options {
    std::array<bool, 3> groups = {false, false, false}; // rhythm, melody, motif
    std::map<std::string, std::string> algo;            // group -> recipe id; missing = "auto"
    double amount = 0.5;                                // AMOUNT, 0..1
    Keep keep;
    double seed = 1;
    std::vector<std::vector<double>> corpus;            // the song's interval lines
    std::optional<Context> context;                     // the other slots of this pattern
    std::string role;                                   // the slot's name, such as "BASS"
};

struct Result {
    bool same = false;     // nothing changed
    bool failed = false;   // the run did not start; error says why
    bool hasNotes = false;
    std::string error;
    std::string desc;      // sentences for the user, joined by single spaces
    std::vector<ChNote> notes;
    double identity = 0;
    std::vector<std::pair<std::string, std::string>> used; // {group, recipe id}
};

// The ids and display labels of a group ("rhythm", "melody"; anything else is motif),
// in table order. An id's position is part of its seed.
const std::vector<std::pair<std::string, std::string>>& algoNames(const std::string& group);
// "rhythm" 0, "melody" 1, "motif" 2, anything else -1.
int groupIndex(const std::string& group);

// The pitch classes a recipe may step through at this amount.
std::vector<double> chVocab(const Analysis& a, double amount, const Keep& keep);

Result chaosLive(const std::vector<ChNote>& notes, double len, const Options& options);

} // namespace tv8::chaos
