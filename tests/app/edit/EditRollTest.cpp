// Piano roll and VEL strip: drawing on the grid and the KEY, moves and stretches, gestures
// as lens undo steps, DIV locking, VEL painting, APPLY, the preview note, the entry step,
// and a randomized sweep with bad numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RollTestUtil.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "model/LensUndo.h"
#include "model/NotePitch.h"

namespace {

using tv8::model::Note;
// kNaN and kInf are fed as bad times, pitches and lengths.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts the lens undo steps, and 0 when the pattern has no lens.
std::size_t undoCount(const tv8::model::Pattern& p)
{
    return p.xf ? p.xf->undo.size() : 0;
}

// Each case presses on empty space with a chosen new-note length and releases. It then checks the
// drawn note's place, length, pitch and velocity.
TEST(EditRoll, APressOnEmptySpaceDrawsOnTheGridAndTheKey)
{
    struct Case {
        const char* name;
        double len;
        bool cMajor;
        double time, pitch;
        double s, l, p;
    };
    // Traces: 5.6 on a quarter grid falls to 5.5. Length 4 at 14.2 starts at 14 and is cut to 16 -
    // 14 = 2. Length 0.5 at 20 starts at 15.5 so it ends at 16. Pitch 200 with no KEY holds at 96,
    // and 61 on C major goes down to 60.
    const Case cases[] = {
        {"quarter length snaps to the quarter", 0.25, false, 5.6, 60, 5.5, 0.25, 60},
        {"a long note is cut at the pattern end", 4, false, 14.2, 60, 14, 2, 60},
        {"eight steps from a whole step", 8, false, 3.7, 60, 3, 8, 60},
        {"a half grid keeps the last half step", 0.5, false, 20, 60, 15.5, 0.5, 60},
        {"left of the pattern starts at 0", 1, false, -3, 60, 0, 1, 60},
        {"an infinite time lands on the last step", 1, false, kInf, 60, 15, 1, 60},
        {"a length that is no number draws one step", kNaN, false, 2.5, 60, 2, 1, 60},
        {"a tie on the KEY goes down", 1, true, 0, 61, 0, 1, 60},
        {"on the KEY stays", 1, true, 0, 62, 0, 1, 62},
        {"too high without a KEY holds at 96", 1, false, 0, 200, 0, 1, 96},
        {"too low without a KEY holds at 12", 1, false, 0, -kInf, 0, 1, 12},
        {"too high on the KEY finds 96 (C)", 1, true, 0, 97, 0, 1, 96},
        {"the lowest C major pitch is 12", 1, true, 0, 3, 0, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        if (c.cMajor)
            hub.edit().setKey(0, 1);
        // setNewNoteLen sets the length a press draws, which also sets the grid it snaps to.
        hub.edit().setNewNoteLen(c.len);
        // The null note means the press is on empty space, which draws. The last argument is
        // false, so the press does not stretch.
        hub.edit().rollPress(c.time, c.pitch, nullptr, false);
        hub.edit().rollRelease();
        const auto& notes = rig.shown().part.notes;
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->s, c.s);
        EXPECT_EQ(notes[0]->l, c.l);
        EXPECT_EQ(notes[0]->p, c.p);
        EXPECT_EQ(notes[0]->v, 1);
        // The drawn note is left selected.
        EXPECT_EQ(hub.edit().rollNote(), notes[0]);
        // Release closes the gesture.
        EXPECT_FALSE(hub.edit().rollGesture());
        // The draw is one undo step.
        EXPECT_EQ(undoCount(rig.shown()), 1u);
    }
}

// A NaN time or pitch draws nothing, opens no gesture and sounds no preview.
TEST(EditRoll, BadPressesDrawNothingAndLeaveNoGesture)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().rollPress(kNaN, 60, nullptr, false);
    hub.edit().rollPress(3, kNaN, nullptr, false);
    EXPECT_FALSE(hub.edit().rollGesture());
    EXPECT_TRUE(rig.shown().part.notes.empty());
    EXPECT_TRUE(rig.port.notes.empty());
}

