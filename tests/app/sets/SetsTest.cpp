// Sets of a slot: steps and their stamps, copies into BUILD, swaps, the REC gate and the
// shown pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/edit/Edit.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"

namespace {

using tv8::model::Note;
using tv8::model::Pattern;
// kInf is one of the non-finite inputs passed to the drop, swap and shown-number tests, where it
// must be refused like NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Writes each pattern of the row as one compact JSON line (toJson with false, stringify with
// indent 0). Two rows give the same string only when every pattern has the same content. Each
// entry is dereferenced, so a row must hold no null pointers.
std::string jsonOf(const tv8::model::PatternRow& row)
{
    std::string out;
    for (const auto& p : row)
        out += tv8::json::stringify(tv8::model::toJson(*p, false), 0) + "\n";
    return out;
}

// Joins the ORIGINAL, CAPTURED and BUILD rows, src and view into one string. The drums, drumSig,
// recLock, signatures and segments are not in it; the undo checks cover those instead.
std::string jsonOf(const tv8::seq::SetsSnap& s)
{
    return jsonOf(s.orig) + "|" + jsonOf(s.captured) + "|" + jsonOf(s.build) + "|" + s.src + s.view;
}

// Appends one note at step s with the given pitch. All other Note fields take the same fixed
// values for every note, so notes made here differ only in start and pitch.
void addNote(Pattern& p, double s, double pitch)
{
    p.part.notes.push_back(std::make_shared<Note>(Note{s, 1, pitch, 0.8, 0, false, false}));
}

// Gives a pattern a lens with a history, memories and TWIST IT state.
void giveLensHistory(Pattern& p, tv8::seq::XfStamp& stamp)
{
    // Only this first change goes through xfOp, so it becomes a lens undo step with a stamp from
    // the shared counter. The fields written after it change the lens directly and add no undo
    // step.
    tv8::seq::xfOp(p, [&] { tv8::seq::xfOf(p).density = 60; }, true, stamp);
    auto& xf = tv8::seq::xfOf(p);
    xf.prob = 50;
    xf.seed = 7;
    xf.div = 2;
    xf.divVel[3] = 0.5;
    // Memory slot 2 gets a snapshot of the current lens. The drop test expects this memory to be
    // left behind when the lens settings are copied.
    xf.dumps[2] = tv8::seq::xfSnap(p);
    // An engaged chaos makes the pattern carry TWIST IT state. A drop onto BUILD must not copy it,
    // and editing it must not reach an earlier snapshot.
    p.chaos.emplace();
}

// With no sets, the slot reports ORIGINAL as both the source and the view and plays song[0].
// Asking for undo neither finds a step nor creates sets, and tv8Filled(nullptr) is false.
TEST(Sets, SlotWithoutSetsPlaysAndShowsOriginal)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[1];
    hub.selectSlot(1);
    EXPECT_EQ(hub.sets().tv8SetName(slot, "src"), "orig");
    EXPECT_EQ(hub.sets().tv8SetName(slot, "view"), "orig");
    EXPECT_EQ(hub.rollSeqPtr(), slot.song[0]);
    EXPECT_FALSE(slot.sets.has_value());
    EXPECT_FALSE(hub.sets().recLocked());
    EXPECT_FALSE(hub.readOnlyView());
    // -1 means no step at all. tv8PatUndoTop returns the same value for a pattern without history.
    EXPECT_EQ(hub.sets().tv8SetsUndoTop(slot), -1);
    EXPECT_FALSE(hub.sets().tv8SetsUndo(slot));
    EXPECT_FALSE(slot.sets.has_value()) << "asking about steps makes no sets";
    EXPECT_FALSE(hub.sets().tv8Filled(nullptr));
}

// Seventeen pushes into a list that holds sixteen drop the oldest step. With stamps 1 to 17 handed
// out, the front keeps stamp 2 and the top reports the newest, 17.
TEST(Sets, SeventeenStepsKeepTheNewestSixteen)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    // tv8Sets creates the sets on the first call. Each pass then snapshots the slot and pushes the
    // snapshot as a new step.
    for (int i = 0; i < 17; ++i)
        tv8::seq::pushSetsStep(hub.sets().tv8Sets(slot), hub.sets().tv8SetsSnap(slot, false));
    ASSERT_EQ(slot.sets->undo.size(), 16u);
    EXPECT_EQ(slot.sets->undo.front().stamp, 2);
    EXPECT_EQ(hub.sets().tv8SetsUndoTop(slot), 17);
}

