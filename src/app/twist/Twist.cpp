// TWIST IT on a pattern: the pattern's variation state, the song corpus, the run that writes
// a pending result into the pattern, settling and resyncing, the undo step of KEEP and RESET,
// and the fresh marks that light up what a step changed. The harmonic context of the other
// slots is the hub's (Tavrin::chContextOf).
// Every function here runs with the hub's lock held.
#include "app/twist/Twist.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/sets/Sets.h"
#include "chaos/Key.h"
#include "chaos/TwistRun.h"
#include "model/Json.h"
#include "model/LensUndo.h"
#include "model/NotePitch.h"

namespace tv8::app {

namespace {

// Fresh marks clear 700 ms after the last run that set them, because each new mark cancels the
// timer of the one before.
constexpr double kFreshMs = 700;

// A note's identity for fresh marks is its start and pitch joined by a colon, so a note that only
// changes length or ratchet is not marked fresh.
std::string freshKey(const model::Note& n)
{
    return json::jsNumber(n.s) + ":" + json::jsNumber(n.p);
}

} // namespace

Twist::Twist(Hub& hub_, Sets& sets_)
    : hub(hub_), sets(sets_) {}

// ------ The state

model::ChaosState& Twist::chState(model::Pattern& pattern)
{
    // Made on first use from the notes shown at that moment: base and committed both hold them,
    // all three groups are on, AMOUNT is 0 and the seed is 1.
    if (!pattern.chaos) {
        model::ChaosState s;
        s.base = chaos::notesVal(pattern.part.notes);
        s.committed = s.base;
        s.set.groups = {true, true, true};
        s.set.amount = 0;
        s.seed = 1;
        pattern.chaos = std::move(s);
    }
    return *pattern.chaos;
}

void Twist::chAdopt(model::Pattern& pattern, model::ChaosState& state)
{
    std::vector<model::Note> now = chaos::notesVal(pattern.part.notes);
    // The notes are compared with what TWIST IT last wrote, or with committed when nothing is
    // pending; any difference is an outside edit, which becomes committed and drops the pending
    // output.
    if (chaos::chSame(now, state.out ? *state.out : state.committed))
        return;
    state.committed = std::move(now);
    state.out.reset();
}

void Twist::chChange(const std::function<void(model::ChaosState&)>& change)
{
    // Controls act only while the hub reports a read-only view and the shown pattern is filled.
    if (!hub.readOnlyView())
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (!p || !sets.tv8Filled(p.get()))
        return;
    model::ChaosState& s = chState(*p);
    // Outside edits are adopted before the change, so the rerun starts from the notes the user
    // sees.
    chAdopt(*p, s);
    if (change)
        change(s);
    chApply(*p);
}

void Twist::chRest(model::ChaosSet& set)
{
    set.groups = {true, true, true};
    set.amount = 0;
}

void Twist::chSettle(model::Pattern& pattern, model::ChaosState& state, const std::vector<model::Note>& notes)
{
    // The given notes become the new committed set, and the controls return to rest before chApply
    // runs again from them.
    state.committed = chaos::cleanNotes(notes);
    chRest(state.set);
    chApply(pattern);
}

void Twist::chResync(model::Pattern& pattern)
{
    if (!pattern.chaos)
        return;
    model::ChaosState& s = *pattern.chaos;
    // Unlike chSettle, this does not run chApply and leaves base alone; it only re-reads the
    // pattern and clears every trace of a pending result.
    s.committed = chaos::notesVal(pattern.part.notes);
    s.out.reset();
    s.live = false;
    s.res.reset();
    chRest(s.set);
}

void Twist::chPushUndo(model::Pattern& pattern, model::ChaosState& state)
{
    model::XfSnap snap = seq::xfSnap(pattern);
    // The undo step holds the lens state with the committed notes, which are the notes from before
    // any pending result.
    snap.notes = chaos::cleanNotes(state.committed);
    seq::xfPushUndo(pattern, std::move(snap), hub.xfStamp);
    model::Xf& lens = seq::xfOf(pattern);
    if (!lens.orig)
        lens.orig = lens.undo.back();
}

// ------ Corpus

std::vector<std::vector<double>> Twist::chCorpus()
{
    return chaos::chCorpusOf(hub.slots[static_cast<std::size_t>(hub.activeSlot)].song);
}

// ------ The run

void Twist::chApply(model::Pattern& pattern)
{
    model::ChaosState& s = chState(pattern);
    const std::vector<std::shared_ptr<model::Note>> before = pattern.part.notes;
    // The view number is truncated and 1..16 maps to the index 0..15; anything else, NaN and
    // infinity included, gives -1. Example: 3.7 becomes 3 and then index 2.
    const double v = std::trunc(hub.rollViewNum());
    const int index = std::isfinite(v) && v >= 1 && v <= 16 ? static_cast<int>(v) - 1 : -1;
    chaos::Options options = chaos::chOptionsOf(s.set, s.seed, chCorpus(), hub.chContextOf(hub.activeSlot, index, pattern));
    chaos::ChRun run = chaos::chRunWindowed(s.committed, pattern, std::move(options));
    const chaos::Result& r = run.result;

    model::ChaosRes res;
    res.same = r.same;
    res.hasError = r.failed;
    if (r.failed)
        res.error = r.error;
    res.hasDesc = !r.desc.empty();
    res.desc = r.desc;
    res.identity = r.identity;
    res.used = r.used;
    if (r.hasNotes) {
        res.hasNotes = true;
        res.notes = std::move(run.notes);
        // Ratchets are carried over from the committed notes before overlaps are removed.
        chaos::chRideRatchets(res.notes, s.committed);
        tv8NoOverlap(res.notes);
    }
    sentence = r.failed ? r.error : std::string();

    // A run is live only when it made notes, did not fail, is not flagged as the same, and truly
    // differs from committed; otherwise the committed notes are written back.
    const bool live = r.hasNotes && !r.failed && !r.same && !chaos::chSame(res.notes, s.committed);
    std::vector<std::shared_ptr<model::Note>> written = chaos::toPtrs(live ? res.notes : s.committed);
    s.res = std::move(res);
    s.live = live;
    // The written notes are recorded so that chAdopt can later tell TWIST IT's output from an
    // outside edit.
    s.out = chaos::notesVal(written);
    pattern.part.notes = std::move(written);
    pattern.part.usesNotes = true;
    // The before list was captured ahead of the overwrite, so only start:pitch pairs new to this
    // run light up.
    chMarkFresh(before, pattern.part.notes);
    if (live)
        hub.doItHeard();
    hub.hooks.roll();
}

// ------ Fresh marks

void Twist::chMarkFresh(const std::vector<std::shared_ptr<model::Note>>& before,
                        const std::vector<std::shared_ptr<model::Note>>& after)
{
    std::set<std::string> old;
    for (const auto& n : before)
        if (n)
            old.insert(freshKey(*n));
    for (const auto& n : after)
        if (n && !old.count(freshKey(*n)))
            n->_fresh = true;
    // Only one clear is pending at a time; a new mark restarts it.
    hub.loop.cancel(freshTimerId);
    freshTimerId = hub.loop.add(
        [this] {
            // The pattern shown now; one shown earlier keeps its marks until its notes change.
            if (const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr())
                for (const auto& n : p->part.notes)
                    if (n)
                        n->_fresh = false;
            hub.hooks.roll();
        },
        kFreshMs, false);
}

void Twist::chaosToggleListen()
{
    // A listen toggle goes through chChange, so it reruns TWIST IT like any other control.
    chChange([](model::ChaosState& s) { s.set.listen = !s.set.listen; });
}

} // namespace tv8::app