// Draws 60 from a press at 61 on C major, then moves it by dp rows.
TEST(EditRoll, MovingFollowsTheKeyRowByRow)
{
    // Rows grow downwards: +1 is one row lower. The offset counts from the press.
    struct Case {
        double dp;
        double p;
    };
    // In these cases dp is rounded to whole rows and the result lands on the KEY in the direction
    // of the move. +2 reaches 58 and goes down to 57. -1 reaches 61 and goes up to 62, and so does
    // -0.6. -3 reaches 63, up to 64. 99 holds at 12.
    const Case cases[] = {{0, 60}, {0.4, 60}, {1, 59}, {2, 57}, {-1, 62}, {-2, 62}, {-3, 64}, {-0.6, 62}, {99, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dp);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        hub.edit().setKey(0, 1);
        hub.edit().rollPress(4, 61, nullptr, false); // draws 60
        const auto note = hub.edit().rollNote();
        hub.edit().rollRelease();
        // Pressing on the note itself starts a move. The time and pitch of this press are 0, and
        // the offsets below count from it.
        hub.edit().rollPress(0, 0, note, false);
        hub.edit().rollMoveBy(0, c.dp);
        hub.edit().rollRelease();
        EXPECT_EQ(note->p, c.p);
        EXPECT_EQ(note->s, 4);
    }
}

// rollGrid gives a note's grid: the largest of 1, 0.5 and 0.25, no larger than the new-note
// length, on which the note's start and length both fall. For example, 2.25 with length 0.75 falls
// only on 0.25.
TEST(EditRoll, TheGridOfANoteKeepsItsFinerPlacing)
{
    struct Case {
        double len; // newNoteLen
        double s, l;
        double grid;
    };
    // A NaN start falls on no grid and gets the finest, 0.25. Length 0.5 keeps the grid at 0.5
    // even for a note at 2 of length 4.
    const Case cases[] = {
        {1, 2.25, 0.75, 0.25}, {1, 2, 1, 1},   {1, 2.5, 1, 0.5},   {1, 2, 0.5, 0.5},
        {0.5, 2, 4, 0.5},      {4, 3, 2, 1},   {0.25, 2, 2, 0.25}, {1, kNaN, 1, 0.25},
    };
    for (const Case& c : cases) {
        tv8test::RollRig rig;
        auto& hub = rig.make();
        hub.edit().setNewNoteLen(c.len);
        const Note n{c.s, c.l, 60, 1, 0, false, false};
        EXPECT_EQ(hub.edit().rollGrid(&n), c.grid) << c.s << " " << c.l;
    }
}

