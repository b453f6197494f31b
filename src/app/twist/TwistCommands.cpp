// TWIST IT commands: unfolding the panel, showing CAPTURED, SURPRISE ME, AGAIN and SEED, the
// group, recipe, AMOUNT and KEEP controls, KEEP, RESET, UNDO and the four stored variations.
// Every function here runs with the hub's lock held.
#include "app/twist/Twist.h"

#include <cmath>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/sets/Sets.h"
#include "chaos/TwistRun.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"
#include "model/ScriptNumber.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

// The shown CAPTURED pattern when it holds something; every control acts only on it.
std::shared_ptr<model::Pattern> twistTarget(Hub& hub, Sets& sets)
{
    if (!hub.readOnlyView())
        return nullptr;
    std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    return sets.tv8Filled(p.get()) ? p : nullptr;
}

} // namespace

// ------ The panel and CAPTURED

void Twist::chaosOpen()
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    sets.tv8CapUpToDate(slot);
    seq::Sets& slotSets = sets.tv8Sets(slot);
    if (slotSets.view != "cap") {
        slotSets.view = "cap";
        hub.viewSong = &hub.tv8ViewSong(slot);
    }
    hub.renderAll();
}

void Twist::doItToggle()
{
    const bool unfolding = !panelOpen;
    panelOpen = !panelOpen;
    if (unfolding) {
        chaosOpen();
        if (const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets); p && p->chaos && !p->chaos->live)
            chRest(p->chaos->set);
        hub.doItHeard();
    }
    hub.renderAll();
}

// ------ The controls

void Twist::chaosSurprise()
{
    const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets);
    chChange([this, p](model::ChaosState& s) {
        s.seed = chaos::twistNewSeed(hub.random, s.seed);
        sets.chSurprisePick(s.set, s.committed, *p, s.seed);
        if (s.set.amount == 0 || std::isnan(s.set.amount))
            s.set.amount = 50;
    });
}

void Twist::chaosAgain()
{
    chChange([this](model::ChaosState& s) { s.seed = chaos::twistNewSeed(hub.random, s.seed); });
}

void Twist::chaosReseed()
{
    chaosAgain();
}

void Twist::chaosSetSeed(double x)
{
    double seed = model::jsRound(x);
    if (seed == 0 || std::isnan(seed))
        seed = 1;
    seed = model::jsMin(model::jsMax(seed, 1), 9999);
    chChange([seed](model::ChaosState& s) { s.seed = seed; });
}

void Twist::chaosToggleGroup(int g)
{
    if (g < 0 || g > 2)
        return;
    chChange([g](model::ChaosState& s) { s.set.groups[static_cast<std::size_t>(g)] = !s.set.groups[static_cast<std::size_t>(g)]; });
}

void Twist::chaosSetAlgo(int g, const std::string& id)
{
    if (g < 0 || g > 2)
        return;
    chChange([g, id](model::ChaosState& s) {
        s.set.algo[static_cast<std::size_t>(g)] = id;
        if (id != "auto")
            s.set.groups[static_cast<std::size_t>(g)] = true;
    });
}

void Twist::chaosSetAmount(double x)
{
    const double amount = model::jsMin(model::jsMax(model::jsRound(x), 0), 100);
    if (std::isnan(amount))
        return; // a value that is not a number keeps AMOUNT
    chChange([amount](model::ChaosState& s) { s.set.amount = amount; });
}

void Twist::chaosToggleKeep(int k)
{
    if (k < 0 || k > 3)
        return;
    chChange([k](model::ChaosState& s) { s.set.keep[static_cast<std::size_t>(k)] = !s.set.keep[static_cast<std::size_t>(k)]; });
}

// ------ KEEP, RESET, UNDO

bool Twist::chaosCanKeep()
{
    const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets);
    if (!p)
        return false;
    if (p->chaos && p->chaos->live)
        return true;
    return seq::xfPeek(*p).density < 100;
}

void Twist::chaosKeepClick()
{
    if (!chaosCanKeep())
        return;
    const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets);
    const bool wasPending = p->chaos && p->chaos->live;
    model::ChaosState& s = chState(*p);
    // A KEEP of the lens alone first takes over edits made outside TWIST IT, so that its
    // step holds what the pattern held just before.
    if (!wasPending)
        chAdopt(*p, s);
    chPushUndo(*p, s);
    if (wasPending)
        chSettle(*p, s, chaos::notesVal(p->part.notes));
    if (tv8BakeXf(*p))
        chResync(*p);
    if (hub.readOnlyView())
        hub.doItHeard();
    hub.hooks.roll();
}

void Twist::chaosResetClick()
{
    const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets);
    if (!p || !p->chaos)
        return;
    model::ChaosState& s = *p->chaos;
    // Outside edits first become committed, so that the undo step holds what the pattern
    // held just before RESET and a roll edit is not lost.
    chAdopt(*p, s);
    const bool moved = !chaos::chSame(s.committed, s.base);
    if (!s.live && !moved)
        return;
    if (moved)
        chPushUndo(*p, s);
    const std::vector<model::Note> base = s.base;
    chSettle(*p, s, base);
}

void Twist::chaosUndoClick()
{
    hub.twistUndoClick();
}

// ------ Stored variations

void Twist::chaosVarClick(int i, bool overwrite)
{
    if (i < 0 || i > 3)
        return;
    const std::shared_ptr<model::Pattern> p = twistTarget(hub, sets);
    if (!p)
        return;
    model::ChaosState& s = chState(*p);
    const std::optional<model::ChaosVar>& stored = s.vars[static_cast<std::size_t>(i)];
    if (stored && !overwrite) {
        const model::ChaosVar v = *stored;
        chChange([v](model::ChaosState& st) {
            st.set = v.set;
            st.seed = v.seed;
        });
        return;
    }
    model::ChaosVar v;
    v.set = s.set;
    v.seed = s.seed;
    json::Value key;
    key.kind = json::Kind::Array;
    key.arr.push_back(model::toJson(s.set));
    key.arr.push_back(json::numberValue(s.seed));
    v.key = json::stringify(key, 0);
    s.vars[static_cast<std::size_t>(i)] = std::move(v);
    hub.hooks.roll();
}

} // namespace tv8::app
