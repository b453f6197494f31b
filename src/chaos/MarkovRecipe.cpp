// The Markov melody recipe: intervals drawn from how the song's own lines move.
#include "chaos/Recipe.h"

namespace tv8::chaos {

std::optional<Recipe> markovRecipe(const Analysis&, Rng&, double, const std::vector<double>&, const Corpus&, const Keep&)
{
    return std::nullopt;
}

} // namespace tv8::chaos
