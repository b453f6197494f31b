// Pattern transforms and the clipboard: what a clip carries and what a paste leaves alone,
// the lens rule, one undo step per pasted pattern, copies between the set rows, and the
// grid and drum transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"
#include "model/SeqCore.h"
#include "model/StepPitch.h"

namespace {

using tv8::app::Edit;
using tv8::app::Tavrin;
using tv8::model::Note;
using tv8::model::Pattern;

// Patterns are counted from 1 as the app shows them, so n 1 reads song[0]. slot picks the hub slot
// and defaults to the first. Any n outside the song's size is outside the vector, so callers pass
// 1 to 16.
Pattern& pat(Tavrin& hub, int n, int slot = 0)
{
    return *hub.slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(n) - 1];
}

// Adds a one-step note at start s with velocity 0.8 and ratchet r, with both trailing flags set,
// so a paste can be seen clearing them.
void addNote(Pattern& p, double s, double pitch, double r = 0)
{
    p.part.notes.push_back(std::make_shared<Note>(Note{s, 1, pitch, 0.8, r, true, true}));
}

// Reads the pitches in list order, so a test can compare both the order and the values with one
// vector.
std::vector<double> pitches(const Pattern& p)
{
    std::vector<double> out;
    for (const auto& n : p.part.notes)
        out.push_back(n->p);
    return out;
}

// A pattern with something in every field a clip carries, and some it does not.
void fillSource(Pattern& p)
{
    // start, length, loop and direction are clip settings. The next test expects all four in the
    // clip's settings JSON, in this order.
    p.start = 2;
    p.length = 8;
    p.loop = 1;
    p.direction = 0;
    p.part.scale = 2;
    p.part.octaveSpan = 3;
    p.part.noteOffset = 5;
    p.part.gateLength = 4;
    // Step values, velocities, accents and slides each get one non-default entry, so a whole-array
    // compare after the paste proves the arrays were carried.
    p.part.steps[1] = 60;
    p.part.velocities[1] = 0.5;
    p.part.accents[2] = true;
    p.part.slides[3] = true;
    // The second note has ratchet 3 and the first ratchet 1. The paste keeps 3 and turns 1 into 0.
    addNote(p, 0, 60, 1);
    addNote(p, 4, 64, 3);
    // xfOf makes the lens when the pattern has none. DENSITY, PROB, SEED and DIV all differ from a
    // fresh lens, so each one can be traced into the clip.
    auto& xf = tv8::seq::xfOf(p);
    xf.density = 60;
    xf.prob = 40;
    xf.seed = 7;
    xf.div = 3;
    // ensureAutoLane makes the lane before the point is written, because autoLane on the next
    // lines returns a pointer that is only non-null once the lane exists.
    p.ensureAutoLane("knobModWheel").points[2] = 0.25;
    // The lane's extra member is cleared and then parsed into. This gives the lane a member of its
    // own, and the paste has to carry it with the points.
    p.autoLane("knobModWheel")->extra = tv8::json::Value();
    tv8::json::parse(R"({"ext":1})", p.autoLane("knobModWheel")->extra, nullptr);
    // stepLength, next and drums are fields the clip leaves out. The paste test checks that the
    // target keeps its own values for all three.
    p.stepLength[0] = 12;
    p.next = 9;
    tv8::model::ensureDrumLane(p.drums, 0).pattern[0] = true;
}

} // namespace

