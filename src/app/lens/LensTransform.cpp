// TRANSFORM commands and MEM memories on the shown CAPTURED pattern: DIV, RATCHET and RESEED
// as undoable clicks with fresh marks, the DENSITY slider as one gesture, ORIGINAL, and the
// six memories with store, recall and hold-to-hear.
// Every function here runs with the hub's lock held; the 700 ms and 320 ms timers call back
// under it from the run thread.
#include "app/lens/Lens.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/ScriptNumber.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

constexpr double kFreshMs = 700;
constexpr double kHearMs = 320;
constexpr int kMemories = 6;

} // namespace

// ------ The guard and the common path

bool Lens::chaosActive()
{
    return hub.readOnlyView() && sets.tv8Filled(hub.rollSeqPtr().get());
}

std::shared_ptr<model::Pattern> Lens::origEditSeq()
{
    const model::PatternRow& song = hub.slots[static_cast<std::size_t>(hub.activeSlot)].song;
    if (!(hub.editingSeq >= 1 && hub.editingSeq <= static_cast<double>(song.size()) && std::floor(hub.editingSeq) == hub.editingSeq))
        return nullptr;
    return song[static_cast<std::size_t>(hub.editingSeq) - 1];
}

void Lens::xfDo(const std::function<void(model::Pattern&)>& change)
{
    if (!chaosActive() || !change)
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (seq::xfOp(*p, [&] { change(*p); }, true, hub.xfStamp))
        hub.doItHeard();
    edit.setRollNote(nullptr);
    hub.hooks.roll();
    hub.loop.cancel(twist.freshTimer());
    twist.setFreshTimer(hub.loop.add(
        [this, p] {
            for (const auto& n : p->part.notes)
                if (n)
                    n->_fresh = false;
            hub.hooks.roll();
        },
        kFreshMs, false));
}

// ------ DIV, RATCHET, RESEED

void Lens::xfDivClick(double n)
{
    xfDo([this, n](model::Pattern& p) {
        tv8BakeDiv(p);
        std::vector<std::shared_ptr<model::Note>> held;
        std::vector<std::shared_ptr<model::Note>> given;
        for (const auto& note : p.part.notes) {
            if (!note)
                continue;
            (note->rec ? held : given).push_back(note);
        }
        const std::vector<std::shared_ptr<model::Note>> cut = seq::xfDiv(given, p.start, p.length, n);
        const std::set<const model::Note*> whole = [&] {
            std::set<const model::Note*> s;
            for (const auto& g : given)
                s.insert(g.get());
            return s;
        }();
        std::vector<std::shared_ptr<model::Note>> out;
        out.reserve(cut.size() + held.size());
        for (const auto& c : cut) {
            auto copy = std::make_shared<model::Note>(*c);
            copy->_fresh = !whole.count(c.get());
            out.push_back(std::move(copy));
        }
        for (auto& h : held)
            out.push_back(std::move(h));
        p.part.notes = std::move(out);
        p.part.usesNotes = true;
    });
}

void Lens::xfRatchetClick(double n)
{
    xfDo([n](model::Pattern& p) { seq::xfRatchet(p, n); });
}

void Lens::xfReseedClick()
{
    xfDo([this](model::Pattern& p) {
        model::Xf& lens = seq::xfOf(p);
        double seed = lens.seed;
        // Bounded, so a source that keeps returning the old seed cannot hang the hub.
        for (int i = 0; i < 10000 && seed == lens.seed; ++i)
            seed = std::floor(hub.random() * 999) + 1;
        if (seed == lens.seed)
            seed = lens.seed == 1 ? 2 : 1;
        lens.seed = seed;
    });
}

// ------ The DENSITY slider

void Lens::xfSliderInput(const std::string& name, double value)
{
    if (!chaosActive() || name != "density")
        return;
    double v = model::jsRound(value / 5) * 5;
    v = model::jsMin(model::jsMax(v, 0), 100);
    if (std::isnan(v))
        return; // a value that is not a number moves nothing
    if (!gesture || gesture->name != name) {
        gesture = XfGesture{name, hub.rollSeqPtr()};
        seq::xfBegin(*gesture->pattern);
    }
    seq::xfOf(*gesture->pattern).density = v;
    hub.hooks.roll();
}

void Lens::xfSliderChange(const std::string& name)
{
    if (!gesture || gesture->name != name)
        return;
    const std::shared_ptr<model::Pattern> p = std::move(gesture->pattern);
    gesture.reset();
    if (seq::xfEnd(*p, true, hub.xfStamp))
        hub.doItHeard();
    hub.hooks.roll();
}

// ------ ORIGINAL

void Lens::xfOrigClick()
{
    if (!chaosActive())
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (!seq::xfPeek(*p).orig)
        return;
    seq::xfOriginal(*p, hub.xfStamp);
    twist.chResync(*p);
    hub.doItHeard();
    edit.setRollNote(nullptr);
    hub.hooks.roll();
}

// ------ MEM

void Lens::xfDumpPress(int index, bool shift)
{
    if (hold || index < 0 || index >= kMemories || !chaosActive())
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    model::Xf& xf = seq::xfOf(*p);
    hold = XfHold{p, index, shift, false, 0, model::XfSnap{}};
    if (shift || !xf.dumps[static_cast<std::size_t>(index)])
        return;
    hold->timer = hub.loop.add(
        [this, p, index] {
            if (!hold || hold->pattern != p || hold->index != index)
                return;
            const std::optional<model::XfSnap>& memory = seq::xfOf(*p).dumps[static_cast<std::size_t>(index)];
            if (!memory)
                return;
            hold->heard = true;
            hub.doItHeard();
            hold->saved = seq::xfSnap(*p);
            const model::XfSnap copy = *memory;
            seq::xfApply(*p, copy, true);
            hub.hooks.roll();
        },
        kHearMs, false);
}

void Lens::xfDumpRelease(bool cancelled)
{
    if (!hold)
        return;
    XfHold held = std::move(*hold);
    hold.reset();
    hub.loop.cancel(held.timer);
    model::Pattern& p = *held.pattern;
    model::Xf& xf = seq::xfOf(p);
    std::optional<model::XfSnap>& memory = xf.dumps[static_cast<std::size_t>(held.index)];
    if (held.heard) {
        seq::xfApply(p, held.saved, true);
    } else if (!cancelled) {
        if (!memory || held.shift) {
            memory = seq::xfSnap(p);
        } else {
            const model::XfSnap copy = *memory;
            if (seq::xfOp(p, [&] { seq::xfApply(p, copy, true); }, true, hub.xfStamp))
                hub.doItHeard();
            if (copy.hasDir)
                p.direction = copy.dir;
            twist.chResync(p);
            edit.setRollNote(nullptr);
        }
    }
    hub.hooks.roll();
}

void Lens::dropGestures()
{
    gesture.reset();
    if (hold) {
        // A held MEM key's hear timer would otherwise play a memory into the next work.
        hub.loop.cancel(hold->timer);
        hold.reset();
    }
    // An armed SURE? would let one press develop or capture over the next work unasked.
    hub.loop.cancel(sureTimerId);
    sureTimerId = 0;
}

} // namespace tv8::app