TEST(Sets, SnapshotSharesNothingAndUndoMovesItsPatternsBack)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    // This call creates the sets for slot 0, so the CAPTURED and BUILD rows exist before the test
    // writes into them.
    auto& sets = hub.sets().tv8Sets(slot);
    addNote(*sets.captured[2], 0, 60);
    addNote(*slot.song[4], 1, 64);
    slot.song[4]->next = 9;
    slot.song[4]->drums[0].emplace();
    sets.src = "cap";
    sets.view = "build";
    sets.recLock = true;
    sets.renderSig[3] = "sig";
    sets.from16 = true;
    sets.segments.emplace_back();

    // The snapshot is taken with true and must own its patterns. Every later edit of the live rows
    // must therefore leave jsonOf(snap) unchanged.
    auto snap = hub.sets().tv8SetsSnap(slot, true);
    // The drum lanes and drumSig are put into the snapshot by hand. After the undo they must reach
    // slot 0's ORIGINAL patterns and the hub's drumSig, and not the generator preview.
    snap.drums.assign(16, tv8::model::DrumKit{});
    snap.drums[0][1].emplace();
    snap.drumSig = "drums";
    const std::string before = jsonOf(snap);
    // The raw pointer is kept so the test can check, after the undo, that this pattern object
    // itself was moved into the live row.
    const Pattern* cap3 = snap.captured[2].get();

    // Edit every live CAPTURED and BUILD pattern: notes, lens and TWIST IT state.
    for (auto* row : {&sets.captured, &sets.build})
        for (auto& p : *row) {
            addNote(*p, 2, 70);
            giveLensHistory(*p, hub.xfStamp);
        }
    addNote(*slot.song[4], 3, 50);
    slot.song[4]->next = 11;
    sets.src = "orig";
    sets.view = "orig";
    sets.recLock = false;
    sets.renderSig[3].clear();
    sets.from16 = false;
    sets.segments.clear();
    // If the snapshot shared any pattern with the live rows, the edits above would show up here as
    // a changed string.
    EXPECT_EQ(jsonOf(snap), before);

    // The generator preview must not receive the restored drum lanes.
    tv8::app::Gen::GenPreview overlay;
    // A fresh drum set is placed in the generator preview so the test can check that restoring the
    // step writes no lane into it.
    overlay.drums = tv8::model::freshSet();
    hub.gen().putOverlay(overlay);
    // The step is pushed with std::move so the undo can move its patterns in instead of copying
    // them.
    tv8::seq::pushSetsStep(sets, std::move(snap));
    // The undo returns true because a step existed. It consumes that step, so the last undo in
    // this test returns false.
    ASSERT_TRUE(hub.sets().tv8SetsUndo(slot));
    EXPECT_EQ(sets.captured[2].get(), cap3) << "moved in, not copied";
    EXPECT_EQ(sets.captured[2]->part.notes.size(), 1u);
    // captured[0] got lens state only after the snapshot was taken. The restored pattern comes
    // from the snapshot and so has no lens.
    EXPECT_FALSE(sets.captured[0]->xf.has_value());
    EXPECT_EQ(sets.src, "cap");
    EXPECT_EQ(sets.view, "build");
    EXPECT_TRUE(sets.recLock);
    EXPECT_EQ(sets.renderSig[3], "sig");
    EXPECT_TRUE(sets.from16);
    EXPECT_EQ(sets.segments.size(), 1u);
    // ORIGINAL takes the melodic content back but keeps its own next; the drums come from
    // the step, into slot 1's ORIGINAL list only.
    EXPECT_EQ(slot.song[4]->part.notes.size(), 1u);
    EXPECT_EQ(slot.song[4]->next, 11);
    // snap.drums was replaced by sixteen empty kits, except lane 1 of kit 0. The restore therefore
    // gives song[0] lane 1 and empties the lane 0 that song[4] had when the snapshot was taken.
    EXPECT_TRUE(slot.song[0]->drums[1].has_value());
    EXPECT_FALSE(slot.song[4]->drums[0].has_value());
    EXPECT_FALSE(hub.gen().overlay()->drums[0]->drums[1].has_value());
    EXPECT_EQ(hub.sets().drumSig(), "drums");
    EXPECT_FALSE(hub.sets().tv8SetsUndo(slot));
}

