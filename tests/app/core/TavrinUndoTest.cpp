// The one UNDO: the pending result first, then the newer of the sets step and the lens step;
// the button on exactly when a press takes something back; and the stamp catch-up after
// loading lens steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TransportTestUtil.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"

using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::note;

namespace {

// Each of the 16 patterns gets notes at steps 0, 4, 8 and 12 with pitches 60+i, 62+i, 64+i and
// 65+i. A pattern's first pitch therefore names its index, for example 65 for song[5]. With
// editingSeq 1, the pattern rollSeqPtr shows is song[0].
struct Rig : tv8test::TransportRig {
    tv8::app::Tavrin& hub;
    tv8::app::TavrinSlot& slot;
    Rig() : hub(make()), slot(hub.slots[0])
    {
        for (int i = 0; i < 16; ++i)
            slot.song[static_cast<std::size_t>(i)]->part.notes =
                tv8::chaos::toPtrs({note(0, 60 + i), note(4, 62 + i), note(8, 64 + i), note(12, 65 + i)});
        hub.editingSeq = 1;
    }
    Pattern& shown() { return *hub.rollSeqPtr(); }
    std::size_t onsets() { return shown().part.notes.size(); }
};

} // namespace

// With no step anywhere, the button is off and a click leaves the shown pattern's JSON and the
// slot's sets state as they were.
TEST(TavrinUndo, NothingAnywhereMeansNothingToTakeBack)
{
    Rig rig;
    EXPECT_FALSE(rig.hub.twistCanUndo());
    const auto before = tv8::json::stringify(tv8::model::toJson(rig.shown(), false), 0);
    rig.hub.twistUndoClick();
    EXPECT_EQ(tv8::json::stringify(tv8::model::toJson(rig.shown(), false), 0), before);
    EXPECT_FALSE(rig.slot.sets.has_value());
}

TEST(TavrinUndo, TheNewerStepGoesFirst)
{
    Rig rig;
    auto& hub = rig.hub;
    hub.sets().setLabelClick("cap"); // renders, nothing filled to lose
    rig.slot.song[0]->part.notes[0]->p = 50;
    hub.sets().setLabelClick("cap"); // a sets step
    ASSERT_EQ(rig.slot.sets->undo.size(), 1u);
    EXPECT_EQ(rig.shown().part.notes[0]->p, 50);
    // The DIV doubles the onsets from 4 to 8 as a lens step, which is newer than the sets step.
    // The first undo therefore halves them back and keeps pitch 50, and the second restores 60.
    hub.lens().xfDivClick(2);
    EXPECT_EQ(rig.onsets(), 8u);
    EXPECT_TRUE(hub.twistCanUndo());
    hub.twistUndoClick(); // the DIV
    EXPECT_EQ(rig.onsets(), 4u);
    EXPECT_EQ(rig.shown().part.notes[0]->p, 50);
    hub.twistUndoClick(); // the render
    EXPECT_EQ(rig.shown().part.notes[0]->p, 60);
    EXPECT_TRUE(rig.slot.sets->undo.empty());
}

TEST(TavrinUndo, APendingResultIsDroppedBeforeANewerSetsStep)
{
    Rig rig;
    auto& hub = rig.hub;
    hub.sets().setLabelClick("cap");
    auto& s = hub.twist().chState(rig.shown());
    // The chaos change leaves a live pending result. The sets step pushed after it is newer, yet
    // the first undo only drops the pending result, putting the committed notes back and leaving
    // the sets undo at 1. The second undo then takes the sets step.
    hub.twist().chChange([](tv8::model::ChaosState& st) {
        st.set.groups = {false, true, false};
        st.set.amount = 100;
        st.seed = 2;
    });
    ASSERT_TRUE(hub.rollSeqPtr()->chaos->live);
    tv8::seq::pushSetsStep(*rig.slot.sets, hub.sets().tv8SetsSnap(rig.slot, false));
    hub.twistUndoClick();
    EXPECT_FALSE(hub.rollSeqPtr()->chaos->live);
    EXPECT_EQ(tv8::chaos::notesVal(rig.shown().part.notes), hub.rollSeqPtr()->chaos->committed);
    EXPECT_EQ(rig.slot.sets->undo.size(), 1u);
    hub.twistUndoClick();
    EXPECT_TRUE(rig.slot.sets->undo.empty());
    (void)s;
}