// The note starts at 2.25 with length 0.75, so its grid is 0.25. Moves round to that grid and stay
// between 0 and 16 - 0.75.
TEST(EditRoll, AMoveStaysOnTheNotesGridAndInsideThePattern)
{
    struct Case {
        double dt;
        double s;
    };
    // Traces: 2.25 + 0.3 = 2.55 rounds to 2.5, and + 0.1 rounds back to 2.25. + 0.125 is 2.375,
    // exactly 9.5 quarters, which rounds to 2.5. +20 holds at 15.25. NaN leaves 2.25.
    const Case cases[] = {{0.3, 2.5}, {0.1, 2.25}, {0.125, 2.5}, {-5, 0}, {20, 15.25}, {kNaN, 2.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        const auto note = rig.add(2.25, 0.75, 60);
        hub.edit().rollPress(0, 0, note, false);
        // The time offset is given with no pitch change, so only the start can move.
        hub.edit().rollMoveBy(c.dt, 0);
        EXPECT_EQ(note->s, c.s);
        hub.edit().rollRelease();
    }
}

// A note at 3 of length 2 stretches to end on the first grid line after the pointer, with length
// at least 1 and end at most 16.
TEST(EditRoll, StretchingEndsOnTheGridLineAfterThePointer)
{
    struct Case {
        double time;
        double l;
    };
    // Traces: 6.2 ends at 7, giving length 4. 3.5 ends at 4, giving length 1. 1 and -10 hold at
    // length 1. 40 ends at 16, giving 13. NaN leaves length 2.
    const Case cases[] = {{6.2, 4}, {3.5, 1}, {1, 1}, {-10, 1}, {40, 13}, {kNaN, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        const auto note = rig.add(3, 2, 60);
        // The last argument, true, makes this press a stretch, which the next line confirms as
        // mode "size".
        hub.edit().rollPress(0, 0, note, true);
        EXPECT_EQ(hub.edit().rollGesture()->mode, "size");
        // A move sent during a stretch changes neither the start nor the pitch.
        hub.edit().rollMoveBy(2, 3); // not a move gesture: ignored
        hub.edit().rollSizeTo(c.time);
        hub.edit().rollRelease();
        EXPECT_EQ(note->l, c.l);
        EXPECT_EQ(note->s, 3);
        EXPECT_EQ(note->p, 60);
    }
    // A new note stretches too; a move gesture does not.
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().rollPress(2, 60, nullptr, false);
    // A new note is still in its press gesture, so it can be stretched. 5.5 ends on 6, and 6 - 2
    // gives length 4.
    hub.edit().rollSizeTo(5.5);
    const auto drawn = hub.edit().rollNote();
    hub.edit().rollRelease();
    EXPECT_EQ(drawn->l, 4);
    // A move gesture ignores rollSizeTo, so the length stays 4.
    hub.edit().rollPress(0, 0, drawn, false);
    hub.edit().rollSizeTo(9);
    hub.edit().rollRelease();
    EXPECT_EQ(drawn->l, 4);
}

// One gesture makes at most one undo step, and none when nothing changed.
TEST(EditRoll, EachGestureIsOneUndoStepAndOnlyWhenSomethingChanged)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    const auto a = rig.add(0, 1, 60);
    const auto b = rig.add(4, 1, 60);
    auto& p = rig.shown();

    hub.edit().rollPress(0, 0, a, false);
    hub.edit().rollRelease();
    // A press and release that change nothing push no step.
    EXPECT_EQ(undoCount(p), 0u) << "a press and release without change";

    hub.edit().rollPress(0, 0, a, false);
    hub.edit().rollMoveBy(2, 0);
    // Offsets count from the press, so this puts a at 4.2, which snaps to 4, and not at 6.2.
    hub.edit().rollMoveBy(4.2, 0); // onto b
    hub.edit().rollRelease();
    EXPECT_EQ(undoCount(p), 1u);
    // a lands on b's start and pitch, so b is removed from the list.
    ASSERT_EQ(p.part.notes.size(), 1u) << "a note moved onto an equal one replaces it";
    // The moved object itself survives.
    EXPECT_EQ(p.part.notes[0], a);

    // One undo brings back both notes at their old starts, 0 and 4.
    ASSERT_TRUE(tv8::seq::xfUndo(p));
    ASSERT_EQ(p.part.notes.size(), 2u);
    EXPECT_EQ(p.part.notes[0]->s, 0);
    EXPECT_EQ(p.part.notes[1]->s, 4);
    (void)b;

    // A second press without a release closes the first gesture as its own step.
    const auto c = p.part.notes[0];
    hub.edit().rollPress(0, 0, c, false);
    hub.edit().rollMoveBy(1, 0);
    // This press draws a new note, which closes the unfinished move as its own step, so the two
    // gestures make two steps.
    hub.edit().rollPress(10, 70, nullptr, false);
    hub.edit().rollRelease();
    EXPECT_EQ(undoCount(p), 2u);
}

// While the lens DIV is on, drawing, moving and deleting are refused. Clear still works and pushes
// one step.
TEST(EditRoll, DivLocksPressesMovesAndDeletesButNotClear)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    const auto note = rig.add(0, 2, 60);
    auto& p = rig.shown();
    EXPECT_FALSE(hub.edit().rollDivOn());
    tv8::seq::xfOf(p).div = 2;
    EXPECT_TRUE(hub.edit().rollDivOn());

    // A press on empty space opens no gesture while DIV is on.
    hub.edit().rollPress(5, 64, nullptr, false);
    EXPECT_FALSE(hub.edit().rollGesture());
    hub.edit().rollPress(0, 0, note, false);
    hub.edit().rollMoveBy(3, 0);
    hub.edit().rollRelease();
    hub.edit().rollDeleteNote(note);
    ASSERT_EQ(p.part.notes.size(), 1u);
    EXPECT_EQ(note->s, 0);
    // None of the refused actions pushed a step.
    EXPECT_EQ(undoCount(p), 0u);

    hub.edit().setRollNote(note);
    // Clear empties the notes and drops the selected note.
    hub.edit().rollClear();
    EXPECT_TRUE(p.part.notes.empty());
    EXPECT_FALSE(hub.edit().rollNote());
    EXPECT_EQ(undoCount(p), 1u);
}

