// TRANSFORM commands and MEM memories: the guard, DIV, RATCHET and RESEED as steps with
// fresh marks, the DENSITY slider as one gesture, ORIGINAL, and the MEM press and release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/TransportTestUtil.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"
#include "model/LensUndo.h"
#include "model/SeqCore.h"

using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::note;

namespace {

// Test rig whose hub is bound to the Tavrin that make() returns; tests drive the lens through it
// and use run() to advance the loop's clock so timers fire.
struct Rig : tv8test::TransportRig {
    tv8::app::Tavrin& hub;
    Rig() : hub(make()) {}

    // Shows the given set of slot 1 with pattern 1 holding the notes.
    Pattern& show(const std::string& set, const std::vector<Note>& notes)
    {
        // Selecting the view set before taking tv8ViewSong makes viewSong point at that set's
        // song, so pattern 1 here is the pattern the lens commands act on.
        auto& slot = hub.slots[0];
        hub.sets().tv8Sets(slot).view = set;
        hub.viewSong = &hub.tv8ViewSong(slot);
        Pattern& p = *hub.viewSong->at(0);
        p.part.notes = tv8::chaos::toPtrs(notes);
        p.part.usesNotes = true;
        // Filled only when notes were given, which lets the guard test build an empty captured
        // pattern.
        p.tv8Filled = !notes.empty();
        // editingSeq is 1-based: 1 selects the pattern at index 0 that was just filled.
        hub.editingSeq = 1;
        return p;
    }
    // Step positions of the rolled pattern's notes, in stored order.
    std::vector<double> onsets()
    {
        std::vector<double> out;
        for (const auto& n : hub.rollSeqPtr()->part.notes)
            out.push_back(n->s);
        return out;
    }
    // Number of recorded lens steps, or 0 while the pattern has no lens state at all.
    std::size_t steps() { return hub.rollSeqPtr()->xf ? hub.rollSeqPtr()->xf->undo.size() : 0; }
    // Which set slot 1 names as its source; commands that record a step leave it at "cap".
    std::string src() { return hub.sets().tv8SetName(hub.slots[0], "src"); }
};

// Two notes at steps 0 and 4, pitches 60 and 62.
const std::vector<Note> kTwo = {note(0, 60, 1), note(4, 62, 1)};

} // namespace

TEST(LensTransform, EveryCommandNeedsAFilledCapturedPattern)
{
    struct Case {
        const char* set;
        bool filled;
    };
    // "orig" and "build" fail the guard for not being CAPTURED, and "cap" fails it for being
    // empty.
    for (const Case c : {Case{"orig", true}, Case{"build", true}, Case{"cap", false}}) {
        SCOPED_TRACE(std::string(c.set) + (c.filled ? " filled" : " empty"));
        Rig rig;
        Pattern& p = rig.show(c.set, c.filled ? kTwo : std::vector<Note>{});
        // The snapshot key is taken first, so any change made by the commands below shows up as a
        // different key.
        const auto key = tv8::seq::xfKey(tv8::seq::xfSnap(p));
        auto& hub = rig.hub;
        EXPECT_FALSE(hub.lens().chaosActive());
        hub.lens().xfDivClick(2);
        hub.lens().xfRatchetClick(3);
        hub.lens().xfReseedClick();
        hub.lens().xfSliderInput("density", 40);
        hub.lens().xfSliderChange("density");
        hub.lens().xfOrigClick();
        hub.lens().xfDumpPress(0, false);
        hub.lens().xfDumpRelease(false);
        EXPECT_EQ(tv8::seq::xfKey(tv8::seq::xfSnap(p)), key);
        EXPECT_FALSE(p.xf.has_value());
        EXPECT_FALSE(hub.lens().xfGesture().has_value());
        EXPECT_FALSE(hub.lens().xfHold().has_value());
        EXPECT_EQ(rig.src(), "orig");
    }
}

