// Idea generator: one generation run over the idea as last read, its eight picks and the
// key kept in the generator's state.
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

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
    // The last run's picks go first, so the new run reuses their memory instead of holding
    // both under the lock (first-touched memory is much of a run's cost).
    genState->vars.clear();
    genState->vars = gen::genSearch(proj, analysis, genState->dev, genState->val, genState->en,
                                    base, gen::genVariation);
    genState->key = analysis.key;
    genState->minor = analysis.minor;
    genState->keyKnown = true;
}

} // namespace tv8::app