// Delete finds the note by pointer, not by value. A copy with equal fields removes nothing.
TEST(EditRoll, DeleteRemovesByIdentityAsOneStep)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    const auto a = rig.add(0, 1, 60);
    rig.add(1, 1, 62);
    auto& p = rig.shown();
    hub.edit().setRollNote(a);
    const auto lookalike = std::make_shared<Note>(*a);
    // The lookalike is not in the list, so nothing is removed and a stays selected.
    hub.edit().rollDeleteNote(lookalike);
    EXPECT_EQ(p.part.notes.size(), 2u);
    EXPECT_EQ(hub.edit().rollNote(), a);
    // Removing a takes it out and clears the selection, as one step.
    hub.edit().rollRemoveNote(a);
    EXPECT_EQ(p.part.notes.size(), 1u);
    EXPECT_FALSE(hub.edit().rollNote());
    EXPECT_EQ(undoCount(p), 1u);
    // A null note changes nothing and pushes no step.
    hub.edit().rollDeleteNote(nullptr);
    EXPECT_EQ(undoCount(p), 1u);
}

// VEL paints every note that starts within a step. With DIV on, it writes the lens velocity of the
// step instead.
TEST(EditRoll, VelPaintsAChordOrTheDivVelocityOfAStep)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    const auto a = rig.add(4, 1, 60, 0.5);
    const auto b = rig.add(4.5, 1, 64, 0.5);
    const auto c = rig.add(5, 1, 67, 0.5);
    auto& p = rig.shown();

    // Painting before velBegin does nothing.
    hub.edit().velPaint(4, 0.9); // no gesture: ignored
    EXPECT_EQ(a->v, 0.5);
    hub.edit().velBegin();
    // The roll render count is taken here, so only the paints that changed something are counted.
    const int rolls = rig.hooks.count["roll"];
    hub.edit().velPaint(4, 0.9);
    // 4.7 lies in step 4 and 2 is held at 1. a at 4 and b at 4.5 both start in step 4, and c at 5
    // does not.
    hub.edit().velPaint(4.7, 2);     // step 4, value held at 1
    hub.edit().velPaint(9, 0.1);     // no note starts there
    hub.edit().velPaint(kNaN, 0.1);
    hub.edit().velPaint(5, kNaN);
    // Only the first two paints changed notes. A step with no notes or a NaN value renders
    // nothing.
    EXPECT_EQ(rig.hooks.count["roll"], rolls + 2);
    hub.edit().velEnd();
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, 1);
    EXPECT_EQ(c->v, 0.5);
    // The whole paint from velBegin to velEnd is one undo step.
    EXPECT_EQ(undoCount(p), 1u);
    EXPECT_FALSE(hub.edit().velGesture());

    // With DIV 3 the step's lens velocity changes and the written notes stay.
    tv8::seq::xfOf(p).div = 3;
    hub.edit().velBegin();
    hub.edit().velPaint(4, 0.3);
    // Nothing plays in step 2 with DIV 3, so no velocity is written there.
    hub.edit().velPaint(2, 0.3); // nothing plays in step 2
    hub.edit().velEnd();
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, 1);
    // divVel is keyed by step. Only step 4 was set.
    EXPECT_EQ(p.xf->divVel, (std::map<int, double>{{4, 0.3}}));
    EXPECT_EQ(undoCount(p), 2u);
}