// Copies a fully filled pattern 1 and pastes it onto pattern 2. It then checks each field three
// ways: carried as it is, carried but changed, or left as the target had it.
TEST(EditClipboard, APastePlaysForwardWithFullProbAndCarriesTheRest)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    fillSource(pat(hub, 1));
    // seqCopy reads the pattern being edited, which is pattern 1 here because nothing else was
    // chosen.
    hub.edit().seqCopy();
    ASSERT_TRUE(hub.edit().clipboard());
    // The clip's settings hold direction 0 and PROB 40 as they were copied. The rewrite to forward
    // and PROB 100 happens only when the clip is pasted.
    EXPECT_EQ(tv8::json::stringify(hub.edit().clipboard()->settings, 0),
              R"({"start":2,"length":8,"loop":1,"direction":0,"xf":{"density":60,"prob":40,"seed":7,"div":3},)"
              R"("scale":2,"octaveSpan":3,"noteOffset":5,"gateLength":4})");

    Pattern& target = pat(hub, 2);
    // These are target-only values set before the paste. stepLength[5] and drum lane 4 step 7 have
    // to survive it.
    target.stepLength[5] = 3;
    tv8::model::ensureDrumLane(target.drums, 4).pattern[7] = true;
    // The drums are snapshotted as JSON so that the comparison after the paste covers every lane,
    // not only lane 4.
    const std::string drumsBefore = tv8::json::stringify(*tv8::model::toJson(target, false).get("drums"), 0);
    // A selection from 2 to 2 makes pattern 2 the only paste target, so pattern 1 is not written
    // over itself.
    hub.selection().setPatternSelection(2, 2);
    hub.edit().seqPaste();

    // 3 is the direction every paste leaves, whatever the clip held. A fresh pattern also holds 3,
    // as EditFields shows.
    EXPECT_EQ(target.direction, 3);
    ASSERT_TRUE(target.xf);
    EXPECT_EQ(target.xf->density, 60);
    // PROB is forced to 100 on arrival. DENSITY, SEED and DIV keep their copied values of 60, 7
    // and 3.
    EXPECT_EQ(target.xf->prob, 100);
    EXPECT_EQ(target.xf->seed, 7);
    EXPECT_EQ(target.xf->div, 3);
    EXPECT_EQ(target.start, 2);
    EXPECT_EQ(target.length, 8);
    EXPECT_EQ(target.loop, 1);
    EXPECT_EQ(target.part.scale, 2);
    EXPECT_EQ(target.part.octaveSpan, 3);
    EXPECT_EQ(target.part.noteOffset, 5);
    EXPECT_EQ(target.part.gateLength, 4);
    EXPECT_EQ(target.part.steps, pat(hub, 1).part.steps);
    EXPECT_EQ(target.part.velocities, pat(hub, 1).part.velocities);
    EXPECT_EQ(target.part.accents, pat(hub, 1).part.accents);
    EXPECT_EQ(target.part.slides, pat(hub, 1).part.slides);
    // The source never set usesNotes, yet the pasted pattern plays its notes.
    EXPECT_TRUE(target.part.usesNotes);
    // Cleaned copies: a ratchet of 1 is none, and no recording or fresh flag arrives.
    ASSERT_EQ(target.part.notes.size(), 2u);
    // The ratchet of 1 arrives as 0, and the two flags that addNote set arrive false.
    EXPECT_EQ(*target.part.notes[0], (Note{0, 1, 60, 0.8, 0, false, false}));
    EXPECT_EQ(*target.part.notes[1], (Note{4, 1, 64, 0.8, 3, false, false}));
    // The pointers differ, so the target holds its own Note objects and an edit to pattern 1's
    // notes cannot reach it.
    EXPECT_NE(target.part.notes[0], pat(hub, 1).part.notes[0]);
    // Automation arrives whole, the lane's own members too.
    ASSERT_NE(target.autoLane("knobModWheel"), nullptr);
    // Only point 2 was set on the source. Finding 0.25 there shows the lane was carried.
    EXPECT_EQ(target.autoLane("knobModWheel")->points[2], 0.25);
    EXPECT_EQ(tv8::json::stringify(target.autoLane("knobModWheel")->extra, 0), R"({"ext":1})");
    // The target keeps its next pattern, step lengths and drums.
    EXPECT_EQ(target.next, 2);
    EXPECT_EQ(target.stepLength[5], 3);
    // Step 0 keeps the target's 0 instead of the source's 12, and step 5 keeps 3, so no stepLength
    // entry is carried either way.
    EXPECT_EQ(target.stepLength[0], 0);
    EXPECT_EQ(tv8::json::stringify(*tv8::model::toJson(target, false).get("drums"), 0), drumsBefore);
}

