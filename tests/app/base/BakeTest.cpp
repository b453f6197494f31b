// Baking one pass of a pattern, the overlap cleaner and DIV baked in place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/base/Bake.h"
#include "app/edit/Edit.h"
#include "app/sets/Sets.h"
#include "model/LensUndo.h"
#include "model/XfHash.h"

namespace {

using tv8::app::tv8Bake;
using tv8::app::tv8BakeDiv;
using tv8::app::tv8BakeXf;
using tv8::app::tv8NoOverlap;
using tv8::model::Note;
using tv8::model::Pattern;

// Makes one shared note at start s, length l, pitch p, with velocity 0.8, ratchet count r (0 by
// default) and both trailing flags false, so the sixth field, rec, is off.
std::shared_ptr<Note> note(double s, double l, double p, double r = 0)
{
    return std::make_shared<Note>(Note{s, l, p, 0.8, r, false, false});
}

// Lists note starts in the order the baked pattern holds them, so a comparison checks order as
// well as which notes survived.
std::vector<double> starts(const Pattern& p)
{
    std::vector<double> out;
    for (const auto& n : p.part.notes)
        out.push_back(n->s);
    return out;
}

TEST(Bake, ForwardPassInStepOrder)
{
    Pattern src;
    src.length = 8;
    src.part.usesNotes = true;
    for (double s : {7.5, 0.0, 3.25, 9.0})
        src.part.notes.push_back(note(s, 1, 60 + s));
    // Pass 4 of an 8-step forward pattern: the copy keeps length 8 but comes out with start 1,
    // direction 3, next 5 and marked filled. Notes are listed by start, and the note at 9 falls
    // past the 8-step pass and is dropped.
    const auto out = tv8Bake(src, 4);
    EXPECT_EQ(out->length, 8);
    EXPECT_EQ(out->start, 1);
    EXPECT_EQ(out->direction, 3);
    EXPECT_EQ(out->next, 5);
    EXPECT_TRUE(out->tv8Filled);
    EXPECT_EQ(starts(*out), (std::vector<double>{0, 3.25, 7.5})) << "step 10 lies outside the pass";
}

TEST(Bake, RatchetPieces)
{
    Pattern src;
    src.part.usesNotes = true;
    // One note at step 2, one step long, with a ratchet count of 3.
    src.part.notes.push_back(note(2, 1, 60, 3));
    const auto out = tv8Bake(src, 0);
    ASSERT_EQ(out->part.notes.size(), 3u);
    // The three pieces start a third of a step apart, rounded to three decimals. The first two are
    // 0.283 long and the last keeps 0.333. No piece carries a ratchet count of its own.
    const double s[] = {2, 2.333, 2.667};
    const double l[] = {0.283, 0.283, 0.333};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out->part.notes[i]->s, s[i]) << i;
        EXPECT_EQ(out->part.notes[i]->l, l[i]) << i;
        EXPECT_EQ(out->part.notes[i]->r, 0);
    }
    // A ratchet count from a damaged file is bounded as the player bounds it.
    for (double r : {1e300, double(INFINITY), double(NAN)}) {
        src.part.notes[0]->r = r;
        EXPECT_LE(tv8Bake(src, 0)->part.notes.size(), 64u) << r;
    }
}

TEST(Bake, ProbJudgesWithTheRunsCounts)
{
    Pattern src;
    src.part.usesNotes = true;
    src.part.notes.push_back(note(0, 1, 60));
    tv8::seq::xfOf(src).prob = 50;
    tv8::seq::xfOf(src).seed = 9;
    std::vector<bool> expect;
    // Expected hits for passes 0 to 3: the hash takes seed 9, 0, pitch 60 and a counter from 1000
    // to 1003, and the note is kept when 50 exceeds 100 times the hash.
    for (double h = 1000; h < 1004; ++h)
        expect.push_back(50 > 100 * tv8::seq::xfHash(9, 0, 60, h));
    // Each fresh BakeRun restarts the counter, so two runs of four bakes give the same four
    // answers.
    for (int twice = 0; twice < 2; ++twice) {
        tv8::app::BakeRun run;
        std::vector<bool> got;
        for (int pass = 0; pass < 4; ++pass)
            got.push_back(!tv8Bake(src, 0, &run)->part.notes.empty());
        EXPECT_EQ(got, expect);
    }
}