// Editing notes on CAPTURED makes it the playing set. A press that changes nothing, or a VEL
// paint, leaves ORIGINAL playing.
TEST(EditRoll, CapturedEditsMakeCapturedPlayButVelDoesNot)
{
    struct Case {
        const char* name;
        void (*edit)(tv8test::RollRig&);
        bool heard;
    };
    // rollAddNote, rollClear and rollDeleteNote each act without a gesture. The last two cases go
    // through press and release or VEL instead.
    const Case cases[] = {
        {"draw", [](tv8test::RollRig& r) { r.hub->edit().rollAddNote(2, 60, 1); }, true},
        {"clear", [](tv8test::RollRig& r) { r.hub->edit().rollClear(); }, true},
        {"delete", [](tv8test::RollRig& r) { r.hub->edit().rollDeleteNote(r.shown().part.notes[0]); }, true},
        {"press without change",
         [](tv8test::RollRig& r) {
             r.hub->edit().rollPress(0, 0, r.shown().part.notes[0], false);
             r.hub->edit().rollRelease();
         },
         false},
        {"vel",
         [](tv8test::RollRig& r) {
             r.hub->edit().velBegin();
             r.hub->edit().velPaint(0, 0.2);
             r.hub->edit().velEnd();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::RollRig rig;
        rig.make();
        rig.showCaptured();
        rig.add(0, 1, 60, 0.5);
        // The rig starts with ORIGINAL playing while CAPTURED is shown.
        ASSERT_EQ(rig.playingSet(), "orig");
        c.edit(rig);
        EXPECT_EQ(rig.playingSet(), c.heard ? "cap" : "orig");
    }
}

// rollMouseMay gives 1 only for ORIGINAL shown with recording off, and 2 when recording is armed
// or when CAPTURED or BUILD is shown.
TEST(EditRoll, WhatAPressMayDo)
{
    struct Case {
        const char* view;
        bool rec;
        int may;
    };
    // Each row is a row shown, whether recording is armed, and the value expected.
    const Case cases[] = {{"orig", false, 1}, {"orig", true, 2}, {"cap", false, 2}, {"build", false, 2}};
    for (const Case& c : cases) {
        tv8test::RollRig rig;
        auto& hub = rig.make();
        hub.sets().tv8Sets(hub.slots[0]);
        hub.sets().setView(c.view);
        hub.input().putRecArmed(c.rec);
        // tv8Sets makes the sets first, so setView can show CAPTURED or BUILD.
        EXPECT_EQ(hub.edit().rollMouseMay(), c.may) << c.view << " " << c.rec;
    }
}

TEST(EditRoll, TheEntryStepFollowsTheRoll)
{
    // The roll shows pattern 3 (the playhead) while pattern 1 is viewed.
    const auto rig = [] {
        // Each call builds a hub whose engine is on pattern 3, so the roll shows pattern 3 while
        // pattern 1 is viewed.
        auto r = std::make_unique<tv8test::RollRig>();
        auto& hub = r->make();
        {
            tv8::seq::EngineState es;
            es.playback.currentSequenceNumber = 3;
            hub.transport().putEngineState(es);
        }
        return r;
    };

    auto stopped = rig();
    // While stopped, the entry step selects the pattern the roll shows: 3. It also holds the step
    // 20 at 16 and sets the selection to 3..3.
    stopped->hub->edit().setEntryStep(20);
    EXPECT_EQ(stopped->hub->editingSeq, 3);
    EXPECT_EQ(stopped->hub->selectedStep, 16);
    EXPECT_EQ(stopped->hub->selection().selLo(), 3);
    EXPECT_EQ(stopped->hub->selection().selHi(), 3);
    // A NaN step changes nothing.
    stopped->hub->edit().setEntryStep(kNaN);
    EXPECT_EQ(stopped->hub->selectedStep, 16);

    auto playing = rig();
    playing->hub->transport().putPlaying(true);
    // While playing, the entry step leaves the viewed pattern and the selected step as they were.
    playing->hub->edit().setEntryStep(5);
    EXPECT_EQ(playing->hub->editingSeq, 1);
    EXPECT_EQ(playing->hub->selectedStep, 1);
    playing->hub->edit().rollAddNote(6.5, 60, 1);
    EXPECT_EQ(playing->hub->editingSeq, 1) << "while playing, a drawn note leaves the selection";
    EXPECT_EQ(playing->hub->selectedStep, 1);
    // The note still goes into pattern 3, the one the roll shows.
    EXPECT_EQ(playing->hub->slots[0].song[2]->part.notes.size(), 1u);

    auto drawing = rig();
    drawing->hub->edit().rollAddNote(6.5, 60, 1);
    EXPECT_EQ(drawing->hub->editingSeq, 3);
    // While stopped, drawing at 6.5 selects step 7, since 6.5 lies in the seventh step.
    EXPECT_EQ(drawing->hub->selectedStep, 7);

    auto same = rig();
    // With follow-play off, the roll shows the viewed pattern, so the step changes without a full
    // render.
    same->hub->sets().setFollowPlay(false); // the roll shows the viewed pattern
    const int labels = same->hooks.count["renderAll"];
    same->hub->edit().setEntryStep(9);
    EXPECT_EQ(same->hub->selectedStep, 9);
    EXPECT_EQ(same->hooks.count["renderAll"], labels);
}

// APPLY adds noteOffset into each note's pitch, held to 0..127, as new Note objects. It sets the
// offset to 0 and pushes no undo step.
TEST(EditRoll, ApplyMovesTheNotesForGood)
{
    struct Case {
        const char* name;
        double offset;
        double p;
        double after; // NaN: stays NaN
    };
    // Traces: 125 + 5 = 130 holds at 127, 2 - 5 = -3 holds at 0, and 60 + 3 = 63.
    const Case cases[] = {
        {"held at 127", 5, 125, 127},
        {"held at 0", -5, 2, 0},
        {"plain", 3, 60, 63},
        {"a NaN pitch stays NaN", 3, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        const auto old = rig.add(0, 1, c.p);
        auto& p = rig.shown();
        p.part.noteOffset = c.offset;
        hub.edit().applyNoteOffset();
        ASSERT_EQ(p.part.notes.size(), 1u);
        // The list now holds a new object, and the one a caller still holds keeps its pitch.
        EXPECT_NE(p.part.notes[0], old) << "a new note object";
        EXPECT_TRUE(std::isnan(c.p) ? std::isnan(old->p) : old->p == c.p) << "the old note is left as it was";
        if (std::isnan(c.after))
            EXPECT_TRUE(std::isnan(p.part.notes[0]->p));
        else
            EXPECT_EQ(p.part.notes[0]->p, c.after);
        EXPECT_EQ(p.part.noteOffset, 0);
        EXPECT_EQ(undoCount(p), 0u) << "APPLY pushes no undo step";
    }
}

TEST(EditRoll, ApplyDoesNothingWithoutAViewedPatternOrOffset)
{
    // Pattern numbers 0, 17, 2.5 and NaN name no viewed pattern, so the offset of 5 is left in
    // place.
    for (const double seq : {0.0, 17.0, 2.5, kNaN}) {
        tv8test::RollRig rig;
        auto& hub = rig.make();
        rig.add(0, 1, 60);
        rig.shown().part.noteOffset = 5;
        hub.editingSeq = seq;
        hub.edit().applyNoteOffset();
        EXPECT_EQ(rig.hub->slots[0].song[0]->part.noteOffset, 5) << seq;
    }
    // An offset of 0, infinity or NaN leaves the same note object and renders nothing.
    for (const double off : {0.0, kInf, kNaN}) {
        tv8test::RollRig rig;
        auto& hub = rig.make();
        const auto n = rig.add(0, 1, 60);
        rig.shown().part.noteOffset = off;
        const int renders = rig.hooks.count["renderAll"];
        hub.edit().applyNoteOffset();
        EXPECT_EQ(rig.shown().part.notes[0], n) << off;
        EXPECT_EQ(rig.hooks.count["renderAll"], renders) << off;
    }
    // APPLY acts on the viewed pattern, not the one the roll shows.
    tv8test::RollRig rig;
    // With CAPTURED shown and the engine on pattern 4, APPLY still acts on the viewed pattern 1 of
    // the captured row.
    auto& hub = rig.make();
    rig.showCaptured();
    hub.slots[0].sets->captured[0]->part.noteOffset = 2;
    {
        tv8::seq::EngineState es;
        es.playback.currentSequenceNumber = 4;
        hub.transport().putEngineState(es);
    }
    hub.edit().applyNoteOffset();
    EXPECT_EQ(hub.slots[0].sets->captured[0]->part.noteOffset, 0);
    // APPLY on CAPTURED makes it the playing set.
    EXPECT_EQ(rig.playingSet(), "cap") << "APPLY on CAPTURED makes it play";
}

// Every pitch the pattern keeps for later (lens steps, ORIGINAL, memories, a gesture's
// start, TWIST IT lists) moves with APPLY, or bringing one back would sound transposed.
TEST(EditRoll, ApplyMovesTheStoredPitchesToo)
{
    // Notes 60 and 120 with offset 5 sound 65 and 125. Every store below has to hold those
    // sounding pitches once APPLY is done.
    tv8test::RollRig rig;
    auto& hub = rig.make();
    rig.add(0, 1, 60);
    rig.add(2, 1, 120);
    auto& p = rig.shown();
    p.part.noteOffset = 5;
    // The sounding pitches are recorded before any change, for the comparison after the undo.
    std::vector<double> heard;
    for (const auto& n : p.part.notes)
        heard.push_back(tv8::model::soundPitch(p, n->p));

    // xfOp runs the DIV change as an undo step stamped from hub.xfStamp.
    tv8::seq::xfOp(p, [&] { tv8::seq::xfOf(p).div = 2; }, true, hub.xfStamp); // a DIV click
    auto& xf = *p.xf;
    // The dump slot, the pending snapshot and every chaos list are filled from the same notes, so
    // each store has to come out moved.
    xf.dumps[1] = tv8::seq::xfSnap(p);
    xf.pending = tv8::seq::xfSnap(p);
    auto& ch = p.chaos.emplace();
    ch.base = tv8::seq::xfCloneNotes(p.part.notes);
    ch.committed = ch.base;
    ch.out = ch.base;
    ch.undo = {ch.base};
    ch.res.emplace().notes = ch.base;

    hub.edit().applyNoteOffset();
    // 60 + 5 and 120 + 5, both inside 0..127, so neither is held.
    const std::vector<double> moved = {65, 125};
    const auto pitches = [](const std::vector<Note>& notes) {
        std::vector<double> out;
        for (const Note& n : notes)
            out.push_back(n.p);
        return out;
    };
    EXPECT_EQ(pitches(xf.undo.back().notes), moved);
    EXPECT_EQ(pitches(xf.orig->notes), moved);
    EXPECT_EQ(pitches(xf.dumps[1]->notes), moved);
    EXPECT_EQ(pitches(xf.pending->notes), moved);
    EXPECT_EQ(pitches(ch.base), moved);
    EXPECT_EQ(pitches(ch.committed), moved);
    EXPECT_EQ(pitches(*ch.out), moved);
    EXPECT_EQ(pitches(ch.undo[0]), moved);
    EXPECT_EQ(pitches(ch.res->notes), moved);

    // Taking the DIV click back plays what played before it.
    ASSERT_TRUE(tv8::seq::xfUndo(p));
    std::vector<double> after;
    for (const auto& n : p.part.notes)
        after.push_back(tv8::model::soundPitch(p, n->p));
    // After the undo the pattern sounds as before the DIV click, because the restored notes were
    // moved and the offset is now 0.
    EXPECT_EQ(after, heard);
}

// APPLY between a DIV click and the one UNDO: the pattern sounds as it did before the click,
// because APPLY moved the pitches of the lens step too.
TEST(EditRoll, UndoAfterApplySoundsAsBeforeTheDivClick)
{
    // The three notes go onto CAPTURED with offset 5. The twist undo after APPLY has to give the
    // sound from before the DIV click.
    tv8test::RollRig rig;
    auto& hub = rig.make();
    rig.showCaptured();
    rig.add(0, 2, 60);
    rig.add(4, 1, 67);
    rig.add(8, 4, 120);
    rig.shown().tv8Filled = true;
    rig.shown().part.noteOffset = 5;
    const auto heard = [&] {
        std::vector<double> out;
        for (const auto& n : rig.shown().part.notes)
            out.push_back(tv8::model::soundPitch(rig.shown(), n->p));
        return out;
    };
    const std::vector<double> before = heard();
    // DIV 3 cuts the notes into more than three pieces.
    hub.lens().xfDivClick(3);
    ASSERT_GT(rig.shown().part.notes.size(), 3u);
    hub.edit().applyNoteOffset();
    EXPECT_EQ(rig.shown().part.noteOffset, 0);
    // twistUndoClick takes back the DIV click.
    hub.twistUndoClick();
    EXPECT_EQ(heard(), before);
}

// A preview sounds the note plus the offset and ends 170 ms after it began, each note on its own
// timer.
TEST(EditRoll, APreviewEndsOnItsOwnTimer170msLater)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    rig.shown().part.noteOffset = 2;
    // Drawing 60 with offset 2 previews 62 at time 0.
    hub.edit().rollPress(3, 60, nullptr, false); // plays 62
    hub.edit().rollRelease();
    rig.loop.advanceTo(100);
    // 64.9 plays as 66 at 100. Its end at 270 is its own, not tied to 62's end at 170.
    hub.edit().rollAudition(64.9); // 66, overlapping
    rig.loop.advanceTo(169);
    // At 169, neither note has ended.
    EXPECT_EQ(rig.port.notes, (std::vector<std::string>{"on 62 @0", "on 66 @100"}));
    rig.loop.advanceTo(400);
    EXPECT_EQ(rig.port.notes,
              (std::vector<std::string>{"on 62 @0", "on 66 @100", "off 62 @170", "off 66 @270"}));

    // A pitch without a note number plays nothing.
    rig.port.notes.clear();
    // NaN and the infinities have no note number. 126 + 2 = 128 and -3 + 2 = -1 fall outside
    // 0..127.
    for (const double bad : {kNaN, kInf, -kInf, 126.0, -3.0})
        hub.edit().rollAudition(bad);
    rig.loop.advanceTo(1000);
    EXPECT_TRUE(rig.port.notes.empty());
}

// rollAddNote draws with the length it is given, leaves newNoteLen alone and returns the note.
TEST(EditRoll, AddNoteUsesItsGridOnceAndReturnsTheNote)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().setNewNoteLen(2);
    // The third argument is the length. 5.7 snaps to 5.5 on the 0.5 grid of that length, not on
    // newNoteLen's grid of 2.
    const auto n = hub.edit().rollAddNote(5.7, 60, 0.5);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->s, 5.5);
    EXPECT_EQ(n->l, 0.5);
    EXPECT_EQ(hub.edit().newNoteLen(), 2);
    EXPECT_FALSE(hub.edit().rollGesture());
    tv8::seq::xfOf(rig.shown()).div = 2;
    // With DIV on, rollAddNote returns null.
    EXPECT_FALSE(hub.edit().rollAddNote(1, 60, 1)) << "nothing is drawn while DIV is on";
}

