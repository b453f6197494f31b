// TWIST IT presets: the cut and its messages, ENDS, picks in a row with one UNDO each, the
// user's KEEP flags, lastPreset, and goldens of all 21 presets on three fixed patterns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TwistTestUtil.h"
#include "app/GoldenFile.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/ChRand.h"
#include "model/PatternJson.h"

using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::TwistRig;
using tv8test::melody8;
using tv8test::note;
using tv8test::spread;

namespace {

// Linear search by name; it returns -1 when no preset has the name, an index that chaosPreset
// ignores.
int presetIndex(const std::string& name)
{
    const auto& list = tv8::app::Twist::chPresets();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// 21 presets from "Breathe" to "Total Chaos". Preset 1 leaves its first algorithm unset. cutWord
// spells two and nine as words and 12 as digits.
TEST(TwistPresets, TheTableAndItsWords)
{
    const auto& list = tv8::app::Twist::chPresets();
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list[0].name, "Breathe");
    EXPECT_EQ(list[20].name, "Total Chaos");
    EXPECT_EQ(list[2].desc, "Rhythm, notes and lengths all move a bit -- you still know it.");
    EXPECT_FALSE(list[1].algo[0].has_value());
    EXPECT_EQ(tv8::chaos::cutWord(2), "two");
    EXPECT_EQ(tv8::chaos::cutWord(9), "nine");
    EXPECT_EQ(tv8::chaos::cutWord(12), "12");
}

// After a valid pick of preset 3, indexes 21 and -1 change neither the notes nor lastPreset.
TEST(TwistPresets, BadIndexesChangeNothing)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered(melody8());
    hub.twist().chaosPreset(3);
    const auto notes = rig.shownNotes();
    for (int bad : {21, -1}) {
        hub.twist().chaosPreset(bad);
        EXPECT_EQ(hub.twist().lastPreset(), 3);
        EXPECT_EQ(rig.shownNotes(), notes);
    }
}

TEST(TwistPresets, CutMessages)
{
    struct Case {
        const char* preset;
        int notes;
        std::size_t after;
        std::string message;
    };
    // A pattern holds at most 64 notes. 30 notes cut in six would be 180, so the cut drops to two:
    // 60 notes. 40 notes cut even in two would make 80, so nothing is cut. Two notes cut in two
    // make 4, but the preset's moves need at least 3 notes to start, so only the cut acts.
    const Case cases[] = {
        {"Total Chaos", 30, 60, "Total Chaos: every note cut in two, not six -- a pattern holds 64 notes."},
        {"Stutter", 40, 0, "Stutter: too many notes to cut them (a pattern holds 64)."},
        {"Stutter", 2, 4, "Stutter: too few notes for its moves (TWIST IT needs at least 3) -- only the notes are cut."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset + std::string(" on ") + std::to_string(c.notes));
        TwistRig rig;
        auto& hub = rig.make();
        rig.showRendered(c.notes == 2 ? std::vector<Note>{note(0, 60, 2), note(8, 64, 2)} : spread(c.notes));
        hub.twist().chaosPreset(presetIndex(c.preset));
        EXPECT_EQ(hub.twist().message(), c.message);
        // A zero count skips the size check, for the case where nothing is cut.
        if (c.after) {
            EXPECT_EQ(rig.shownNotes().size(), c.after);
        }
        // lastPreset is set even when the pick is refused or only partly done.
        EXPECT_EQ(hub.twist().lastPreset(), presetIndex(c.preset));
    }
}

TEST(TwistPresets, EndsKeepsTheLastNotesWhole)
{
    // "Drunk Robot" cuts in three; with the user's ENDS kept and runs that cannot start
    // (two events), only the cut acts.
    TwistRig rig;
    auto& hub = rig.make();
    // Two onsets, at 2 and 9, so the preset's runs cannot start; only the cut acts.
    rig.showRendered({note(2, 60, 2), note(2, 64, 2), note(9, 67, 2)});
    // Keep flag 3 is ENDS, the last of the pitch, contour, range and ends flags. With it on, the
    // last note at 9 stays whole. Each length-2 note at 2 becomes three pieces a third of a step
    // apart: the first two are 0.1 shorter than a third, 0.567, and the last is a full 0.667.
    hub.twist().chaosToggleKeep(3);
    hub.twist().chaosPreset(presetIndex("Drunk Robot"));
    const auto out = rig.shownNotes();
    std::vector<std::vector<double>> got;
    for (const auto& n : out)
        got.push_back({n.s, n.l, n.p});
    const std::vector<std::vector<double>> want = {
        {2, 0.567, 60}, {2.667, 0.567, 60}, {3.333, 0.667, 60},
        {2, 0.567, 64}, {2.667, 0.567, 64}, {3.333, 0.667, 64},
        {9, 2, 67},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(hub.rollSeqPtr()->chaos->set.keep[3]) << "the user's flag stays";
}

// The second pick works on the first pick's result. Each pick is kept at once, so nothing stays
// live and committed equals the shown notes, and each pick adds one undo step that UNDO removes in
// turn.
TEST(TwistPresets, PicksInARowBuildOnEachOtherAndUndoOneAtATime)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.showRendered(spread(12));
    hub.twist().chaosPreset(presetIndex("Upside Down"));
    const auto first = rig.shownNotes();
    ASSERT_NE(first, spread(12));
    EXPECT_FALSE(p.chaos->live);
    EXPECT_EQ(p.chaos->committed, first);
    hub.twist().chaosPreset(presetIndex("Breathe"));
    const auto second = rig.shownNotes();
    EXPECT_NE(second, first);
    EXPECT_FALSE(p.chaos->set.keep[0]) << "Breathe's PITCH does not stay";
    EXPECT_FALSE(p.chaos->set.keep[3]);
    hub.twist().chaosUndoClick();
    EXPECT_EQ(rig.shownNotes(), first);
    hub.twist().chaosUndoClick();
    EXPECT_EQ(rig.shownNotes(), spread(12));
}

