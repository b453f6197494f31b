// Roll view and SCALE TO GRID: the list the roll draws, the notes off the KEY, fitting
// with its tie rule and merge, UNDO SCALE, and the fitting order against node's sort.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "RollTestUtil.h"
#include "app/edit/Edit.h"
#include "app/edit/RollFit.h"
#include "model/LensUndo.h"
#include "model/ScriptNumber.h"

namespace {

using tv8::model::Note;
// kNaN is a quiet NaN used as a start or pitch with no number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A note in the order the text helper prints: start, pitch, length, velocity.
struct N {
    double s, p, l, v;
};

// "s:p:l:v" per note in list order.
std::string text(const std::vector<std::shared_ptr<Note>>& notes)
{
    // jsNumber writes NaN as "NaN", so a pitch with no number still shows in the expected string.
    std::string out;
    for (const auto& n : notes)
        out += (out.empty() ? "" : " ") + tv8::json::jsNumber(n->s) + ":" + tv8::json::jsNumber(n->p) + ":" +
               tv8::json::jsNumber(n->l) + ":" + tv8::json::jsNumber(n->v);
    return out;
}

// Each case sets a KEY and notes on the shown pattern, runs SCALE TO GRID and compares the notes
// as s:p:l:v in list order.
TEST(EditRollFit, ScaleToGridFollowsTheLineAndMerges)
{
    struct Case {
        const char* name;
        double root, scale, offset, partScale;
        std::vector<N> notes;
        const char* after;
    };
    // Traces in C major: 61 lies midway between 60 and 62. Followed by 64, it goes up to 62. In
    // the third case, 61 at start 0 is followed in the list by 60 at start 0, so it goes down onto
    // 60. The two merge into one note with length 2 and velocity 0.8, the larger of each.
    const Case cases[] = {
        {"a rising line takes the tie up", 0, 1, 0, 0, {{0, 60, 1, 1}, {1, 61, 1, 1}, {2, 64, 1, 1}},
         "0:60:1:1 1:62:1:1 2:64:1:1"},
        {"a falling line takes it down, nothing merges", 0, 1, 0, 0, {{0, 64, 1, 1}, {1, 61, 1, 1}, {2, 60, 1, 1}},
         "0:64:1:1 1:60:1:1 2:60:1:1"},
        {"down onto an equal note merges, keeping the larger values", 0, 1, 0, 0,
         {{0, 61, 2, 0.8}, {0, 60, 1, 0.4}}, "0:60:2:0.8"},
        {"the same listed the other way round rises", 0, 1, 0, 0, {{0, 60, 1, 0.4}, {0, 61, 2, 0.8}},
         "0:60:1:0.4 0:62:2:0.8"},
        {"a lone note goes down on a tie", 0, 1, 0, 0, {{3, 61, 1, 1}}, "3:60:1:1"},
        {"the order is by start, not by list", 0, 1, 0, 0, {{2, 64, 1, 1}, {1, 61, 1, 1}, {0, 60, 1, 1}},
         "2:64:1:1 1:62:1:1 0:60:1:1"},
        {"an equal neighbour before is passed over for the one after", 0, 1, 0, 0,
         {{0, 61, 1, 1}, {1, 61, 1, 1}, {2, 64, 1, 1}}, "0:60:1:1 1:62:1:1 2:64:1:1"},
        {"the nearer KEY pitch wins (pentatonic)", 0, 5, 0, 0, {{0, 65, 1, 1}, {4, 66, 1, 1}},
         "0:64:1:1 4:67:1:1"},
        {"the root moves the KEY", 2, 1, 0, 0, {{0, 60, 1, 1}}, "0:59:1:1"},
        {"pitches are stored without the offset", 0, 1, 2, 0, {{0, 59, 1, 1}}, "0:58:1:1"},
        {"on-KEY notes take the pitch their scale gives them", 2, 1, 0, 1, {{0, 61, 1, 1}, {1, 63, 1, 1}},
         "0:61:1:1 1:62:1:1"},
        {"a pitch with a fraction or no number stays", 0, 1, 0, 0, {{0, 60.5, 1, 1}, {1, kNaN, 1, 1}},
         "0:60.5:1:1 1:NaN:1:1"},
    };
    // A fresh rig per case, so no KEY or lens carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::RollRig rig;
        auto& hub = rig.make();
        // setKey comes before the notes are added, so the fit uses this case's root and scale.
        hub.edit().setKey(c.root, c.scale);
        auto& p = rig.shown();
        p.part.noteOffset = c.offset;
        p.part.scale = c.partScale;
        for (const N& n : c.notes)
            p.part.notes.push_back(std::make_shared<Note>(Note{n.s, n.l, n.p, n.v, 0, false, false}));
        // usesNotes is set so the pattern plays its notes, which are what the fit acts on.
        p.part.usesNotes = true;
        // rollFitKey rewrites the list in place. The list order is kept, as the "order is by
        // start" case shows.
        hub.edit().rollFitKey();
        EXPECT_EQ(text(p.part.notes), c.after);
    }
}

