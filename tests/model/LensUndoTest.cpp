/*
 * These tests drive the lens undo history through a Pattern. xfSnap copies a pattern's notes, lens
 * values and direction into a snapshot, and xfKey turns a snapshot into text that decides whether
 * anything changed. xfOp runs an edit and pushes the prior snapshot onto p.xf->undo only when the
 * key moved, stamping it from an XfStamp counter shared with other histories. xfBegin and xfEnd
 * wrap many edits into one step. xfUndo, xfOriginal and xfApply write snapshots back, and the list
 * holds at most 64 steps whether recorded or read from a file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "JsonTestUtil.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"
#include "model/PatternJson.h"

using namespace tv8::model;
using namespace tv8::seq;
using tv8::testutil::parsed;

namespace {

// Arguments come in the order s, p, l, v, r, which differs from the field order; l and v default
// to 1 and r to 0.
Note mk(double s, double p, double l = 1, double v = 1, double r = 0)
{
    Note n;
    n.s = s;
    n.p = p;
    n.l = l;
    n.v = v;
    n.r = r;
    return n;
}

// Each note is copied into its own shared_ptr and usesNotes is set; the lens is left empty, so
// tests start with no p.xf.
Pattern withNotes(std::vector<Note> notes)
{
    Pattern p;
    p.part.usesNotes = true;
    for (const Note& n : notes)
        p.part.notes.push_back(std::make_shared<Note>(n));
    return p;
}

TEST(LensKey, Table)
{
    struct Case {
        const char* name;
        std::function<void(XfSnap&)> setUp;
        std::string key;
    };
    // As the cases show, the key is the notes as "s,p,l,v,r" joined by ';' and sorted as text,
    // with ratchet 0 written as 1. Then come "|density|prob|seed", "|divN" only for a div other
    // than the default or 1, and "|vK:val" per step velocity.
    const Case cases[] = {
        {"defaults, no notes", [](XfSnap&) {}, "|100|100|1"},
        {"div 1 adds nothing", [](XfSnap& s) { s.div = 1; }, "|100|100|1"},
        {"div 3", [](XfSnap& s) { s.div = 3; }, "|100|100|1|div3"},
        {"two notes", [](XfSnap& s) { s.notes = {mk(0, 60, 2, 1, 0), mk(4, 62, 1, 0.8, 3)}; },
         "0,60,2,1,1;4,62,1,0.8,3|100|100|1"},
        {"two notes the other way round", [](XfSnap& s) { s.notes = {mk(4, 62, 1, 0.8, 3), mk(0, 60, 2, 1, 0)}; },
         "0,60,2,1,1;4,62,1,0.8,3|100|100|1"},
        {"texts sort as text: 10 before 9", [](XfSnap& s) { s.notes = {mk(9, 60), mk(10, 60)}; },
         "10,60,1,1,1;9,60,1,1,1|100|100|1"},
        {"step velocities in key order",
         [](XfSnap& s) {
             s.div = 2;
             // The map orders keys numerically, so 3 comes before 12 although "12" sorts before
             // "3" as text.
             s.divVel = {{12, 0.25}, {3, 0.5}};
         },
         "|100|100|1|div2|v3:0.5|v12:0.25"},
        {"direction and stamp are not part of it",
         [](XfSnap& s) {
             s.dir = 0;
             s.t = 7;
             s.density = 50;
         },
         "|50|100|1"},
    };
    for (const auto& c : cases) {
        XfSnap s;
        c.setUp(s);
        EXPECT_EQ(xfKey(s), c.key) << c.name;
    }
}

TEST(LensOp, RecordsOnlyWhatChangesTheKey)
{
    struct Case {
        const char* name;
        std::function<void(Pattern&)> edit;
        bool recorded;
    };
    // Expected results follow from the key: ratchet 0 and 1 print alike, notes are sorted, and
    // direction and _fresh are not written, so those edits record nothing.
    const Case cases[] = {
        {"ratchet 0 to 1", [](Pattern& p) { p.part.notes[0]->r = 1; }, false},
        {"ratchet 1 to 2", [](Pattern& p) { p.part.notes[1]->r = 2; }, true},
        {"direction only", [](Pattern& p) { p.direction = 0; }, false},
        {"fresh flag only", [](Pattern& p) { p.part.notes[0]->_fresh = true; }, false},
        {"notes reordered", [](Pattern& p) { std::swap(p.part.notes[0], p.part.notes[1]); }, false},
        {"velocity", [](Pattern& p) { p.part.notes[0]->v = 0.5; }, true},
        {"lens seed", [](Pattern& p) { xfOf(p).seed = 2; }, true},
        {"a step velocity", [](Pattern& p) { xfOf(p).divVel[3] = 0.5; }, true},
        {"a note removed", [](Pattern& p) { p.part.notes.pop_back(); }, true},
    };
    for (const auto& c : cases) {
        // The second note starts at ratchet 1, so moving it to 2 changes the key while the first
        // note's 0 to 1 does not.
        Pattern p = withNotes({mk(0, 60), mk(4, 62, 1, 1, 1)});
        XfStamp stamp;
        const std::string before = xfKey(xfSnap(p));
        EXPECT_EQ(xfOp(p, [&] { c.edit(p); }, false, stamp), c.recorded) << c.name;
        // p.xf may still be empty when nothing was recorded, hence the guard.
        EXPECT_EQ(p.xf ? p.xf->undo.size() : 0u, c.recorded ? 1u : 0u) << c.name;
        EXPECT_EQ(stamp.count, c.recorded ? 1 : 0) << c.name;
        if (c.recorded) {
            // The recorded step is the state before the edit, so its key equals the one taken
            // beforehand.
            EXPECT_EQ(xfKey(p.xf->undo.back()), before) << c.name;
        }
    }
}

TEST(LensOp, SnapshotsReadTheDefaultLensWithoutMakingOne)
{
    // The ratchet of 1 becomes 0 in the snapshot, and the key still prints it as 1.
    Pattern p = withNotes({mk(0, 60, 1, 1, 1)});
    p.part.notes[0]->rec = true;
    p.direction = 5;
    const XfSnap s = xfSnap(p);
    EXPECT_FALSE(p.xf);
    EXPECT_EQ(xfKey(s), "0,60,1,1,1|100|100|1");
    EXPECT_EQ(s.notes[0].r, 0);
    EXPECT_FALSE(s.notes[0].rec);
    EXPECT_TRUE(s.hasDir);
    EXPECT_EQ(s.dir, 5);
    EXPECT_FALSE(s.t);
}

TEST(LensOp, TheSixtyFifthStepDropsTheOldest)
{
    // Each of the 65 edits changes the pitch and is recorded. Step k holds pitch 60 + k - 1 with
    // stamp k, so after the oldest is dropped the front is stamp 2 with pitch 61.
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    for (int i = 1; i <= 65; ++i)
        ASSERT_TRUE(xfOp(p, [&] { p.part.notes[0]->p = 60 + i; }, false, stamp));
    ASSERT_EQ(p.xf->undo.size(), 64u);
    EXPECT_EQ(p.xf->undo.front().t, 2);  // the step stamped 1 is gone
    EXPECT_EQ(p.xf->undo.front().notes[0].p, 61);
    EXPECT_EQ(p.xf->undo.back().t, 65);
}

TEST(LensOp, OrigIsSetOnceByTheFirstMarkedChange)
{
    // Stamps: the unmarked edit takes 1, and the marked no-op records nothing and draws no stamp.
    // The next marked edit takes 2 and becomes orig, holding pitch 61.
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    xfOp(p, [&] { p.part.notes[0]->p = 61; }, false, stamp);
    EXPECT_FALSE(p.xf->orig) << "an unmarked change";
    xfOp(p, [] {}, true, stamp);
    EXPECT_FALSE(p.xf->orig) << "a marked edit that changed nothing";
    xfOp(p, [&] { p.part.notes[0]->p = 62; }, true, stamp);
    ASSERT_TRUE(p.xf->orig);
    EXPECT_EQ(p.xf->orig->notes[0].p, 61);
    EXPECT_EQ(p.xf->orig->t, 2);
    xfOp(p, [&] { p.part.notes[0]->p = 63; }, true, stamp);
    xfBegin(p);
    p.part.notes[0]->p = 64;
    xfEnd(p, true, stamp);
    EXPECT_EQ(p.xf->orig->notes[0].p, 61) << "never replaced";
}

TEST(LensOp, WithoutAnEditDoesNothing)
{
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    // A null edit stops debug builds with a message naming "edit"; release builds return false,
    // draw no stamp and make no lens.
    EXPECT_DEBUG_DEATH(xfOp(p, nullptr, true, stamp), "edit");
#ifdef NDEBUG
    EXPECT_FALSE(xfOp(p, nullptr, true, stamp));
    EXPECT_EQ(stamp.count, 0);
    EXPECT_FALSE(p.xf);
#endif
}

TEST(LensUndo, TakesBackNotesAndLensButKeepsTheDirection)
{
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    // The edit changes notes, density, a step velocity and the direction in one recorded step.
    xfOp(
        p,
        [&] {
            p.part.notes[0]->p = 70;
            xfOf(p).density = 40;
            xfOf(p).divVel[2] = 0.3;
            p.direction = 0;
        },
        false, stamp);
    EXPECT_TRUE(xfUndo(p));
    EXPECT_EQ(p.part.notes[0]->p, 60);
    EXPECT_EQ(p.xf->density, 100);
    EXPECT_TRUE(p.xf->divVel.empty());
    // Undo restores notes and lens values but leaves direction at the edited 0.
    EXPECT_EQ(p.direction, 0);
    EXPECT_TRUE(p.xf->undo.empty());
    EXPECT_FALSE(xfUndo(p));
}

TEST(LensUndo, OriginalRestoresTheDirectionAsOneStep)
{
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    // The direction is changed outside any op, so no step records the 1.
    xfOp(p, [&] { p.part.notes[0]->p = 61; }, true, stamp); // orig: p 60, direction 3
    p.direction = 1;
    xfOp(p, [&] { xfOf(p).seed = 9; }, false, stamp);

    EXPECT_TRUE(xfOriginal(p, stamp));
    EXPECT_EQ(p.part.notes[0]->p, 60);
    EXPECT_EQ(p.xf->seed, 1);
    EXPECT_EQ(p.direction, 3);
    // Three steps: stamp 1 from the marked edit, stamp 2 from the seed edit, and stamp 3 holding
    // the state just before the restore, with seed 9.
    ASSERT_EQ(p.xf->undo.size(), 3u);
    EXPECT_EQ(p.xf->undo.back().t, 3);
    EXPECT_EQ(p.xf->undo.back().seed, 9);
    EXPECT_TRUE(p.xf->orig);

    // Already at the first state: nothing recorded, still true.
    EXPECT_TRUE(xfOriginal(p, stamp));
    EXPECT_EQ(p.xf->undo.size(), 3u);
    EXPECT_EQ(stamp.count, 3);

    Pattern fresh = withNotes({mk(0, 60)});
    // A pattern with no orig returns false but still gets a default lens.
    EXPECT_FALSE(xfOriginal(fresh, stamp));
    EXPECT_TRUE(fresh.xf) << "the lens is made with its defaults";
}

TEST(LensGesture, IsOneStepBackToWhereItBegan)
{
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    xfBegin(p);
    // xfEnd with nothing changed returns false and clears pending; with no gesture open it also
    // returns false.
    EXPECT_FALSE(xfEnd(p, false, stamp)) << "no edit in between";
    EXPECT_FALSE(p.xf->pending);
    EXPECT_FALSE(xfEnd(p, false, stamp)) << "no gesture open";

    // Five velocity writes and a density change make one step holding the starting values, v 1 and
    // density 100. Being marked, it also becomes orig with stamp 1.
    xfBegin(p);
    for (int v = 1; v <= 5; ++v)
        p.part.notes[0]->v = v / 10.0;
    xfOf(p).density = 20;
    EXPECT_TRUE(xfEnd(p, true, stamp));
    EXPECT_FALSE(p.xf->pending);
    ASSERT_EQ(p.xf->undo.size(), 1u);
    EXPECT_EQ(p.xf->undo[0].notes[0].v, 1);
    EXPECT_EQ(p.xf->undo[0].density, 100);
    EXPECT_EQ(p.xf->orig->t, 1);

    // The velocity returns to 0.5, its value when this gesture began, so nothing is recorded.
    xfBegin(p);
    p.part.notes[0]->v = 0.9;
    p.part.notes[0]->v = 0.5;
    EXPECT_FALSE(xfEnd(p, false, stamp)) << "ends where it began";
    EXPECT_FALSE(p.xf->pending);
}

TEST(LensStamps, LensAndSetsStepsShareOneCounter)
{
    Pattern p = withNotes({mk(0, 60)});
    XfStamp stamp;
    xfOp(p, [&] { p.part.notes[0]->p = 61; }, false, stamp);
    // Stands in for another history drawing stamp 2, so the gesture's step takes 3.
    stamp.count += 1; // a sets step draws 2
    xfBegin(p);
    p.part.notes[0]->p = 62;
    xfEnd(p, false, stamp);
    ASSERT_EQ(p.xf->undo.size(), 2u);
    EXPECT_EQ(p.xf->undo[0].t, 1);
    EXPECT_EQ(p.xf->undo[1].t, 3);
    EXPECT_EQ(stamp.count, 3);
}

TEST(LensApply, RestoredNotesFromAFileCanPlay)
{
    XfSnap snap;
    // Note two leaves out l and v, which read as 1; ratchets are 1 and 4 and both notes carry rec.
    ASSERT_TRUE(fromJson(parsed(R"({"notes":[{"s":2,"l":3,"p":64,"v":0.5,"r":1,"rec":true,"_fresh":true},)"
                                R"({"s":5,"p":66,"r":4,"rec":true}],"density":70,"seed":3,"div":2,)"
                                R"("divVel":[[5,0.25]],"dir":0})"),
                         snap));
    ASSERT_EQ(snap.notes.size(), 2u);
    ASSERT_TRUE(snap.notes[0].rec && snap.notes[0]._fresh) << "the reader keeps the flags as given";

    Pattern p;
    p.direction = 6;
    // Two blank steps show that xfApply leaves the history alone.
    p.xf.emplace().undo.resize(2);
    xfApply(p, snap, false);
    ASSERT_EQ(p.part.notes.size(), 2u);
    EXPECT_TRUE(p.part.usesNotes);
    const Note& a = *p.part.notes[0];
    // Applying clears rec and _fresh and turns ratchet 1 into 0, while ratchet 4 is kept.
    EXPECT_EQ(a, mk(2, 64, 3, 0.5, 0));
    EXPECT_EQ(*p.part.notes[1], mk(5, 66, 1, 1, 4));
    EXPECT_EQ(p.xf->density, 70);
    EXPECT_EQ(p.xf->seed, 3);
    EXPECT_EQ(p.xf->div, 2);
    EXPECT_EQ(p.xf->divVel, (std::map<int, double>{{5, 0.25}}));
    EXPECT_EQ(p.xf->undo.size(), 2u) << "the history stays";
    EXPECT_EQ(p.direction, 6);

    // With the third argument true the snapshot's direction is taken; the file's 0 was read as 3.
    // With hasDir false the direction stays.
    xfApply(p, snap, true);
    EXPECT_EQ(p.direction, 3) << "a read snapshot's direction is forward";
    snap.hasDir = false;
    p.direction = 6;
    xfApply(p, snap, true);
    EXPECT_EQ(p.direction, 6);
}

TEST(LensUndoLimit, AListReadFromAFileKeepsItsNewestSixtyFour)
{
    // Builds 100 steps whose seed and stamp both equal their position.
    std::string undo;
    for (int i = 1; i <= 100; ++i)
        undo += (i > 1 ? "," : "") + std::string(R"({"notes":[],"seed":)") + std::to_string(i) + R"(,"t":)"
                + std::to_string(i) + "}";
    Pattern p;
    ASSERT_TRUE(fromJson(parsed(R"({"xf":{"undo":[)" + undo + "]}}"), p));
    ASSERT_TRUE(p.xf);
    ASSERT_EQ(p.xf->undo.size(), 64u);
    // The reader keeps the newest 64, seeds 37 to 100.
    EXPECT_EQ(p.xf->undo.front().seed, 37);
    EXPECT_EQ(p.xf->undo.back().seed, 100);

    // Starting the counter at 100 makes the next stamp 101; the push drops seed 37, leaving 38 in
    // front.
    XfStamp stamp{100};
    ASSERT_TRUE(xfOp(p, [&] { xfOf(p).seed = 5; }, false, stamp));
    ASSERT_EQ(p.xf->undo.size(), 64u);
    EXPECT_EQ(p.xf->undo.front().seed, 38);
    EXPECT_EQ(p.xf->undo.back().t, 101);
}

} // namespace