TEST(TavrinUndo, AcceptBuildIsTakenBackWithOriginalShown)
{
    Rig rig;
    auto& hub = rig.hub;
    auto& sets = hub.sets().tv8Sets(rig.slot);
    // The build copy of song[5] is accepted into slot 2, so its first pitch becomes 65. Undo
    // restores song[2]'s own 62.
    sets.build[2] = hub.sets().tv8CopyForBuild(*rig.slot.song[5], 2);
    hub.sets().acceptClick();
    EXPECT_EQ(rig.slot.song[2]->part.notes[0]->p, 65);
    EXPECT_TRUE(hub.twistCanUndo());
    hub.twistUndoClick();
    EXPECT_EQ(rig.slot.song[2]->part.notes[0]->p, 62);
}

TEST(TavrinUndo, TheButtonIsOffWhereAPressWouldDoNothing)
{
    // ORIGINAL shown with a lens step newer than the sets step: a press takes nothing back.
    Rig rig;
    auto& hub = rig.hub;
    tv8::seq::pushSetsStep(hub.sets().tv8Sets(rig.slot), hub.sets().tv8SetsSnap(rig.slot, false));
    Pattern& p = rig.shown();
    // This lens step takes a newer stamp than the sets step just pushed, so with ORIGINAL shown
    // the button is off and a click changes nothing.
    tv8::seq::xfOp(p, [&] { p.part.notes[0]->p = 40; }, false, hub.xfStamp);
    EXPECT_FALSE(hub.twistCanUndo());
    hub.twistUndoClick();
    EXPECT_EQ(p.part.notes[0]->p, 40);
    EXPECT_EQ(rig.slot.sets->undo.size(), 1u);
    // An older lens step: the sets step goes.
    tv8::seq::pushSetsStep(*rig.slot.sets, hub.sets().tv8SetsSnap(rig.slot, false));
    EXPECT_TRUE(hub.twistCanUndo());
    hub.twistUndoClick();
    EXPECT_EQ(rig.slot.sets->undo.size(), 1u);
}

TEST(TavrinUndo, LoadedStampsRaiseTheCounter)
{
    Rig rig;
    auto& hub = rig.hub;
    const std::string steps =
        R"({"notes":[{"s":0,"l":1,"p":60,"v":1}],"density":100,"seed":1,"t":37})";
    tv8::json::Value snap;
    ASSERT_TRUE(tv8::json::parse(steps, snap, nullptr));
    tv8::model::XfSnap loaded;
    ASSERT_TRUE(tv8::model::fromJson(snap, loaded));
    ASSERT_EQ(loaded.t, 37);
    auto& sets = hub.sets().tv8Sets(rig.slot);
    tv8::seq::xfOf(*sets.captured[4]).undo.push_back(loaded);
    auto odd = loaded;
    // Infinite, huge and NaN stamps and the lower 12 must not move the counter. Catch-up scans
    // captured, song and build steps and lands on 37, the loaded stamp.
    for (double t : {std::numeric_limits<double>::infinity(), 1e300, std::nan("")}) {
        odd.t = t;
        tv8::seq::xfOf(*rig.hub.slots[2].song[1]).undo.push_back(odd);
    }
    odd.t = 12;
    tv8::seq::xfOf(*sets.build[9]).orig = odd;
    hub.tv8StampCatchUp();
    EXPECT_EQ(hub.xfStamp.count, 37);

    // ORIGINAL shown with an older loaded lens step: ACCEPT BUILD (stamp 38) goes back first.
    Pattern& p = rig.shown();
    loaded.notes[0].p = 99;
    tv8::seq::xfOf(p).undo.push_back(loaded);
    sets.build[2] = hub.sets().tv8CopyForBuild(*rig.slot.song[7], 2);
    hub.sets().acceptClick();
    // Accept takes stamp 38, one past the caught-up counter, so it is newer than the loaded step
    // at 37 and is taken back first.
    EXPECT_EQ(sets.undo.back().stamp, 38);
    hub.twistUndoClick();
    EXPECT_TRUE(sets.undo.empty());
}
