// TRANSFORM commands and MEM memories on the shown CAPTURED pattern: DIV, RATCHET and RESEED
// as undoable clicks with fresh marks, the DENSITY slider as one gesture, ORIGINAL, and the
// six memories with store, recall and hold-to-hear.
// Every function here runs with the hub's lock held; the 700 ms and 320 ms timers call back
// under it from the run thread.
#include "app/core/Tavrin.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/edit/Edit.h"
#include "app/lens/LensState.h"
#include "app/twist/Twist.h"
#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/ScriptNumber.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

// How long the fresh marks of a DIV, RATCHET or RESEED click stay before the timer clears them.
constexpr double kFreshMs = 700;
// A press on a filled memory held this long plays that memory until release.
constexpr double kHearMs = 320;
// Memory indexes run 0..5; xfDumpPress refuses any other index.
constexpr int kMemories = 6;

} // namespace

// ------ The guard and the common path

bool Tavrin::chaosActive()
{
    // The guard every TRANSFORM and MEM command checks first: readOnlyView() must hold and the
    // roll's pattern must be filled.
    return readOnlyView() && tv8Filled(rollSeqPtr().get());
}

std::shared_ptr<model::Pattern> Tavrin::origEditSeq()
{
    const model::PatternRow& song = slots[static_cast<std::size_t>(activeSlot)].song;
    // editingSeq is a 1-based double, so 3 gives song[2], while 0, 2.5 or a number past the song's
    // size gives null.
    if (!(editingSeq >= 1 && editingSeq <= static_cast<double>(song.size()) && std::floor(editingSeq) == editingSeq))
        return nullptr;
    return song[static_cast<std::size_t>(editingSeq) - 1];
}

// The common path of the clicks: the change runs inside seq::xfOp, and the click is heard only
// when xfOp returns true; then the roll note is cleared, the roll redraws and the fresh timer
// starts again.
void Tavrin::xfDo(const std::function<void(model::Pattern&)>& change)
{
    if (!chaosActive() || !change)
        return;
    const std::shared_ptr<model::Pattern> p = rollSeqPtr();
    if (seq::xfOp(*p, [&] { change(*p); }, true, lens->xfStamp))
        doItHeard();
    edit().setRollNote(nullptr);
    hooks.roll();
    // The earlier timer is cancelled first, so only the last click's timer runs and all marks
    // clear 700 ms after that click.
    loop.cancel(twist().freshTimer());
    twist().setFreshTimer(loop.add(
        [this, p] {
            for (const auto& n : p->part.notes)
                if (n)
                    n->_fresh = false;
            hooks.roll();
        },
        kFreshMs, false));
}

// ------ DIV, RATCHET, RESEED