// A lens step and a sets step are compared through their undo tops. In this sequence the later
// step always carries the larger stamp, so the tops show which step is newer.
TEST(Sets, StampsOrderLensAndSetsSteps)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    auto& p = *hub.sets().tv8Sets(slot).captured[0];
    EXPECT_EQ(hub.sets().tv8PatUndoTop(&p), -1);
    EXPECT_EQ(hub.sets().tv8PatUndoTop(nullptr), -1);

    tv8::seq::xfOp(p, [&] { addNote(p, 0, 60); }, false, hub.xfStamp);
    tv8::seq::pushSetsStep(*slot.sets, hub.sets().tv8SetsSnap(slot, false));
    EXPECT_GT(hub.sets().tv8SetsUndoTop(slot), hub.sets().tv8PatUndoTop(&p));
    tv8::seq::xfOp(p, [&] { addNote(p, 1, 62); }, false, hub.xfStamp);
    EXPECT_GT(hub.sets().tv8PatUndoTop(&p), hub.sets().tv8SetsUndoTop(slot));

    // With t cleared on its newest lens step, the pattern reports 0. This differs from the -1
    // given for a pattern with no steps.
    p.xf->undo.back().t.reset();
    EXPECT_EQ(hub.sets().tv8PatUndoTop(&p), 0);
}

TEST(Sets, DropOntoBuildCopiesTheLensSettingsOnly)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    auto& src = *slot.song[4];
    addNote(src, 0, 60);
    src.next = 7;
    giveLensHistory(src, hub.xfStamp);

    // renderAll is counted before the drop. A successful drop must redraw exactly once, and the
    // refused drops below must not redraw at all.
    const int renders = rig.hooks.count["renderAll"];
    // Pattern 5 of ORIGINAL (song[4]) is dropped onto BUILD 2 (build[1]). The copy's next becomes
    // 2, its new position, and does not keep the source's 7.
    hub.sets().dropToBuild("orig", 5, 2);
    ASSERT_TRUE(slot.sets.has_value()) << "a drop from ORIGINAL makes the sets";
    const Pattern& b = *slot.sets->build[1];
    EXPECT_EQ(b.next, 2);
    EXPECT_TRUE(b.tv8Filled);
    // Only the lens settings travel: density, prob, seed, div and divVel. The lens undo list,
    // orig, the memories and the TWIST IT chaos state stay behind.
    EXPECT_FALSE(b.chaos.has_value());
    ASSERT_TRUE(b.xf.has_value());
    EXPECT_EQ(b.xf->density, 60);
    EXPECT_EQ(b.xf->prob, 50);
    EXPECT_EQ(b.xf->seed, 7);
    EXPECT_EQ(b.xf->div, 2);
    EXPECT_EQ(b.xf->divVel.at(3), 0.5);
    EXPECT_TRUE(b.xf->undo.empty());
    EXPECT_FALSE(b.xf->orig.has_value());
    EXPECT_FALSE(b.xf->dumps[2].has_value());
    EXPECT_EQ(b.part.notes.size(), 1u);
    // The copied notes are new objects, so editing the BUILD copy cannot change the ORIGINAL
    // notes.
    EXPECT_NE(b.part.notes[0], src.part.notes[0]);
    EXPECT_EQ(rig.hooks.count["renderAll"], renders + 1);

    // From an empty CAPTURED pattern, or out of range: nothing.
    const auto kept = slot.sets->build[1];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case must be refused, leaving the same build[1] object in place. CAPTURED 3 is empty; 0
    // and 17 lie outside 1..16; 2.5 is not a whole number; NaN and -infinity are not finite.
    const struct {
        const char* name;
        double from, to;
    } nothing[] = {{"cap", 3, 2}, {"orig", 0, 2}, {"orig", 5, 17}, {"orig", 2.5, 2}, {"orig", nan, 2},
                   {"orig", 5, -kInf}};
    for (const auto& c : nothing) {
        hub.sets().dropToBuild(c.name, c.from, c.to);
        EXPECT_EQ(slot.sets->build[1], kept) << c.name << " " << c.from << " " << c.to;
    }
    EXPECT_EQ(rig.hooks.count["renderAll"], renders + 1);

    tv8test::HubRig rig2;
    auto& hub2 = rig2.make();
    // A drop from CAPTURED on a hub without sets creates no sets. A drop from ORIGINAL, as above,
    // does create them.
    hub2.sets().dropToBuild("cap", 1, 1);
    EXPECT_FALSE(hub2.slots[0].sets.has_value()) << "a drop from CAPTURED without sets";
}

TEST(Sets, SwapKeepsSelfLoops)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& song = hub.slots[0].song;
    hub.viewSong = &song;
    const auto p1 = song[0];
    const auto p4 = song[3];
    // p1 points at itself (next 1), so after the swap moves it to position 4 its next becomes 4.
    // p4's next of 9 points elsewhere and is kept unchanged.
    p1->next = 1;
    p4->next = 9;
    hub.sets().swapPatterns(1, 4);
    EXPECT_EQ(song[3], p1);
    EXPECT_EQ(p1->next, 4);
    EXPECT_EQ(song[0], p4);
    EXPECT_EQ(p4->next, 9);
    // A second argument of 0, 17, 1.5, NaN or infinity must leave the song untouched.
    for (double bad : {0.0, 17.0, 1.5, std::nan(""), kInf}) {
        hub.sets().swapPatterns(1, bad);
        EXPECT_EQ(song[0], p4) << bad;
    }
}