// Each case runs on a fresh hub. It pastes pattern 1's clip into pattern 2 and checks whether
// pattern 2 ends up with a lens, and with which values.
TEST(EditClipboard, TheLensArrivesOnlyWhereThereIsOneToSet)
{
    // The density, prob, seed and div fields give the source lens, used only when sourceLens is
    // set. The target lens, when there is one, is always 50/30/9/2.
    struct Case {
        const char* name;
        bool sourceLens;
        double density, prob, seed, div; // of the source lens
        bool targetLens;
        bool wantLens;
        double wantDensity, wantSeed, wantDiv;
    };
    // Traces: with no lens in the source, a target lens is reset to DENSITY 100, SEED 1, DIV 0. A
    // source at 100/100/1 with DIV 1 counts as no lens. PROB 40 alone still makes a lens, which
    // then arrives at PROB 100.
    const Case cases[] = {
        {"no lens onto no lens", false, 0, 0, 0, 0, false, false, 0, 0, 0},
        {"no lens onto a lens: the defaults", false, 0, 0, 0, 0, true, true, 100, 1, 0},
        {"a neutral lens with DIV 1 onto no lens", true, 100, 100, 1, 1, false, false, 0, 0, 0},
        {"PROB 40 alone makes a lens, at PROB 100", true, 100, 40, 1, 0, false, true, 100, 1, 0},
        {"DENSITY 90 onto no lens", true, 90, 100, 1, 0, false, true, 90, 1, 0},
        {"DIV 2 onto no lens", true, 100, 100, 1, 2, false, true, 100, 1, 2},
    };
    // The hub is rebuilt each time through the loop, so no lens or undo step left by one case
    // reaches the next.
    for (const Case& c : cases) {
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        Pattern& source = pat(hub, 1);
        Pattern& target = pat(hub, 2);
        if (c.sourceLens) {
            auto& xf = tv8::seq::xfOf(source);
            xf.density = c.density;
            xf.prob = c.prob;
            xf.seed = c.seed;
            xf.div = c.div;
        }
        if (c.targetLens) {
            auto& xf = tv8::seq::xfOf(target);
            xf.density = 50;
            xf.prob = 30;
            xf.seed = 9;
            xf.div = 2;
        }
        // Both empty: the paste changes neither notes nor lens, so it needs no undo step
        // that would make a lens to keep it in.
        hub.edit().pasteClipInto(hub.edit().clipOf(source), target);
        // The name is streamed into the assertion so a failure says which case failed, because the
        // loop has no SCOPED_TRACE.
        ASSERT_EQ(target.xf.has_value(), c.wantLens) << c.name;
        if (c.wantLens) {
            EXPECT_EQ(target.xf->density, c.wantDensity) << c.name;
            EXPECT_EQ(target.xf->prob, 100) << c.name;
            EXPECT_EQ(target.xf->seed, c.wantSeed) << c.name;
            EXPECT_EQ(target.xf->div, c.wantDiv) << c.name;
        }
    }
}

// Pattern 2 starts with no lens and the clip brings a note. The paste has to make a neutral lens
// so it has somewhere to keep its undo step.
TEST(EditClipboard, ALensLessPasteThatChangesNotesKeepsItsUndoInADefaultLens)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    addNote(pat(hub, 1), 0, 60);
    Pattern& target = pat(hub, 2);
    // This overload takes a pattern number rather than a Pattern reference, and writes into
    // pattern 2.
    hub.edit().pasteClipInto(hub.edit().clipOf(pat(hub, 1)), 2);
    // The undo step needs a lens to live in; it plays as none.
    ASSERT_TRUE(target.xf);
    // The values checked below are DENSITY 100, PROB 100, SEED 1, DIV 0: the lens the case table
    // calls the defaults, which plays as no lens.
    EXPECT_EQ(target.xf->undo.size(), 1u);
    EXPECT_EQ(target.xf->density, 100);
    EXPECT_EQ(target.xf->prob, 100);
    EXPECT_EQ(target.xf->seed, 1);
    EXPECT_EQ(target.xf->div, 0);
    // xfUndo reports whether there was a step to take back. Taking it back empties the notes
    // again.
    ASSERT_TRUE(tv8::seq::xfUndo(target));
    EXPECT_TRUE(target.part.notes.empty());
}