TEST(TwistPresets, APickThatChangesNothingStillSetsLastPreset)
{
    TwistRig rig;
    auto& hub = rig.make();
    // Two notes are too few for the moves, and this preset has no cut, so nothing changes but the
    // message and lastPreset.
    rig.showRendered({note(0, 60), note(4, 62)}); // too few notes, and no cut
    hub.twist().chaosPreset(presetIndex("Upside Down"));
    EXPECT_EQ(hub.twist().lastPreset(), presetIndex("Upside Down"));
    EXPECT_EQ(hub.twist().message(), "Too few notes here for TWIST IT (it needs at least 3).");
    EXPECT_EQ(rig.shownNotes(), (std::vector<Note>{note(0, 60), note(4, 62)}));
}

// Goldens: every preset on three fixed patterns with a fixed random source. Set
// TV8_WRITE_GOLDENS=1 to write the file after a deliberate change.
TEST(TwistPresets, GoldensOfAllPresets)
{
    // For each pattern size and each preset, a fresh rig gets 64 scripted draws from a chRand
    // seeded by the preset index. Each line holds the size, the index, the resulting notes as
    // JSON, the undo step count (0 without an undo history), lastPreset and the message.
    std::ostringstream out;
    for (int size : {8, 16, 40}) {
        for (int n = 0; n < 21; ++n) {
            TwistRig rig;
            const auto draw = tv8::chaos::chRand(20261212 + n);
            for (int i = 0; i < 64; ++i)
                rig.script.push_back(draw());
            auto& hub = rig.make();
            Pattern& p = rig.showRendered(spread(size));
            hub.twist().chaosPreset(n);
            tv8::json::Value notes;
            notes.kind = tv8::json::Kind::Array;
            for (const auto& note : p.part.notes)
                notes.arr.push_back(tv8::model::toJson(*note));
            out << size << " " << n << " " << tv8::json::stringify(notes, 0) << " "
                << tv8::json::jsNumber(p.xf ? static_cast<double>(p.xf->undo.size()) : 0) << " " << hub.twist().lastPreset()
                << " " << hub.twist().message() << "\n";
        }
    }
    // When goldenWritten writes the file the test is skipped; otherwise the output must match the
    // stored file line by line.
    const std::string path = TV8_TEST_DATA_DIR "/chaos/preset_goldens.txt";
    if (tv8test::goldenWritten(path, out.str()))
        GTEST_SKIP() << "written";
    tv8test::expectGoldenLines(path, out.str());
}

TEST(TwistPresets, WhenOnlyAutoChangesThePatternTheMessageSaysSo)
{
    // On this pattern and source "Off-beat Motif"'s own recipes change nothing three times.
    TwistRig rig;
    // Uses the same scripted source and 40-note pattern as this preset's golden line.
    const int n = presetIndex("Off-beat Motif");
    const auto draw = tv8::chaos::chRand(20261212 + n);
    for (int i = 0; i < 64; ++i)
        rig.script.push_back(draw());
    auto& hub = rig.make();
    Pattern& p = rig.showRendered(spread(40));
    hub.twist().chaosPreset(n);
    // The message keeps this fixed start and then names the fallback move, so it must be longer
    // than the start alone. The fallback is kept as one undo step and changes the notes.
    const std::string prefix = "Off-beat Motif: its own moves had nothing to do here -- CHAOS's own move instead: ";
    ASSERT_EQ(hub.twist().message().substr(0, prefix.size()), prefix);
    EXPECT_GT(hub.twist().message().size(), prefix.size());
    EXPECT_EQ(p.xf->undo.size(), 1u) << "the pick was kept";
    EXPECT_NE(rig.shownNotes(), spread(40));
}
