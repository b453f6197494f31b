// The motif recipes of TWIST IT and the motif table.
#include "chaos/Recipe.h"

namespace tv8::chaos {
namespace {

std::optional<Recipe> notYet(const Analysis&, Rng&, double, const std::vector<double>&, const Corpus&, const Keep&)
{
    return std::nullopt;
}

} // namespace

const RecipeTable& motifRecipes()
{
    static const RecipeTable table = {
        {"sequence", notYet}, {"invert", notYet}, {"retro", notYet}, {"fragment", notYet},
        {"shift", notYet}, {"stretch", notYet}, {"reverse", notYet},
    };
    return table;
}

} // namespace tv8::chaos