// Copies pattern 1, with a DENSITY 70 lens, over patterns 3 to 6, where each pattern starts with a
// note of its own. Patterns 2, 7 and 8 stay outside the selection as controls.
TEST(EditClipboard, PasteOverASelectionIsOneUndoStepPerPattern)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    addNote(pat(hub, 1), 0, 72);
    // xfOf makes the source lens, so DENSITY 70 is part of the copied clip.
    tv8::seq::xfOf(pat(hub, 1)).density = 70;
    for (int n = 2; n <= 8; ++n)
        addNote(pat(hub, n), 1, 40 + n);
    // Pattern 4 gets a lens of its own with SEED 5 before the paste. The undo later has to bring
    // that SEED back.
    tv8::seq::xfOf(pat(hub, 4)).seed = 5;
    hub.edit().seqCopy();
    hub.selection().setPatternSelection(3, 6);
    // hub.xfStamp.count is read before the paste, so the stamp on each undo step can be checked as
    // an offset from it.
    const double stampBefore = hub.xfStamp.count;
    hub.edit().seqPaste();

    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const bool pasted = n >= 3 && n <= 6;
        // Patterns inside 3..6 hold only the clip's 72. Those outside keep 40 + n, for example 47
        // on pattern 7.
        EXPECT_EQ(pitches(pat(hub, n)), pasted ? std::vector<double>{72} : std::vector<double>{40.0 + n});
        if (pasted) {
            ASSERT_EQ(pat(hub, n).xf->undo.size(), 1u);
            // Each pasted pattern takes the next stamp in selection order: pattern 3 gets
            // stampBefore + 1 and pattern 6 gets stampBefore + 4. So one paste makes four separate
            // steps, not one shared step.
            EXPECT_EQ(pat(hub, n).xf->undo[0].t, stampBefore + n - 2);
        }
    }
    // Undo on one pattern gives its notes and lens back and leaves the others pasted.
    ASSERT_TRUE(tv8::seq::xfUndo(pat(hub, 4)));
    // 44 is pattern 4's own note, 40 + 4, back again.
    EXPECT_EQ(pitches(pat(hub, 4)), std::vector<double>{44});
    // After the undo, pattern 4's lens has its own DENSITY 100 and SEED 5 again, not the clip's
    // 70.
    EXPECT_EQ(pat(hub, 4).xf->density, 100);
    EXPECT_EQ(pat(hub, 4).xf->seed, 5);
    EXPECT_EQ(pitches(pat(hub, 5)), std::vector<double>{72});
    // Pattern 5 still has the clip's lens, so each undo touches only its own pattern.
    EXPECT_EQ(pat(hub, 5).xf->density, 70);
}

// Puts selections a damaged session could hold: ends beyond 1..16, infinite or NaN ends, and
// fractional ends.
TEST(EditClipboard, ADamagedSelectionPastesOnlyIntoPatterns1To16)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    addNote(pat(hub, 1), 0, 72);
    hub.edit().seqCopy();
    // 0 to 20 is clamped to 1..16, so all sixteen patterns, pattern 1 included, receive the clip.
    hub.selection().putSelection(0, 20); // as a damaged session may hold it
    hub.edit().seqPaste();
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(pitches(pat(hub, n)), std::vector<double>{72}) << n;
    // A NaN end with a huge negative start gives no range to walk. The paste returns without
    // writing anything.
    hub.selection().putSelection(-1e300, NAN);
    hub.edit().seqPaste(); // nothing, and no end-less loop
    hub.selection().putSelection(2.5, 3.5);
    addNote(pat(hub, 3), 5, 50);
    // The new note of pitch 50 is added after the first paste. Both of pattern 3's notes survive,
    // so nothing was written.
    hub.edit().seqPaste(); // 2.5 and 3.5 name no pattern
    EXPECT_EQ(pat(hub, 3).part.notes.size(), 2u);
}

// Changes made to pattern 1 after seqCopy, which are a pitch edit, a new note and a new lane, must
// not show up in the clipboard.
TEST(EditClipboard, TheClipboardIsACopyNotAView)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    addNote(pat(hub, 1), 0, 60);
    hub.edit().seqCopy();
    pat(hub, 1).part.notes[0]->p = 61;
    addNote(pat(hub, 1), 1, 62);
    pat(hub, 1).ensureAutoLane("knobPitchBend");
    // The clip still holds one note at pitch 60 and no automation lanes, as at copy time.
    ASSERT_EQ(hub.edit().clipboard()->notes.size(), 1u);
    EXPECT_EQ(hub.edit().clipboard()->notes[0]->p, 60);
    EXPECT_TRUE(hub.edit().clipboard()->automation.empty());
}

// While the CAPTURED row is shown, seqPaste does nothing: the captured pattern stays empty and the
// playing set stays ORIGINAL.
TEST(EditClipboard, NothingIsPastedWhileCapturedIsShown)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    addNote(pat(hub, 1), 0, 60);
    hub.edit().seqCopy();
    // setView makes the sets, so slots[0].sets and its captured row exist from here on.
    hub.sets().setView("cap");
    Pattern& cap = *hub.slots[0].sets->captured[0];
    hub.edit().seqPaste();
    EXPECT_TRUE(cap.part.notes.empty());
    EXPECT_EQ(hub.slots[0].sets->src, "orig");
}

