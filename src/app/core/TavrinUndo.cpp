// The one UNDO: drops a pending TWIST IT result, or takes back the newer of the active slot's
// newest sets step and the shown pattern's newest lens step; and the stamp catch-up after
// loading, so that loaded lens steps never look newer than the steps made after them. It is
// the hub's, above the lens tools, the sets and TWIST IT, since it weighs their steps against
// each other. Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include <cmath>

#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "model/LensUndo.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

// Stamps are counted, so one above 2^53 (or not finite) never came from the counter.
constexpr double kMaxStamp = 9007199254740992.0;

void raiseTo(seq::XfStamp& stamp, const std::optional<double>& t)
{
    if (t && std::isfinite(*t) && *t <= kMaxStamp && *t > stamp.count)
        stamp.count = *t;
}

// Which stack a press takes back from: 0 nothing, 1 the pending result, 2 the sets step,
// 3 the lens step. twistCanUndo asks the same question, so the button is on exactly when a
// press would take something back.
int undoChoice(Tavrin& hub)
{
    const bool guard = hub.lens().chaosActive();
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (guard && p->chaos && p->chaos->live)
        return 1;
    const double s = hub.sets().tv8SetsUndoTop(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    const double l = hub.sets().tv8PatUndoTop(p.get());
    if (l < 0)
        return s < 0 ? 0 : 2;
    if (l < s)
        return 2;
    return guard ? 3 : 0;
}

} // namespace

bool Tavrin::twistCanUndo()
{
    return undoChoice(*this) != 0;
}

void Tavrin::twistUndoClick()
{
    TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    const std::shared_ptr<model::Pattern> p = rollSeqPtr();
    switch (undoChoice(*this)) {
    case 1:
        twist().chSettle(*p, *p->chaos, p->chaos->committed);
        hooks.roll();
        return;
    case 2:
        if (!sets().tv8SetsUndo(slot))
            return;
        viewSong = &tv8ViewSong(slot);
        edit().setRollNote(nullptr);
        renderAll();
        return;
    case 3:
        if (!seq::xfUndo(*p))
            return;
        twist().chResync(*p);
        doItHeard();
        edit().setRollNote(nullptr);
        hooks.roll();
        return;
    default:
        return;
    }
}

void Tavrin::xfUndoClick()
{
    twistUndoClick();
}

void Tavrin::tv8StampCatchUp()
{
    const auto row = [this](const model::PatternRow& patterns) {
        for (const auto& p : patterns) {
            if (!p || !p->xf)
                continue;
            for (const auto& step : p->xf->undo)
                raiseTo(xfStamp, step.t);
            if (p->xf->orig)
                raiseTo(xfStamp, p->xf->orig->t);
        }
    };
    for (const TavrinSlot& slot : slots) {
        row(slot.song);
        if (slot.sets) {
            row(slot.sets->captured);
            row(slot.sets->build);
        }
    }
}

} // namespace tv8::app