TEST(Bake, RandomDirectionGoesOnWithinARun)
{
    Pattern src;
    src.direction = 2; // random
    src.part.usesNotes = true;
    for (double s = 0; s < 16; ++s)
        src.part.notes.push_back(note(s, 1, 40 + s));
    const auto pitches = [](const Pattern& p) {
        std::vector<double> out;
        for (const auto& n : p.part.notes)
            out.push_back(n->p);
        return out;
    };
    tv8::app::BakeRun run;
    const auto first = pitches(*tv8Bake(src, 0, &run));
    const auto second = pitches(*tv8Bake(src, 0, &run));
    // Within one run the second bake goes on with the random walk and differs from the first,
    // while a bake with no run repeats the run's first pass.
    EXPECT_NE(first, second);
    EXPECT_EQ(pitches(*tv8Bake(src, 0)), first);

    src.direction = 3;
    src.length = 0; // never completes a pass
    // With length 0 the pass never completes, and the baked copy gets length 64.
    EXPECT_EQ(tv8Bake(src, 0)->length, 64);
}

TEST(Bake, NoOverlap)
{
    // Same pitch and start: the two notes merge into one with length 2 and velocity 0.9.
    std::vector<Note> merge{{0, 2, 60, 0.5, 0}, {0, 1, 60, 0.9, 0}};
    tv8NoOverlap(merge);
    ASSERT_EQ(merge.size(), 1u);
    EXPECT_EQ(merge[0].l, 2);
    EXPECT_EQ(merge[0].v, 0.9);

    // The 0–4 note is cut to length 2, where the note at 2 begins, and ends up second in the list.
    std::vector<Note> cut{{2, 1, 60, 0.5, 0}, {0, 4, 60, 0.5, 0}};
    tv8NoOverlap(cut);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].l, 2);

    // A first note with rec set keeps its length 4, and no note is merged or dropped.
    std::vector<Note> held{{0, 4, 60, 0.5, 0, true}, {0, 1, 60, 0.9, 0}, {2, 1, 60, 0.9, 0}};
    tv8NoOverlap(held);
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].l, 4);

    Pattern src;
    src.part.usesNotes = true;
    auto rec = note(0, 1, 60);
    rec->rec = true;
    src.part.notes.push_back(rec);
    // A lone note with rec set is left out of the bake.
    EXPECT_TRUE(tv8Bake(src, 0)->part.notes.empty());
}

TEST(Bake, DivAllReportsEachChangedPattern)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // Slot index 2, captured index 11; the report names them one-based as slots[3] and P12.
    auto& p = *hub.sets().tv8Sets(hub.slots[2]).captured[11];
    p.part.usesNotes = true;
    p.part.notes.push_back(note(0, 2, 60));
    tv8::seq::xfOf(p).div = 2;
    tv8::seq::xfOf(p).density = 50;
    hub.edit().tv8BakeDivAll();
    EXPECT_EQ(hub.edit().bakeReport(), (std::vector<std::string>{"music.slots[3] CAPTURED P12"}));
    // DIV 2 splits the 2-step note into two and resets div to 0. DENSITY 50 is left for the full
    // lens bake, so a second DIV bake has nothing to do and returns false.
    EXPECT_EQ(p.part.notes.size(), 2u);
    EXPECT_EQ(p.xf->div, 0);
    EXPECT_EQ(p.xf->density, 50) << "DIV only";
    EXPECT_FALSE(tv8BakeDiv(p));

    // Baking the rest of the lens resets density to 100, and a repeat reports no change.
    EXPECT_TRUE(tv8BakeXf(p));
    EXPECT_EQ(p.xf->density, 100);
    EXPECT_FALSE(tv8BakeXf(p));
}

} // namespace