// Each case copies pattern 2 of ORIGINAL, which holds the only note, between rows. It then scans
// every row for a pattern that has notes.
TEST(EditClipboard, CopiesBetweenRows)
{
    struct Case {
        const char* name;
        const char* fromSet;
        int from;
        const char* toSet;
        int to;
        // An empty string here is read by its first character being 0. That is how wantSrc is
        // tested at the check below.
        const char* wantRow; // where pitch 60 should arrive; empty for nowhere
        const char* wantSrc; // the playing set afterwards; empty when no sets were made
    };
    // The unknown row "nowhere" is read as ORIGINAL. So naming it as the source in "the same after
    // naming" makes that a copy of ORIGINAL 2 onto itself, which does nothing. Numbers 0 and 17
    // are outside 1..16 and copy nothing. An empty source onto CAPTURED still makes the sets but
    // keeps ORIGINAL playing.
    const Case cases[] = {
        {"ORIGINAL 2 to CAPTURED 5 plays CAPTURED", "orig", 2, "cap", 5, "cap", "cap"},
        {"ORIGINAL 2 to ORIGINAL 7 makes no sets", "orig", 2, "orig", 7, "orig", ""},
        {"ORIGINAL 2 to BUILD 5", "orig", 2, "build", 5, "build", "orig"},
        {"an unknown row is ORIGINAL", "orig", 2, "nowhere", 7, "orig", ""},
        {"the same row and number", "orig", 2, "orig", 2, "", ""},
        {"the same after naming", "nowhere", 2, "orig", 2, "", ""},
        {"from 0", "orig", 0, "orig", 7, "", ""},
        {"to 17", "orig", 2, "orig", 17, "", ""},
        {"an empty source", "orig", 3, "cap", 5, "", "orig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        addNote(pat(hub, 2), 0, 60);
        // Copying into CAPTURED makes CAPTURED the playing set. Copying into BUILD makes the sets
        // but leaves ORIGINAL playing.
        hub.sets().copyPatternBetween(c.fromSet, c.from, c.toSet, c.to);
        auto& slot = hub.slots[0];
        // Whether the sets exist is checked against whether wantSrc is non-empty.
        EXPECT_EQ(slot.sets.has_value(), *c.wantSrc != 0);
        if (slot.sets) {
            EXPECT_EQ(slot.sets->src, c.wantSrc);
        }
        // tv8SetArr returns the row with this name, whose entries may be null.
        auto row = [&](const std::string& name) { return hub.tv8SetArr(slot, name); };
        for (const char* name : {"orig", "cap", "build"}) {
            // Without sets, only ORIGINAL exists, so CAPTURED and BUILD are not read.
            if (!slot.sets && std::string(name) != "orig")
                continue;
            for (int n = 1; n <= 16; ++n) {
                // ORIGINAL 2 is the source and always keeps its note, so it is left out of the
                // scan.
                if (std::string(name) == "orig" && n == 2)
                    continue;
                const auto p = row(name)[static_cast<std::size_t>(n) - 1];
                // Exactly one pattern, number to of row wantRow, may hold notes. In the cases with
                // an empty wantRow, no pattern may.
                const bool want = std::string(name) == c.wantRow && n == c.to;
                EXPECT_EQ(p && !p->part.notes.empty(), want) << name << " " << n;
            }
        }
    }
}

// copyPatternToAll copies the edited pattern into the other fifteen of the shown row. It returns
// false when no pattern is being edited.
TEST(EditClipboard, CopyToAllWritesTheOtherFifteen)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    // editingSeq is the 1-based number of the edited pattern, so pattern 4 is the source here.
    hub.editingSeq = 4;
    addNote(pat(hub, 4), 0, 60);
    pat(hub, 4).direction = 1;
    // Every pattern, the source included, then holds pitch 60.
    EXPECT_TRUE(hub.edit().copyPatternToAll());
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(pitches(pat(hub, n)), std::vector<double>{60}) << n;
    EXPECT_EQ(pat(hub, 4).direction, 1); // the source is not pasted over
    // The source gets no lens, so no undo step is pushed onto it.
    EXPECT_FALSE(pat(hub, 4).xf.has_value());

    // While CAPTURED is shown, the copies go there and CAPTURED plays.
    hub.sets().setView("cap");
    // With CAPTURED shown, pattern 1 of the captured row is the source.
    hub.editingSeq = 1;
    auto& captured = hub.slots[0].sets->captured;
    addNote(*captured[0], 2, 70);
    EXPECT_TRUE(hub.edit().copyPatternToAll());
    EXPECT_EQ(pitches(*captured[15]), std::vector<double>{70});
    // Writing the copies into CAPTURED makes CAPTURED the playing set.
    EXPECT_EQ(hub.slots[0].sets->src, "cap");

    hub.editingSeq = 0; // no edited pattern
    EXPECT_FALSE(hub.edit().copyPatternToAll());
}

