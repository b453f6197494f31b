// Idea generator: the view model the panel and the self-test read, a plain copy built
// under the hub lock so that painting never touches the generator's state.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include "app/genmath/GenFrame.h"
#include "app/genmath/GenIdea.h"

namespace tv8::app {

Gen::GenView Gen::genView()
{
    genEnsure();
    const GenState& st = *genState;
    GenView v;
    v.open = st.open;
    v.status = st.status;
    v.nothing = st.nothing;
    v.selected = st.selected;
    v.playing = st.playing;
    v.undoable = st.undo.has_value();
    v.canGo = genCanGo();
    if (genProj) {
        const gen::Proj& proj = *genProj;
        v.bars = proj.nBars;
        for (const std::string& key : gen::G_CATS[0]) {
            const gen::GCat& c = proj.cats.at(key);
            GenView::Cat row;
            row.key = key;
            row.label = gen::gLabel(key);
            row.has = c.has;
            row.slot = c.slot;
            row.slots = c.slots;
            row.first = c.first;
            row.last = c.last;
            const auto t = st.dev.find(key);
            row.ticked = t != st.dev.end() && t->second;
            row.enabled = (c.has || c.slot >= 0) && proj.nBars != 0;
            v.cats.push_back(std::move(row));
        }
    }
    for (const gen::VarPick& pick : st.vars) {
        GenView::Var row;
        row.simKnown = pick.toIdea.has_value();
        row.sim = pick.toIdea.value_or(-1);
        if (pick.variation) {
            row.words = pick.variation->words;
            row.flipped = pick.variation->flipped;
            row.minor = pick.variation->minor;
        }
        v.vars.push_back(std::move(row));
    }
    return v;
}

} // namespace tv8::app