// DIV 2 halves each gap: 0 to 4 gives 0 and 2, and the 12-step gap from 4 to the wrap gives 4 and
// 10.
TEST(LensTransform, DivCutsIntoFreshPiecesAsOneStep)
{
    Rig rig;
    Pattern& p = rig.show("cap", kTwo);
    rig.hub.lens().xfDivClick(2);
    EXPECT_EQ(rig.onsets(), (std::vector<double>{0, 2, 4, 10}));
    for (const auto& n : p.part.notes)
        EXPECT_TRUE(n->_fresh);
    EXPECT_EQ(rig.steps(), 1u);
    EXPECT_TRUE(p.xf->orig.has_value());
    EXPECT_EQ(rig.src(), "cap");
    // Fresh marks last 700 ms: still set after 699 ms, cleared after one more.
    rig.run(699);
    EXPECT_TRUE(p.part.notes[0]->_fresh);
    rig.run(1);
    for (const auto& n : p.part.notes)
        EXPECT_FALSE(n->_fresh);

    // Notes one step apart stay whole: nothing recorded, nothing fresh.
    Rig near;
    Pattern& q = near.show("cap", {note(0, 60), note(1, 62), note(2, 64)});
    // With every gap one step long, no gap can be cut, so DIV records no step and src stays
    // "orig".
    q.length = 3; // the last gap wraps to the first note, one step on
    near.hub.lens().xfDivClick(3);
    EXPECT_EQ(near.steps(), 0u);
    EXPECT_EQ(near.onsets(), (std::vector<double>{0, 1, 2}));
    for (const auto& n : q.part.notes)
        EXPECT_FALSE(n->_fresh);
    EXPECT_EQ(near.src(), "orig");
}

TEST(LensTransform, DivBakesALensDivFirstAndKeepsHeldNotesWhole)
{
    Rig rig;
    Note held = note(8, 70);
    held.rec = true;
    Pattern& p = rig.show("cap", {note(0, 60), note(4, 62), held});
    // Marks the pattern's own stored note as held, not only the local copy.
    p.part.notes[2]->rec = true;
    tv8::seq::xfOf(p).div = 2;
    rig.hub.lens().xfDivClick(2);
    // The lens DIV was applied to the notes before the click's cut, so the lens value is back to
    // 0.
    EXPECT_EQ(p.xf->div, 0);
    // The lens DIV 2 made 0,2,4,6 (the held note at 8 ends the gap); DIV 2 again halves each gap.
    ASSERT_FALSE(p.part.notes.empty());
    EXPECT_TRUE(p.part.notes.back()->rec);
    EXPECT_EQ(p.part.notes.back()->s, 8);
    EXPECT_EQ(rig.steps(), 1u);
}

TEST(LensTransform, RatchetAndReseed)
{
    Rig rig;
    Pattern& p = rig.show("cap", kTwo);
    rig.hub.lens().xfRatchetClick(1);
    // A ratchet of 1 changes nothing, so no step is recorded.
    EXPECT_EQ(rig.steps(), 0u) << "0 and 1 mean the same";
    rig.hub.lens().xfRatchetClick(3);
    EXPECT_EQ(rig.steps(), 1u);
    EXPECT_EQ(p.part.notes[0]->r, 3);

    // The first draws give the old seed (1) again; RESEED draws until it differs.
    Rig seeded;
    // Scripted random draws; the third value, 0.5, yields seed 500, and draws counts all three.
    seeded.script = {0.0, 0.0005, 0.5};
    Pattern& q = seeded.show("cap", kTwo);
    seeded.hub.lens().xfReseedClick();
    EXPECT_EQ(q.xf->seed, 500);
    EXPECT_EQ(seeded.draws, 3u);
    EXPECT_EQ(seeded.steps(), 1u);
    EXPECT_EQ(seeded.src(), "cap");
}

