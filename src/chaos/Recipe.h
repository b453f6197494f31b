#pragma once
// The recipe interface of the variation engine and the pieces its recipes share. Only
// the chaos code and its tests include this header.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chaos/Analysis.h"
#include "chaos/Keep.h"

namespace tv8::chaos {

// What a recipe returns: one new event per analysed event, and a sentence for the user.
struct Recipe {
    std::optional<std::vector<Ev>> events;
    std::string sentence;
};

using Rng = std::function<double()>;
using Corpus = std::vector<std::vector<double>>;
// a: the current analysis; rng: the attempt's generator, whose draws advance the
// caller's stream; amount: AMOUNT times the attempt factor. Returns nothing when the
// recipe does not apply to the material.
using RecipeFn = std::function<std::optional<Recipe>(const Analysis& a, Rng& rng, double amount,
                                                     const std::vector<double>& vocab, const Corpus& corpus,
                                                     const Keep& keep)>;
using RecipeTable = std::vector<std::pair<std::string, RecipeFn>>;

// Function-static tables in algoNames order.
const RecipeTable& rhythmRecipes();
const RecipeTable& melodyRecipes();
const RecipeTable& motifRecipes();

// The outcome of one group's live step.
struct LiveStep {
    bool failed = true;
    bool blocked = false;
    bool kept = false;
    std::string id;          // the recipe that produced the step, or the one a failure names
    std::vector<Ev> events;
    std::string sentence;
};

LiveStep chLiveStep(const Analysis& a, const std::string& group, const std::string& algo, double amount,
                    const Keep& keep, double seed, const Corpus& corpus);
// The same with a given table, so tests can count calls and attempts with their own recipes.
LiveStep chLiveStepWith(const RecipeTable& table, const Analysis& a, const std::string& group,
                        const std::string& algo, double amount, const Keep& keep, double seed,
                        const Corpus& corpus);

// The sentence of a group that yielded no step: "RHYTHM: KEEP holds it back." and the like.
std::string chFailureSentence(const std::string& group, const LiveStep& step);

// ------ Pitch steps shared by the melody and motif recipes

// The first of x, x - 1, x + 1, ..., x - 6, x + 6 whose pitch class is in vocab; x when none is.
double chSnap(double x, const std::vector<double>& vocab);
// x snapped, then moved by steps vocabulary steps (ceil(|steps|) of them; an octave each
// with an empty vocab). 0 or NaN steps only snap; infinite steps give the infinite limit.
double chStep(double x, double steps, const std::vector<double>& vocab);
// The signed number of vocabulary steps from a to b, within -48..48.
double chDegrees(double a, double b, const std::vector<double>& vocab);
// "1 note", "3 notes".
std::string plural(double count);
// Pitch classes 0..11 by name; other values name "undefined", as the sentences did.
extern const char* const kPitchClassNames[12];
std::string pitchClassName(double pc);

// Note names of pitches joined by an en dash ("C–E–G"); "" for none, "undefined" for a
// pitch whose class is not whole.
std::string chNames(const std::vector<double>& pitches);

// ------ Rhythm

// A copy of a's events on new gaps from start: onset i = start + gaps 0..i-1; each length
// keeps its share of its old gap, in quarter steps, at least a quarter step.
std::vector<Ev> chFromGaps(const Analysis& a, const std::vector<double>& gaps, double start);

// The Markov model's context key: order k, "|", and the k intervals before a position as
// JSON numbers joined by "," ("2|2,-1"; -0 and 0 give one key).
std::string markovContextKey(const double* before, int k);

enum class IntervalsVariant { Scale = 0, Widen = 1, Mirror = 2 };
std::optional<Recipe> intervalsRecipe(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                                      const Keep& keep, IntervalsVariant variant);

} // namespace tv8::chaos