// Notes 60, 61 and 63 are written. The count of notes off the KEY is 0 without a KEY, and 2 with C
// major, for 61 and 63.
TEST(EditRollFit, OffKeyCountsWrittenNotesAndNothingWithoutAKey)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    rig.add(0, 1, 60);
    rig.add(1, 1, 61);
    rig.add(2, 1, 63);
    // With no KEY set, nothing counts as off the KEY.
    EXPECT_EQ(hub.edit().rollOffKey(), 0) << "no KEY";
    const int rolls = rig.hooks.count["roll"];
    hub.edit().rollFitKey();
    // A fit with no KEY changes nothing, so it makes no lens and no undo step.
    EXPECT_FALSE(rig.shown().xf) << "nothing fitted, no step";
    // No roll render happens either.
    EXPECT_EQ(rig.hooks.count["roll"], rolls);
    hub.edit().setKey(0, 1);
    EXPECT_EQ(hub.edit().rollOffKey(), 2);
    rig.shown().part.scale = 1; // the pattern's own scale snaps 61 and 63 down to the KEY
    // With the pattern's scale set to 1, 61 and 63 are already pulled onto the KEY, so none counts
    // as off it.
    EXPECT_EQ(hub.edit().rollOffKey(), 0);
}

// The fit is one lens step. UNDO SCALE then restores the notes as a further step, and only while
// the notes are still what the fit left.
TEST(EditRollFit, ScaleToGridIsOneStepAndUndoScaleTakesItBackWhileNothingElseChanged)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().setKey(0, 1);
    rig.showCaptured();
    auto& p = rig.shown();
    rig.add(0, 2, 61, 0.8);
    // 60 at start 0 with velocity 0.4 is added after 61 with length 2 and velocity 0.8. The fit
    // merges them into one note.
    const auto merged = rig.add(0, 1, 60, 0.4);
    const std::string before = text(p.part.notes);
    // The note that is later merged away is selected, to check that the fit clears the selection.
    hub.edit().setRollNote(merged);

    hub.edit().rollFitKey();
    EXPECT_EQ(text(p.part.notes), "0:60:2:0.8");
    // The merged-away note is no longer selected.
    EXPECT_FALSE(hub.edit().rollNote()) << "the selected note was merged away";
    // The fit pushed one undo step onto the lens.
    EXPECT_EQ(p.xf->undo.size(), 1u);
    EXPECT_EQ(rig.playingSet(), "cap");

    // Right after, UNDO SCALE restores the notes as one more step and keeps the playing set.
    hub.slots[0].sets->src = "orig";
    // src is set to ORIGINAL first, to check that UNDO SCALE keeps the playing set as it finds it.
    ASSERT_TRUE(hub.edit().rollFitUndoable());
    hub.edit().rollFitUndo();
    EXPECT_EQ(text(p.part.notes), before);
    // UNDO SCALE adds a second step instead of popping the first, so the lens undo can still take
    // it back.
    EXPECT_EQ(p.xf->undo.size(), 2u);
    // After use, the fit's record is cleared, so UNDO SCALE cannot be run twice.
    EXPECT_FALSE(hub.edit().fitUndo());
    EXPECT_EQ(rig.playingSet(), "orig");

    // After one more edit UNDO SCALE is gone; the lens undo takes back the edit, then the fit.
    hub.edit().rollFitKey();
    // A drawn note is an edit after the fit, so UNDO SCALE is no longer offered.
    hub.edit().rollAddNote(8, 64, 1);
    EXPECT_FALSE(hub.edit().rollFitUndoable());
    const int steps = static_cast<int>(p.xf->undo.size());
    // rollFitUndo does nothing now: the undo count stays where it was.
    hub.edit().rollFitUndo();
    EXPECT_EQ(static_cast<int>(p.xf->undo.size()), steps);
    // The lens undo first removes the drawn note, which leaves the notes as the fit left them and
    // makes UNDO SCALE available again.
    ASSERT_TRUE(tv8::seq::xfUndo(p));
    EXPECT_EQ(text(p.part.notes), "0:60:2:0.8");
    EXPECT_TRUE(hub.edit().rollFitUndoable()) << "the notes are again what the fit left";
    // A second lens undo takes back the fit itself.
    ASSERT_TRUE(tv8::seq::xfUndo(p));
    EXPECT_EQ(text(p.part.notes), before);
}

