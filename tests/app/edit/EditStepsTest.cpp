// Steps and notes of a pattern: the grid turned into notes, and putting and replacing.
#include <gtest/gtest.h>

#include "app/TransportTestUtil.h"
#include "app/base/PatternNotes.h"
#include "app/edit/Edit.h"
#include "model/StepPitch.h"

using tv8test::TransportRig;
using tv8test::note;

namespace {

// Start, length and pitch of a note, compared as a whole so one EXPECT_EQ checks a whole list;
// velocity and the other note fields are left out.
struct NoteSLP {
    double s, l, p;
    bool operator==(const NoteSLP&) const = default;
};

// Keeps the pattern's list order, so the tests check the order notes were stored in as well as
// their values.
std::vector<NoteSLP> slp(const tv8::model::Pattern& p)
{
    std::vector<NoteSLP> out;
    for (const auto& n : p.part.notes)
        out.push_back({n->s, n->l, n->p});
    return out;
}

} // namespace

TEST(EditSteps, TheGridTurnsIntoNotesAndRests)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> cells; // step index, value; the rest are rests
        double noteOffset;
        std::vector<std::pair<double, double>> expect; // s, l; pitches from resolvePitch
    };
    // In the first case, 60 at step 0 and holds on steps 1 and 2 make a note at 0 of length 3. The
    // rest on step 3 ends it, and 62 at step 4 makes a one-step note.
    const Case cases[] = {
        {"holds lengthen the note before them", {{0, 60}, {1, 254}, {2, 254}, {3, 255}, {4, 62}}, 0, {{0, 3}, {4, 1}}},
        {"a note on the last step lasts one step", {{15, 70}}, 0, {{15, 1}}},
        {"a hold with nothing before it gives nothing", {{0, 254}, {1, 254}}, 0, {}},
        {"random steps are lost", {{0, 253}, {1, 254}, {5, 64}}, 0, {{5, 1}}},
        {"a hold across the end stops at step 16", {{14, 40}, {15, 254}}, 0, {{14, 2}}},
        {"the note offset is taken off the pitch", {{3, 60}}, 5, {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportRig rig;
        auto& hub = rig.make();
        tv8::model::Pattern p;
        // Every step starts as a rest before a case sets its cells.
        p.part.steps.fill(255);
        p.part.noteOffset = c.noteOffset;
        // The accent on step 3 must survive the conversion, while the step values are all reset.
        p.part.accents[3] = true;
        for (const auto& [i, v] : c.cells)
            p.part.steps[static_cast<std::size_t>(i)] = v;
        // The grid is copied first because the conversion sets every step back to 255, and the
        // expected pitches must come from the values the cells held.
        const auto grid = p.part.steps;
        hub.edit().tv8NotesFromSteps(p);

        std::vector<NoteSLP> expect;
        // With offset 5, the case at step 3 expects resolvePitch of 60 minus 5.
        for (const auto& [s, l] : c.expect)
            expect.push_back({s, l,
                              tv8::seq::resolvePitch(grid[static_cast<std::size_t>(s)], p.part) - c.noteOffset});
        EXPECT_EQ(slp(p), expect);
        EXPECT_TRUE(p.part.usesNotes);
        for (double v : p.part.steps)
            EXPECT_EQ(v, 255);
        EXPECT_TRUE(p.part.accents[3]);
    }
}

TEST(EditSteps, PuttingReplacesTheSameStartAndPitchAndKeepsChords)
{
    tv8::model::Pattern p;
    p.part.notes.push_back(std::make_shared<tv8::model::Note>(note(9, 9))); // grid-only: dropped
    auto a = tv8::app::tv8PutNote(p, std::make_shared<tv8::model::Note>(note(0, 60, 1)));
    tv8::app::tv8PutNote(p, std::make_shared<tv8::model::Note>(note(0, 64)));
    tv8::app::tv8PutNote(p, std::make_shared<tv8::model::Note>(note(0, 60, 3)));
    // `a` has the same start and pitch as the length-3 note, so that note goes and `a` ends up
    // last. The second put adds nothing, which gives the list of 64 then 60.
    tv8::app::tv8PutNote(p, a); // a again: replaces the length-3 note, and is itself not added twice
    tv8::app::tv8PutNote(p, a);
    EXPECT_EQ(slp(p), (std::vector<NoteSLP>{{0, 1, 64}, {0, 1, 60}}));
    EXPECT_EQ(p.part.notes.back(), a);
    // Putting a null note returns null.
    EXPECT_EQ(tv8::app::tv8PutNote(p, nullptr), nullptr);
}

TEST(EditSteps, ReplacingAStepClearsItsCellAndItsWholeStepNotes)
{
    tv8::model::Pattern p;
    auto keep = std::make_shared<tv8::model::Note>(note(3, 67));
    for (const auto& n : {note(3, 60), note(3.5, 62), note(4, 64)})
        tv8::app::tv8PutNote(p, std::make_shared<tv8::model::Note>(n));
    tv8::app::tv8PutNote(p, keep);
    p.part.steps[3] = 60;
    p.part.accents[3] = p.part.slides[3] = true;

    // Steps 16 and -1 are outside the grid, so these calls leave all four notes.
    for (double outside : {16.0, -1.0})
        tv8::app::tv8ReplaceStep(p, outside, {});
    EXPECT_EQ(p.part.notes.size(), 4u);

    // Notes starting at 3 (60 and keep itself) are removed, but those at 3.5 and 4 stay. Keep is
    // then put back, which is why 67 comes last.
    tv8::app::tv8ReplaceStep(p, 3, {keep});
    EXPECT_EQ(slp(p), (std::vector<NoteSLP>{{3.5, 1, 62}, {4, 1, 64}, {3, 1, 67}}));
    EXPECT_EQ(p.part.steps[3], 255);
    EXPECT_FALSE(p.part.accents[3] || p.part.slides[3]);
}

TEST(EditSteps, APartThatNeverUsedNotesPlaysNothingUntilSwitched)
{
    TransportRig rig;
    auto& hub = rig.make();
    auto& p = rig.pattern(1, 1);
    // While usesNotes is false, the stored note is not played.
    p.part.usesNotes = false;
    p.part.notes.push_back(std::make_shared<tv8::model::Note>(note(0, 60)));
    hub.startSequencer();
    rig.run(100);
    EXPECT_TRUE(rig.playedOf(0).empty());

    hub.stopSequencer();
    // Putting a note switches the part over, emptying the old list, so only 62 plays afterwards.
    hub.edit().putNote(1, 1, note(0, 62));
    EXPECT_EQ(p.part.notes.size(), 1u); // the switch emptied the list first
    rig.played.clear();
    hub.resetSequencer();
    hub.startSequencer();
    rig.run(100);
    ASSERT_EQ(rig.playedOf(0).size(), 1u);
    EXPECT_EQ(rig.playedOf(0)[0].note, 62);
}

TEST(EditSteps, TheHubStartsWithItsGridsAsNotes)
{
    TransportRig rig;
    auto& hub = rig.make();
    // Right after make(), every pattern of every slot already uses notes.
    for (const auto& slot : hub.slots)
        for (const auto& p : slot.song)
            EXPECT_TRUE(p->part.usesNotes);
    // Putting needs a pattern number 1..16 of slots 0..3.
    hub.edit().putNote(0, 17, note(0, 60));
    // Slot 4 is past 0..3 and pattern 0 is below 1, so these calls change nothing.
    hub.edit().putNote(4, 1, note(0, 60));
    hub.edit().putNote(0, 0, note(0, 60));
    for (const auto& slot : hub.slots)
        for (const auto& p : slot.song)
            EXPECT_TRUE(p->part.notes.empty());
}