TEST(LensTransform, TheDensitySliderRoundsAndIsOneGesture)
{
    struct Value {
        double in, out;
    };
    // Node: Math.round(52 / 5) * 5 and so on, then limited to 0..100.
    for (const Value v : {Value{52, 50}, Value{53, 55}, Value{52.5, 55}, Value{104, 100}, Value{-2, 0}, Value{-2.5, 0}}) {
        Rig rig;
        Pattern& p = rig.show("cap", kTwo);
        rig.hub.lens().xfSliderInput("density", v.in);
        EXPECT_EQ(p.xf->density, v.out) << v.in;
    }

    Rig rig;
    Pattern& p = rig.show("cap", kTwo);
    // The drag ends at 100, the value it started from, so the release records no step and closes
    // the gesture.
    for (double v : {80.0, 40.0, 100.0})
        rig.hub.lens().xfSliderInput("density", v);
    rig.hub.lens().xfSliderChange("density");
    EXPECT_EQ(rig.steps(), 0u);
    EXPECT_FALSE(rig.hub.lens().xfGesture().has_value());
    // Only density input opens a gesture; prob input leaves it closed.
    rig.hub.lens().xfSliderInput("prob", 10); // not a slider of the lens
    EXPECT_FALSE(rig.hub.lens().xfGesture().has_value());
    // This drag ends at 40, so the release records one step, and undo brings back the 100 from
    // before the drag.
    for (double v : {80.0, 40.0})
        rig.hub.lens().xfSliderInput("density", v);
    rig.hub.lens().xfSliderChange("density");
    EXPECT_EQ(rig.steps(), 1u);
    EXPECT_EQ(rig.src(), "cap");
    rig.hub.twistUndoClick();
    EXPECT_EQ(p.xf->density, 100);
}

TEST(LensTransform, OriginalBringsBackTheFirstStateAsOneStep)
{
    Rig rig;
    Pattern& p = rig.show("cap", kTwo);
    rig.hub.lens().xfOrigClick();
    // Before any command has stored an original there is nothing to restore, and no lens state is
    // made.
    EXPECT_FALSE(p.xf.has_value()) << "no orig yet";
    rig.hub.lens().xfRatchetClick(2);
    rig.hub.lens().xfDivClick(2);
    // The original's stamp is kept so the test can check that undo does not restamp it.
    const double origStamp = *p.xf->orig->t;
    // The chaos state is made live here to check that ORIGINAL resyncs it to the restored notes.
    rig.hub.twist().chState(p).live = true;
    rig.hub.lens().xfOrigClick();
    EXPECT_EQ(rig.onsets(), (std::vector<double>{0, 4}));
    EXPECT_EQ(p.part.notes[0]->r, 0);
    // Three steps: RATCHET, DIV and ORIGINAL.
    EXPECT_EQ(rig.steps(), 3u);
    EXPECT_FALSE(p.chaos->live) << "resynced";
    EXPECT_EQ(p.chaos->committed, tv8::chaos::notesVal(p.part.notes));
    rig.hub.twistUndoClick();
    EXPECT_EQ(rig.onsets().size(), 4u);
    EXPECT_EQ(*p.xf->orig->t, origStamp);
}