// UNDO SCALE is tied to the pattern it fitted. Showing another pattern hides it, and replacing the
// pattern object ends it.
TEST(EditRollFit, UndoScaleIsGoneWhenThePatternIsNotShownOrNotThere)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    hub.edit().setKey(0, 1);
    rig.showCaptured();
    rig.add(0, 1, 61);
    hub.edit().rollFitKey();
    ASSERT_TRUE(hub.edit().rollFitUndoable());
    // Showing pattern 2 hides UNDO SCALE. Showing pattern 1 again brings it back.
    hub.editingSeq = 2;
    EXPECT_FALSE(hub.edit().rollFitUndoable()) << "another pattern is shown";
    hub.editingSeq = 1;
    EXPECT_TRUE(hub.edit().rollFitUndoable());
    // Captured 1 is replaced with a new default pattern object.
    hub.slots[0].sets->captured[0] = tv8::model::makeDefaultSequence(0);
    EXPECT_FALSE(hub.edit().rollFitUndoable()) << "the pattern was replaced";
    // The record holds its pattern weakly, so replacing the pattern leaves it expired rather than
    // keeping the old pattern alive.
    EXPECT_TRUE(hub.edit().fitUndo()->pattern.expired()) << "held weakly";
}

// rollShown lists what plays: each entry carries the played note, the written note it came from
// and whether DENSITY mutes it.
TEST(EditRollFit, TheRollShowsWhatPlays)
{
    tv8test::RollRig rig;
    auto& hub = rig.make();
    auto& p = rig.shown();
    // A pattern that plays its step values shows nothing, even when it holds a note.
    p.part.usesNotes = false;
    p.part.notes.push_back(std::make_shared<Note>());
    EXPECT_TRUE(hub.edit().rollShown().empty()) << "a pattern that plays its step values";
    p.part.notes.clear();

    const auto a = rig.add(0, 4, 60);
    const auto b = rig.add(8, 4, 64);
    // The fresh flag set on b shows up on every piece cut from b.
    b->_fresh = true;
    auto shown = hub.edit().rollShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].source, a);
    EXPECT_EQ(shown[1].source, b);
    EXPECT_FALSE(shown[0].muted);

    // DIV 2 cuts the notes into pieces. DENSITY 60 mutes some of them.
    auto& lens = tv8::seq::xfOf(p);
    lens.div = 2;
    lens.density = 60;
    shown = hub.edit().rollShown();
    const auto& played = tv8::seq::xfPlayNotes(p);
    const auto kept = tv8::seq::xfDensityKeep(p);
    // rollShown follows xfPlayNotes entry for entry.
    ASSERT_EQ(shown.size(), played.size());
    ASSERT_GT(shown.size(), 2u) << "DIV made pieces";
    int muted = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].note.s, played[i]->s);
        // a covers steps 0 to 3 and b starts at 8, so a piece that starts before 8 comes from a.
        EXPECT_EQ(shown[i].source, shown[i].note.s < 8 ? a : b) << "the written note it was cut from";
        EXPECT_EQ(shown[i].note._fresh, shown[i].source == b);
        // A piece is muted exactly when xfDensityKeep does not hold its played note.
        EXPECT_EQ(shown[i].muted, !kept->count(played[i].get()));
        muted += shown[i].muted;
    }
    EXPECT_GT(muted, 0) << "DENSITY 60 drops some pieces";
}

// The order of fitting against node's stable sort of the same starts (tests/data/roll).
TEST(EditRollFit, StartOrderMatchesNodesStableSort)
{
    // Each line holds starts, a bar, then the start order that node's stable sort gives for them.
    // Equal starts keep list order.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/roll/fit_order.txt");
    ASSERT_TRUE(in) << "fit_order.txt";
    std::string line;
    int lists = 0;
    while (std::getline(in, line)) {
        // A line without a bar fails the test instead of being skipped.
        const auto bar = line.find('|');
        ASSERT_NE(bar, std::string::npos);
        std::istringstream left(line.substr(0, bar));
        std::istringstream right(line.substr(bar + 1));
        std::vector<double> starts;
        std::vector<std::size_t> expected;
        // parseFloatJs reads each start as JavaScript would, so words such as NaN parse the way
        // the data was written.
        for (std::string w; left >> w;)
            starts.push_back(tv8::model::parseFloatJs(w));
        for (std::size_t i; right >> i;)
            expected.push_back(i);
        // The line is streamed into the assertion, so a failure prints the starts that broke.
        EXPECT_EQ(tv8::app::rollStartOrder(starts), expected) << line;
        ++lists;
    }
    // Exactly 100 lists were read, so a short or unreadable file cannot pass.
    EXPECT_EQ(lists, 100);
    // A start that is not a number goes last and keeps the order a strict one.
    EXPECT_EQ(tv8::app::rollStartOrder({kNaN, 2, kNaN, 1}), (std::vector<std::size_t>{3, 1, 0, 2}));
}

} // namespace