void Tavrin::xfDivClick(double n)
{
    xfDo([this, n](model::Pattern& p) {
        // Recorded notes (rec) are set aside and only the rest go through xfDiv; they are added
        // back after the cut, unmarked.
        edit().tv8BakeDiv(p);
        std::vector<std::shared_ptr<model::Note>> held;
        std::vector<std::shared_ptr<model::Note>> given;
        for (const auto& note : p.part.notes) {
            if (!note)
                continue;
            (note->rec ? held : given).push_back(note);
        }
        const std::vector<std::shared_ptr<model::Note>> cut = seq::xfDiv(given, p.start, p.length, n);
        // A cut note that is the same object as an input note was not split and stays unmarked;
        // every other note is new and marked fresh, e.g. a note split in two gives two fresh
        // notes.
        const std::set<const model::Note*> whole = [&] {
            std::set<const model::Note*> s;
            for (const auto& g : given)
                s.insert(g.get());
            return s;
        }();
        std::vector<std::shared_ptr<model::Note>> out;
        out.reserve(cut.size() + held.size());
        for (const auto& c : cut) {
            // Each result is a new copy, so setting _fresh changes no note object held elsewhere.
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

void Tavrin::xfRatchetClick(double n)
{
    xfDo([n](model::Pattern& p) { seq::xfRatchet(p, n); });
}

void Tavrin::xfReseedClick()
{
    xfDo([this](model::Pattern& p) {
        model::Xf& lens = seq::xfOf(p);
        double seed = lens.seed;
        // Bounded, so a source that keeps returning the old seed cannot hang the hub.
        for (int i = 0; i < 10000 && seed == lens.seed; ++i)
            seed = std::floor(random() * 999) + 1;
        if (seed == lens.seed)
            seed = lens.seed == 1 ? 2 : 1;
        lens.seed = seed;
    });
}

// ------ The DENSITY slider

void Tavrin::xfSliderInput(const std::string& name, double value)
{
    if (!chaosActive() || name != "density")
        return;
    // Snaps to a step of 5 and clamps: 42 gives round(8.4) * 5 = 40 and 123 gives 125, then 100.
    // The NaN check comes after the clamp because a NaN value passes through them.
    double v = model::jsRound(value / 5) * 5;
    v = model::jsMin(model::jsMax(v, 0), 100);
    if (std::isnan(v))
        return; // a value that is not a number moves nothing
    // The first input of a drag binds the pattern then shown and calls xfBegin once; later inputs
    // write that same pattern even if the roll changes.
    if (!lens->xfGesture || lens->xfGesture->name != name) {
        lens->xfGesture = XfGesture{name, rollSeqPtr()};
        seq::xfBegin(*lens->xfGesture->pattern);
    }
    seq::xfOf(*lens->xfGesture->pattern).density = v;
    hooks.roll();
}

void Tavrin::xfSliderChange(const std::string& name)
{
    if (!lens->xfGesture || lens->xfGesture->name != name)
        return;
    // The gesture is taken and cleared before xfEnd, so the next input starts a new gesture; xfEnd
    // turns the whole drag into one step.
    const std::shared_ptr<model::Pattern> p = std::move(lens->xfGesture->pattern);
    lens->xfGesture.reset();
    if (seq::xfEnd(*p, true, lens->xfStamp))
        doItHeard();
    hooks.roll();
}

// ------ ORIGINAL

void Tavrin::xfOrigClick()
{
    if (!chaosActive())
        return;
    const std::shared_ptr<model::Pattern> p = rollSeqPtr();
    // Does nothing unless the lens keeps an original.
    if (!seq::xfPeek(*p).orig)
        return;
    seq::xfOriginal(*p, lens->xfStamp);
    twist().chResync(*p);
    doItHeard();
    edit().setRollNote(nullptr);
    hooks.roll();
}

// ------ MEM

void Tavrin::xfDumpPress(int index, bool shift)
{
    if (lens->xfHold || index < 0 || index >= kMemories || !chaosActive())
        return;
    const std::shared_ptr<model::Pattern> p = rollSeqPtr();
    model::Xf& xf = seq::xfOf(*p);
    // The hold is recorded even for a shift press or an empty memory, because release decides what
    // to do from it.
    lens->xfHold = XfHold{p, index, shift, false, 0, model::XfSnap{}};
    if (shift || !xf.dumps[static_cast<std::size_t>(index)])
        return;
    lens->xfHold->timer = loop.add(
        [this, p, index] {
            // Release may have ended or replaced the hold before the timer fires, so the timer
            // acts only if the same pattern and index are still held.
            if (!lens->xfHold || lens->xfHold->pattern != p || lens->xfHold->index != index)
                return;
            const std::optional<model::XfSnap>& memory = seq::xfOf(*p).dumps[static_cast<std::size_t>(index)];
            if (!memory)
                return;
            lens->xfHold->heard = true;
            doItHeard();
            // The current state is saved so that release can put it back after the memory has been
            // heard.
            lens->xfHold->saved = seq::xfSnap(*p);
            const model::XfSnap copy = *memory;
            seq::xfApply(*p, copy, true);
            hooks.roll();
        },
        kHearMs, false);
}

void Tavrin::xfDumpRelease(bool cancelled)
{
    if (!lens->xfHold)
        return;
    XfHold hold = std::move(*lens->xfHold);
    lens->xfHold.reset();
    loop.cancel(hold.timer);
    model::Pattern& p = *hold.pattern;
    model::Xf& xf = seq::xfOf(p);
    std::optional<model::XfSnap>& memory = xf.dumps[static_cast<std::size_t>(hold.index)];
    // A heard memory is undone, so listening changes nothing. A cancelled press changes nothing
    // either. Otherwise shift or an empty memory stores the pattern, and a filled memory is
    // recalled as one undoable step.
    if (hold.heard) {
        seq::xfApply(p, hold.saved, true);
    } else if (!cancelled) {
        if (!memory || hold.shift) {
            memory = seq::xfSnap(p);
        } else {
            const model::XfSnap copy = *memory;
            if (seq::xfOp(p, [&] { seq::xfApply(p, copy, true); }, true, lens->xfStamp))
                doItHeard();
            // The stored direction is set after xfOp returns.
            if (copy.hasDir)
                p.direction = copy.dir;
            twist().chResync(p);
            edit().setRollNote(nullptr);
        }
    }
    hooks.roll();
}

} // namespace tv8::app
