// The rhythm recipes of TWIST IT and the rhythm table.
#include "chaos/Recipe.h"

namespace tv8::chaos {
namespace {

std::optional<Recipe> notYet(const Analysis&, Rng&, double, const std::vector<double>&, const Corpus&, const Keep&)
{
    return std::nullopt;
}

} // namespace

const RecipeTable& rhythmRecipes()
{
    static const RecipeTable table = {
        {"swap", notYet}, {"rotate", notYet}, {"retro", notYet}, {"displace", notYet}, {"even", notYet}, {"push", notYet},
    };
    return table;
}

} // namespace tv8::chaos
