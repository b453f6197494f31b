// Idea generator: the panel's commands (OPEN, the part ticks, GENERATE, PLAY SEED, STOP,
// selecting and double-clicking a variation, CONVERT, UNDO CONVERT, CLOSE) and reading the
// idea into the hub. Nothing opens the generator but genOpen, so the commands gated on the
// open flag stay idle until something calls it.
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include "app/gen/GenIdea.h"
#include "app/gen/GenStatus.h"
#include "app/gen/IdeaState.h"
#include "app/input/Input.h"
#include "app/transport/Transport.h"

namespace tv8::app {

namespace {

int varCount(const Tavrin::GenState& st)
{
    return static_cast<int>(st.vars.size());
}

} // namespace

void Tavrin::genSetProj()
{
    idea->genProj = genReadImpl();
}

void Tavrin::genOpen()
{
    genEnsure();
    genStopPreview();
    if (input().recArmed())
        input().setRecArmed(false);
    genSetProj();
    GenState& st = *idea->genState;
    const gen::Proj& proj = *idea->genProj;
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

void Tavrin::genClose()
{
    genEnsure();
    if (!idea->genState->open)
        return;
    genStopPreview();
    idea->genState->open = false;
    renderAll();
}

void Tavrin::genSetDev(const std::string& key, bool on)
{
    genEnsure();
    if (!idea->genState->open || !idea->genProj)
        return;
    // An unknown key is the caller's slip, not a reason to end the program: it does nothing.
    const auto found = idea->genProj->cats.find(key);
    if (found == idea->genProj->cats.end())
        return;
    const gen::GCat& c = found->second;
    if ((!c.has && c.slot < 0) || idea->genProj->nBars == 0)
        return;
    idea->genState->dev[key] = on;
    genPaint(false);
}

bool Tavrin::genCanGo() const
{
    if (!idea->genState || !idea->genProj || idea->genProj->nBars < 1)
        return false;
    for (const std::string& key : gen::G_CATS[0]) {
        const auto t = idea->genState->dev.find(key);
        if (t != idea->genState->dev.end() && t->second)
            return true;
    }
    return false;
}

void Tavrin::genGo()
{
    genEnsure();
    if (!idea->genState->open || !genCanGo())
        return;
    GenState& st = *idea->genState;
    const int wasPlaying = st.playing;
    genSetProj();
    if (idea->genProj->nBars == 0) {
        st.status = gen::kGenNothingStatus;
        st.nothing = true;
        return;
    }
    genAllImpl();
    st.status = gen::genKeyStatus(st.key, st.minor, idea->genProj->nBars);
    st.nothing = false;
    if (st.selected < 0)
        st.selected = 0;
    if (wasPlaying >= 0 && st.selected < varCount(st)) {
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

void Tavrin::genSeed()
{
    genEnsure();
    if (!idea->genState->open || !idea->genProj || idea->genProj->nBars < 1)
        return;
    genPlayPreview(genSeedPreview(), -2);
}

void Tavrin::genStop()
{
    genEnsure();
    if (!idea->genState->open || !idea->genState->previewPlaying)
        return;
    genStopPreview();
    genPaint(false);
}

void Tavrin::genSelect(int index)
{
    genEnsure();
    GenState& st = *idea->genState;
    if (index < 0 || !st.open || index >= varCount(st))
        return;
    st.selected = index;
    if (st.playing >= 0) {
        genSwapPreview(*st.vars[static_cast<std::size_t>(index)].variation);
        st.playing = index;
        tv8SleepTick();
    }
    genPaint(false);
}

void Tavrin::genPlayVar(int index)
{
    genEnsure();
    GenState& st = *idea->genState;
    if (index < 0 || !st.open || index >= varCount(st))
        return;
    st.selected = index;
    genPlayPreview(st.vars[static_cast<std::size_t>(index)].variation, index);
}

void Tavrin::genPlay()
{
    genEnsure();
    GenState& st = *idea->genState;
    if (st.open && st.selected >= 0 && st.selected < varCount(st))
        genPlayVar(st.selected);
}

void Tavrin::genConvertClick()
{
    genEnsure();
    GenState& st = *idea->genState;
    if (!st.open || st.selected < 0 || st.selected >= varCount(st))
        return;
    // Held here: the variation must outlive the write even if the list changed under it.
    const auto variation = st.vars[static_cast<std::size_t>(st.selected)].variation;
    genConvert(*variation);
    genSetProj();
    genPaint(false);
    st.status = gen::genConvertStatus(st.selected, idea->genProj->nBars);
    st.nothing = false;
}

void Tavrin::genUndoClick()
{
    genEnsure();
    GenState& st = *idea->genState;
    if (!st.open || !st.undo)
        return;
    genUndoConvert();
    genSetProj();
    genPaint(false);
    st.status = gen::kGenUndoneStatus;
    st.nothing = false;
}

} // namespace tv8::app
