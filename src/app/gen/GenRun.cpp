// Idea generator: one generation run over the idea as last read, its eight picks and the
// key kept in the generator's state.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include <cmath>

#include "app/base/Hub.h"
#include "app/genmath/GenFrame.h"
#include "app/genmath/GenSearch.h"

namespace tv8::app {

void Gen::genAllImpl()
{
    if (!genState || !genProj)
        return;
    const gen::Proj& proj = *genProj;
    GenState& st = *genState;
    const gen::Analysis analysis = gen::genAnalyze(proj, gen::Mood{st.val, st.en});
    const double base = std::floor(hub.random() * 99991) + 1;
    // The last run's picks go first, so the new run reuses their memory instead of holding
    // both under the lock (first-touched memory is much of a run's cost).
    st.vars.clear();
    st.vars = gen::genSearch(proj, analysis, st.dev, st.val, st.en, base, gen::genVariation);
    st.key = analysis.key;
    st.minor = analysis.minor;
    st.keyKnown = true;
}

} // namespace tv8::app