TEST(Sets, RecGateFollowsTheShownSet)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& sets = hub.sets().tv8Sets(hub.slots[0]);

    // CAPTURED shown: REC does nothing.
    EXPECT_TRUE(hub.sets().setView("cap"));
    EXPECT_EQ(hub.viewSong, &sets.captured);
    EXPECT_TRUE(hub.readOnlyView());
    hub.sets().seqRecClick();
    EXPECT_FALSE(hub.input().recArmed());

    // ORIGINAL shown while CAPTURED plays: REC arms and ORIGINAL plays.
    sets.src = "cap";
    const int roll = rig.hooks.count["roll"];
    // The first press changes the shown set to ORIGINAL and redraws the roll once. The second
    // press changes nothing and so draws nothing.
    hub.sets().bankAltPress();
    EXPECT_EQ(rig.hooks.count["roll"], roll + 1);
    hub.sets().bankAltPress();
    EXPECT_EQ(rig.hooks.count["roll"], roll + 1) << "no change, no redraw";
    EXPECT_EQ(hub.viewSong, &hub.slots[0].song);
    // Arming REC while ORIGINAL is shown also switches the source to orig, so ORIGINAL is what
    // plays.
    hub.sets().seqRecClick();
    EXPECT_TRUE(hub.input().recArmed());
    EXPECT_EQ(sets.src, "orig");
    hub.sets().seqRecClick();
    EXPECT_FALSE(hub.input().recArmed());

    // Showing another set disarms at the next renderAll.
    hub.sets().seqRecClick();
    ASSERT_TRUE(hub.input().recArmed());
    // Showing BUILD returns true the first time and false when it is already shown. BUILD is
    // REC-locked but not read-only, and REC stays armed until renderAll runs.
    EXPECT_TRUE(hub.sets().setView("build"));
    EXPECT_FALSE(hub.sets().setView("build"));
    EXPECT_TRUE(hub.sets().recLocked());
    EXPECT_FALSE(hub.readOnlyView());
    hub.renderAll();
    EXPECT_FALSE(hub.input().recArmed());

    // After doItHeard, CAPTURED is the source again even though BUILD is shown.
    hub.doItHeard();
    EXPECT_EQ(sets.src, "cap");
}

TEST(Sets, ShownPatternNumber)
{
    struct Case {
        const char* name;
        bool gesture, follow, playhead;
        double expect;
    };
    // editingSeq 3, playhead on 7, gesture on 5.
    const Case cases[] = {
        {"a gesture wins over everything", true, true, true, 5},
        {"a gesture before the first start", true, false, false, 5},
        {"following the playhead", false, true, true, 7},
        {"not following", false, false, true, 3},
        {"before the first start", false, true, false, 3},
    };
    for (const auto& c : cases) {
        // Each case is also run stopped. The playhead number stays after a stop, so the expected
        // value is the same.
        for (bool running : {true, false}) {
            tv8test::HubRig rig;
            auto& hub = rig.make();
            hub.editingSeq = 3;
            hub.sets().setFollowPlay(c.follow);
            if (c.gesture)
                hub.edit().putRollGesture(tv8::app::Edit::RollGesture{5, "move", nullptr, 0, 0});
            if (c.playhead) {
                tv8::seq::EngineState es;
                es.playback.currentSequenceNumber = 7;
                es.running = running; // after a stop the playhead stays
                hub.transport().putEngineState(es);
            }
            EXPECT_EQ(hub.rollViewNum(), c.expect) << c.name << (running ? " playing" : " stopped");
            // The shown pattern is song[n - 1] for shown number n.
            EXPECT_EQ(hub.rollSeqPtr(), hub.slots[0].song[static_cast<std::size_t>(c.expect) - 1]) << c.name;
        }
    }
    // A new hub follows the playhead, which is why the cases call setFollowPlay explicitly.
    EXPECT_TRUE(tv8test::HubRig{}.make().sets().followPlay()) << "raised when the hub is made";
}

TEST(Sets, DamagedShownNumberGivesNoPattern)
{
    // Any editingSeq that is not a whole number in 1..16 gives a null pattern, including 1e300,
    // which lies far beyond the int range.
    for (double n : {0.0, 17.0, 2.5, -1.0, std::nan(""), kInf, 1e300}) {
        tv8test::HubRig rig;
        auto& hub = rig.make();
        hub.editingSeq = n;
        EXPECT_EQ(hub.rollSeqPtr(), nullptr) << n;
    }
}

} // namespace
