// Idea generator: the panel's commands (OPEN, the part ticks, GENERATE, PLAY SEED, STOP,
// selecting and double-clicking a variation, CONVERT, UNDO CONVERT, CLOSE) and reading the
// idea into the hub. Nothing opens the generator but genOpen, so the commands gated on the
// open flag stay idle until something calls it.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include "app/base/Hub.h"
#include "app/genmath/GenIdea.h"
#include "app/genmath/GenStatus.h"
#include "app/input/Input.h"
#include "app/slots/Mix.h"

namespace tv8::app {

namespace {

int varCount(const std::vector<gen::VarPick>& vars)
{
    return static_cast<int>(vars.size());
}

} // namespace

void Gen::genSetProj()
{
    genProj = genReadImpl();
}

void Gen::genOpen()
{
    genEnsure();
    genStopPreview();
    if (input.recArmed())
        input.setRecArmed(false);
    genSetProj();
    GenState& st = *genState;
    const gen::Proj& proj = *genProj;
    // A part with somewhere to go and nothing in the idea starts ticked.
    st.dev.clear();
    for (const std::string& key : gen::G_CATS[0]) {
        const gen::GCat& c = proj.cats.at(key);
        st.dev[key] = c.slot >= 0 && !c.has;
    }
    st.vars.clear();
    st.selected = -1;
    st.open = true;
    st.status = proj.nBars > 0 ? gen::genIdeaStatus(proj.nBars) : gen::kGenNothingStatus;
    st.nothing = proj.nBars == 0;
    genPaint(false);
}

void Gen::genClose()
{
    genEnsure();
    if (!genState->open)
        return;
    genStopPreview();
    genState->open = false;
    hub.renderAll();
}

void Gen::genSetDev(const std::string& key, bool on)
{
    genEnsure();
    if (!genState->open || !genProj)
        return;
    // An unknown key is the caller's slip, not a reason to end the program: it does nothing.
    const auto found = genProj->cats.find(key);
    if (found == genProj->cats.end())
        return;
    const gen::GCat& c = found->second;
    if ((!c.has && c.slot < 0) || genProj->nBars == 0)
        return;
    genState->dev[key] = on;
    genPaint(false);
}

bool Gen::genCanGo() const
{
    if (!genState || !genProj || genProj->nBars < 1)
        return false;
    for (const std::string& key : gen::G_CATS[0]) {
        const auto t = genState->dev.find(key);
        if (t != genState->dev.end() && t->second)
            return true;
    }
    return false;
}

void Gen::genGo()
{
    genEnsure();
    if (!genState->open || !genCanGo())
        return;
    GenState& st = *genState;
    const int wasPlaying = st.playing;
    genSetProj();
    if (genProj->nBars == 0) {
        st.status = gen::kGenNothingStatus;
        st.nothing = true;
        return;
    }
    genAllImpl();
    st.status = gen::genKeyStatus(st.key, st.minor, genProj->nBars);
    st.nothing = false;
    if (st.selected < 0)
        st.selected = 0;
    if (wasPlaying >= 0 && st.selected < varCount(st.vars)) {
        const auto i = static_cast<std::size_t>(st.selected);
        genPlayPreview(st.vars[i].variation, st.selected);
        st.previewPlaying = false;
    } else if (wasPlaying >= 0) {
        // The selection points past the new list: nothing of the old list may keep playing.
        genStopPreview();
        genPaint(false);
    } else {
        genPaint(false);
    }
}

void Gen::genSeed()
{
    genEnsure();
    if (!genState->open || !genProj || genProj->nBars < 1)
        return;
    genPlayPreview(genSeedPreview(), -2);
}

void Gen::genStop()
{
    genEnsure();
    if (!genState->open || !genState->previewPlaying)
        return;
    genStopPreview();
    genPaint(false);
}

void Gen::genSelect(int index)
{
    genEnsure();
    GenState& st = *genState;
    if (index < 0 || !st.open || index >= varCount(st.vars))
        return;
    st.selected = index;
    if (st.playing >= 0) {
        genSwapPreview(*st.vars[static_cast<std::size_t>(index)].variation);
        st.playing = index;
        mix.tv8SleepTick();
    }
    genPaint(false);
}

void Gen::genPlayVar(int index)
{
    genEnsure();
    GenState& st = *genState;
    if (index < 0 || !st.open || index >= varCount(st.vars))
        return;
    st.selected = index;
    genPlayPreview(st.vars[static_cast<std::size_t>(index)].variation, index);
}

void Gen::genPlay()
{
    genEnsure();
    GenState& st = *genState;
    if (st.open && st.selected >= 0 && st.selected < varCount(st.vars))
        genPlayVar(st.selected);
}

void Gen::genConvertClick()
{
    genEnsure();
    GenState& st = *genState;
    if (!st.open || st.selected < 0 || st.selected >= varCount(st.vars))
        return;
    // Held here: the variation must outlive the write even if the list changed under it.
    const auto variation = st.vars[static_cast<std::size_t>(st.selected)].variation;
    genConvert(*variation);
    genSetProj();
    genPaint(false);
    st.status = gen::genConvertStatus(st.selected, genProj->nBars);
    st.nothing = false;
}

void Gen::genUndoClick()
{
    genEnsure();
    GenState& st = *genState;
    if (!st.open || !st.undo)
        return;
    genUndoConvert();
    genSetProj();
    genPaint(false);
    st.status = gen::kGenUndoneStatus;
    st.nothing = false;
}

} // namespace tv8::app
