// Idea generator: one generation run over the idea as last read, its eight picks and the
// key kept in the generator's state.
// Every function here runs with the hub's lock held.
#include "app/Tavrin.h"

#include <cmath>

#include "app/gen/GenFrame.h"
#include "app/gen/GenSearch.h"

namespace tv8::app {

void Tavrin::genAllImpl()
{
    if (!genState || !genProj)
        return;
    const gen::Proj& proj = *genProj;
    const gen::Analysis analysis = gen::genAnalyze(proj, gen::Mood{genState->val, genState->en});
    const double base = std::floor(random() * 99991) + 1;
    genState->vars = gen::genSearch(proj, analysis, genState->dev, genState->val, genState->en,
                                    base, gen::genVariation);
    genState->key = analysis.key;
    genState->minor = analysis.minor;
    genState->keyKnown = true;
}

} // namespace tv8::app