TEST(LensTransform, Memories)
{
    Rig rig;
    auto& hub = rig.hub;
    Pattern& p = rig.show("cap", kTwo);
    // Press and release on an empty memory stores.
    hub.lens().xfDumpPress(2, false);
    // A short press on an empty memory stores the current notes without recording a step.
    hub.lens().xfDumpRelease(false);
    ASSERT_TRUE(p.xf->dumps[2].has_value());
    EXPECT_EQ(rig.steps(), 0u);

    // Recall: one step, only when it changes something.
    hub.lens().xfDumpPress(2, false);
    hub.lens().xfDumpRelease(false);
    // Recalling a memory equal to the current notes records nothing.
    EXPECT_EQ(rig.steps(), 0u);
    hub.lens().xfRatchetClick(4);
    hub.lens().xfDumpPress(2, false);
    hub.lens().xfDumpRelease(false);
    EXPECT_EQ(rig.steps(), 2u);
    EXPECT_EQ(p.part.notes[0]->r, 0);

    // Shift overwrites.
    hub.lens().xfRatchetClick(4);
    // Shift overwrites the memory with the current state, ratchet 4.
    hub.lens().xfDumpPress(2, true);
    hub.lens().xfDumpRelease(false);
    EXPECT_EQ(p.xf->dumps[2]->notes[0].r, 4);

    // A hold past 320 ms plays the memory, then the state before comes back with no step.
    hub.lens().xfRatchetClick(2);
    const std::size_t before = rig.steps();
    hub.lens().xfDumpPress(2, false);
    hub.lens().xfDumpPress(3, false); // a second press is ignored
    EXPECT_EQ(hub.lens().xfHold()->index, 2);
    // The hold preview starts at 320 ms: nothing changes at 319 ms, and the memory's ratchet 4 is
    // heard after one more.
    rig.run(319);
    EXPECT_EQ(p.part.notes[0]->r, 2);
    rig.run(1);
    EXPECT_EQ(p.part.notes[0]->r, 4);
    // Releasing after the preview was heard restores ratchet 2 and records no step.
    hub.lens().xfDumpRelease(true);
    EXPECT_EQ(p.part.notes[0]->r, 2);
    EXPECT_EQ(rig.steps(), before);

    // A release outside after a short press does nothing; release cancels the timer.
    hub.lens().xfDumpPress(2, false);
    // The timer id is kept to check that the release removes it from the loop.
    const auto timer = hub.lens().xfHold()->timer;
    hub.lens().xfDumpRelease(true);
    EXPECT_EQ(rig.loop.timers.count(timer), 0u);
    EXPECT_EQ(p.part.notes[0]->r, 2);
    EXPECT_EQ(rig.steps(), before);

    // Indices -1 and 6 are out of range and start no hold.
    for (int bad : {-1, 6}) {
        hub.lens().xfDumpPress(bad, false);
        EXPECT_FALSE(hub.lens().xfHold().has_value()) << bad;
    }
}

TEST(LensTransform, TimersHoldTheirPatternAfterItLeftItsSet)
{
    Rig rig;
    auto& hub = rig.hub;
    Pattern& p = rig.show("cap", kTwo);
    // The pointer is taken before CAPTURED is replaced, so the fresh and MEM timers can be checked
    // against this pattern.
    const auto held = hub.rollSeqPtr();
    hub.lens().xfDumpPress(0, false);
    hub.lens().xfDumpRelease(false); // stored
    hub.lens().xfRatchetClick(3);
    hub.lens().xfDivClick(2);
    hub.lens().xfDumpPress(0, false);
    // CAPTURED is replaced meanwhile.
    hub.slots[0].sets->captured = tv8::model::freshSet();
    rig.run(700);
    for (const auto& n : held->part.notes)
        EXPECT_FALSE(n->_fresh);
    EXPECT_TRUE(hub.lens().xfHold()->heard);
    hub.lens().xfDumpRelease(false);
    // Releasing the heard hold brings back the four DIV pieces on the held pattern.
    EXPECT_EQ(held->part.notes.size(), 4u);
    (void)p;
}

TEST(LensTransform, OrigEditSeqIsTheViewedOriginalPattern)
{
    Rig rig;
    rig.hub.editingSeq = 3;
    // editingSeq is 1-based: 3 gives song[2].
    EXPECT_EQ(rig.hub.lens().origEditSeq(), rig.hub.slots[0].song[2]);
    // Zero, 17, a fraction and NaN all give null.
    for (double bad : {0.0, 17.0, 2.5, std::nan("")}) {
        rig.hub.editingSeq = bad;
        EXPECT_EQ(rig.hub.lens().origEditSeq(), nullptr) << bad;
    }
}