TEST(EditRoll, VoicingSetsTheActiveSlotsFlag)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.selectSlot(2);
    // setVoicing sets single on the selected slot 2 only, and repaints the slots.
    hub.edit().setVoicing(true);
    EXPECT_TRUE(hub.slots[2].single);
    EXPECT_FALSE(hub.slots[0].single);
    EXPECT_GE(rig.hooks.count["paintSlots"], 1);
}

// Random gestures with bad numbers mixed in: nothing throws, notes drawn or moved stay inside
// the pattern and the pitches 12..96, and every gesture closes. Also run by hand under UBSan.
TEST(EditRoll, RandomGesturesKeepNotesInsideThePattern)
{
    // The KEY is D pentatonic, so every drawn or moved pitch has to land on it inside 12..96.
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().setKey(2, 5);
    auto& p = rig.shown();
    // The seed is fixed, so a failure repeats on each run.
    std::mt19937 rng(4517);
    const double specials[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0.5, 15.999, 2e9};
    // The lengths the roll offers, and values no view offers, which draw one step.
    const double lengths[] = {0.25, 0.5, 1, 2, 4, 8, kNaN, kInf, 0, -1};
    // One draw in 8 returns a special value instead of a number in lo..hi.
    const auto num = [&](double lo, double hi) {
        if (rng() % 8 == 0)
            return specials[rng() % 8];
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    // 4000 actions. After each one, every note and the selected step are checked.
    for (int i = 0; i < 4000; ++i) {
        const auto& notes = p.part.notes;
        // some is null when the pattern is empty, which tests the null paths of press and delete.
        const auto some = notes.empty() ? nullptr : notes[rng() % notes.size()];
        // Ten branches: length, press, press on a note, move, stretch, release, delete, a full VEL
        // paint, preview and entry step.
        switch (rng() % 10) {
        case 0: hub.edit().setNewNoteLen(lengths[rng() % 10]); break;
        case 1: hub.edit().rollPress(num(-2, 18), num(0, 127), nullptr, false); break;
        case 2: hub.edit().rollPress(0, 0, some, rng() % 2); break;
        case 3: hub.edit().rollMoveBy(num(-16, 16), num(-30, 30)); break;
        case 4: hub.edit().rollSizeTo(num(-2, 18)); break;
        case 5: hub.edit().rollRelease(); break;
        case 6: hub.edit().rollDeleteNote(some); break;
        case 7: hub.edit().velBegin(); hub.edit().velPaint(num(-1, 17), num(-1, 2)); hub.edit().velEnd(); break;
        case 8: hub.edit().rollAudition(num(-20, 150)); break;
        default: hub.edit().setEntryStep(num(-5, 20)); break;
        }
        // Each note has to stay inside 0..16, have a positive length, a pitch in 12..96 and a
        // velocity in 0..1.
        for (const auto& n : p.part.notes) {
            ASSERT_GE(n->s, 0);
            ASSERT_LE(n->s + n->l, 16);
            ASSERT_GT(n->l, 0);
            ASSERT_GE(n->p, 12);
            ASSERT_LE(n->p, 96);
            ASSERT_GE(n->v, 0);
            ASSERT_LE(n->v, 1);
        }
        // The selected step stays in 1..16 despite the bad entry steps.
        ASSERT_GE(hub.selectedStep, 1);
        ASSERT_LE(hub.selectedStep, 16);
    }
    // A last release closes any open gesture.
    hub.edit().rollRelease();
    // A closed gesture leaves no pending lens snapshot.
    EXPECT_FALSE(p.xf && p.xf->pending) << "every gesture closed";
    // Advancing the loop runs the preview timers that are still waiting.
    rig.loop.advanceTo(rig.loop.now + 1000);
}

} // namespace