// Runs invert, retrograde and randomize on the edited pattern 3. Each result is compared with the
// model function applied to the same steps.
TEST(EditClipboard, GridTransformsOfTheEditedPattern)
{
    struct Case {
        const char* name;
        void (Edit::*op)();
        // want computes the expected steps and, for randomize only, counts its draws in draws.
        std::array<double, 16> (*want)(const std::array<double, 16>&, int& draws);
    };
    const Case cases[] = {
        {"invert", &Edit::tfInvert,
         [](const std::array<double, 16>& s, int&) { return tv8::seq::invertSteps(s); }},
        {"retrograde", &Edit::tfRetro,
         [](const std::array<double, 16>& s, int&) { return tv8::seq::retrogradeSteps(s); }},
        // The hub's source returns 0.25 on every draw.
        {"randomize", &Edit::tfRandomize,
         [](const std::array<double, 16>& s, int& draws) {
             return tv8::seq::randomizeSteps(s, [&draws](double n) {
                 ++draws;
                 return std::floor(0.25 * n);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        hub.editingSeq = 3;
        auto& steps = pat(hub, 3).part.steps;
        for (std::size_t i = 0; i < 16; ++i)
            steps[i] = i % 3 == 0 ? 255 : 48 + static_cast<double>(i);
        int draws = 0;
        // want is computed before the edit, because the edit changes steps in place.
        const auto want = c.want(steps, draws);
        // rig.draws counts the hub's random draws. The difference after the edit has to equal the
        // model function's count, so the edit draws nothing extra.
        const int before = rig.draws;
        (hub.edit().*c.op)();
        EXPECT_EQ(steps, want);
        EXPECT_EQ(rig.draws - before, draws);
        // Pattern 2 still holds a default Part's steps, so only the edited pattern changed.
        EXPECT_EQ(pat(hub, 2).part.steps, tv8::model::Part().steps);
    }
}

// Lanes 0 and 7 are the only present lanes. The clear has to empty both and must neither add nor
// remove a lane.
TEST(EditClipboard, ClearDrumsEmptiesOnlyThePresentLanes)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    hub.editingSeq = 2;
    Pattern& p = pat(hub, 2);
    // Every lane is made absent first, so any lane seen afterwards comes from the two
    // ensureDrumLane calls.
    p.drums = {};
    auto& bd = tv8::model::ensureDrumLane(p.drums, 0);
    bd.pattern[0] = bd.pattern[8] = true;
    // Lane 0 step 8 also gets velocity 0.3. The clear has to put that velocity back to a fresh
    // DrumLane's value.
    bd.velocity[8] = 0.3;
    tv8::model::ensureDrumLane(p.drums, 7).pattern[2] = true;
    // Pattern 3 gets a copy of these lanes, to show that the clear acts only on the edited pattern
    // 2.
    pat(hub, 3).drums = p.drums;
    hub.edit().tfClearDrums();
    // Lanes 0 to 10 are checked, and only 0 and 7 may be present.
    for (int v = 0; v < 11; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(p.drums[static_cast<std::size_t>(v)].has_value(), v == 0 || v == 7);
        if (p.drums[static_cast<std::size_t>(v)]) {
            // The lane stays present, but all sixteen steps are off.
            EXPECT_EQ(p.drums[static_cast<std::size_t>(v)]->pattern, (std::array<bool, 16>{}));
            EXPECT_EQ(p.drums[static_cast<std::size_t>(v)]->velocity, tv8::model::DrumLane().velocity);
        }
    }
    // Pattern 3's copy still has step 8 on.
    EXPECT_TRUE(pat(hub, 3).drums[0]->pattern[8]);
}
