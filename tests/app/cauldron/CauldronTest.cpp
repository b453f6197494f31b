// MAGIC CAULDRON: the cut, echo and octave moves, the seeds of each step, the report, the
// pot's limits, STIR, EMPTY, KEEP and UNDO, which pattern a mix belongs to, and goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/twist/TwistTestUtil.h"
#include "app/GoldenFile.h"
#include "app/base/Bake.h"
#include "app/cauldron/Cauldron.h"
#include "app/twist/Twist.h"
#include "chaos/CauldronSteps.h"
#include "chaos/ChRand.h"
#include "chaos/Surprise.h"
#include "model/Json.h"
#include "model/PatternJson.h"

using tv8::app::Cauldron;
using tv8::chaos::CauldronKitchen;
using tv8::chaos::CauldronOut;
using tv8::chaos::PlayWindow;
using tv8::app::tv8NoOverlap;
using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::TwistRig;
using tv8test::melody8;
using tv8test::note;
using tv8test::spread;

namespace {

int indexOf(const std::string& name)
{
    const auto& table = Cauldron::cauldronIngredients();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << name;
    return -1;
}

tv8::model::ChaosState& stateOf(TwistRig& rig)
{
    return *rig.hub->rollSeqPtr()->chaos;
}

std::vector<Note> committedOf(TwistRig& rig)
{
    return stateOf(rig).committed;
}

} // namespace

// ------ The note moves

TEST(Cauldron, TheCutHonoursTheSixtyFourNoteLimit)
{
    struct Case {
        const char* name;
        int notes;
        double pieces;
        std::size_t after;
        const char* message;
    };
    const Case cases[] = {
        {"Chili on 8 notes cuts in two", 8, 2, 16, ""},
        {"Dust on 8 notes cuts in three", 8, 3, 24, ""},
        {"Dust on 25 notes falls back to two", 25, 3, 50, "cut in two, not three (64 notes at most)"},
        {"32 notes still cut in two", 32, 2, 64, ""},
        {"40 notes are not cut", 40, 2, 40, "too many notes to cut (64 at most)"},
        {"ten pieces spelled in digits", 7, 10, 63, "cut in nine, not 10 (64 notes at most)"},
    };
    for (const auto& c : cases) {
        const std::vector<Note> in = spread(c.notes);
        const CauldronOut out = tv8::chaos::cauldronCut(in, PlayWindow{}, c.pieces, false);
        EXPECT_EQ(out.notes.size(), c.after) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
    // The pieces of one note: 0.85 of the piece for all but the last, rounded to thousandths.
    const CauldronOut out = tv8::chaos::cauldronCut({note(1, 60, 1, 0.7, 3)}, PlayWindow{}, 3, false);
    const std::vector<Note> want = {note(1, 60, 0.283, 0.7), note(1.333, 60, 0.283, 0.7), note(1.667, 60, 0.333, 0.7)};
    EXPECT_EQ(out.notes, want);
}

TEST(Cauldron, KeptEndsLeaveTheLastNoteWholeInCutAndEcho)
{
    // Window from step 5: the note at step 2 lies last by loop position (13).
    Pattern p;
    p.start = 5;
    const PlayWindow w = tv8::chaos::playWindowOf(p);
    const std::vector<Note> in = {note(4, 60, 2), note(2, 62, 2), note(8, 64, 1)};
    const CauldronOut echo = tv8::chaos::cauldronEcho(in, w, true);
    const std::vector<Note> want = {note(4, 60, 1), note(5, 60, 1, 0.6), note(2, 62, 2), note(8, 64, 0.5),
                                    note(8.5, 64, 0.5, 0.6)};
    EXPECT_EQ(echo.notes, want);
    const CauldronOut cut = tv8::chaos::cauldronCut(in, w, 2, true);
    EXPECT_EQ(cut.notes.size(), 5u);
    EXPECT_EQ(cut.notes[2], note(2, 62, 2));
    // Without ENDS every note is echoed.
    EXPECT_EQ(tv8::chaos::cauldronEcho(in, w, false).notes.size(), 6u);
    // From 33 notes the echo stays out.
    const CauldronOut many = tv8::chaos::cauldronEcho(spread(33), PlayWindow{}, false);
    EXPECT_EQ(many.notes, spread(33));
    EXPECT_EQ(many.message, "too many notes for an echo (64 at most)");
}

TEST(Cauldron, OctaveMovesKeepTheEndsTheRegisterAndTheRange)
{
    const std::vector<Note> in = spread(16);
    const PlayWindow w;
    for (double seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        // ENDS: the first and last notes by loop position never move.
        const auto ends = tv8::chaos::cauldronOctave(in, w, 12, 1, seed, "", false, true);
        EXPECT_EQ(ends.front(), in.front());
        EXPECT_EQ(ends.back(), in.back());
        // A role's register is never left.
        const auto bounds = tv8::chaos::chRoleBounds("BASS", 48, 66);
        for (const auto& n : tv8::chaos::cauldronOctave(in, w, 12, 0.6, seed, "BASS", false, false))
            EXPECT_LE(n.p, bounds.second);
        // RANGE: only notes that stay within the pattern's own lowest and highest pitch.
        for (const auto& n : tv8::chaos::cauldronOctave(in, w, -12, 0.6, seed, "", true, false)) {
            EXPECT_GE(n.p, 48);
            EXPECT_LE(n.p, 66);
        }
    }
    // At most half the notes move, the earliest ones first when every draw allows it.
    const auto all = tv8::chaos::cauldronOctave(in, w, 12, 1, 7, "", false, false);
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(all[i].p, in[i].p + (i < 8 ? 12 : 0)) << i;
}

TEST(Cauldron, WhenNoDrawMovesANoteTheNextDrawPicksOne)
{
    // Chance 0: one draw per note moves nothing, then draw count + 1 picks the note.
    const std::vector<Note> in = spread(10);
    for (double seed : {3.0, 44.0, 512.0}) {
        const auto draw = tv8::chaos::chRand(seed);
        for (int i = 0; i < 10; ++i)
            draw();
        const auto pick = static_cast<std::size_t>(std::floor(draw() * 10));
        const auto out = tv8::chaos::cauldronOctave(in, PlayWindow{}, -12, 0, seed, "", false, false);
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(out[i].p, in[i].p - (i == pick ? 12 : 0)) << seed << " " << i;
    }
}

TEST(Cauldron, TheThirdAttemptOfAGroupStepRunsAuto)
{
    // Every note as long as the next: the swap of rhythm values has nothing to trade.
    TwistRig rig;
    rig.make();
    Pattern& p = rig.show(melody8());
    const tv8::chaos::Context ctx;
    const std::vector<std::vector<double>> corpus;
    const CauldronKitchen kitchen{&p, tv8::chaos::playWindowOf(p), &corpus, &ctx};
    const std::array<bool, 4> keep{};
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(tv8::chaos::cauldronStep("r:swap", 70, 70 + 25 * j, 9, j, keep, melody8(), kitchen).notes, melody8());
    EXPECT_NE(tv8::chaos::cauldronStep("r:swap", 70, 100, 9, 2, keep, melody8(), kitchen).notes, melody8());
}

// ------ Cooking through the hub

TEST(Cauldron, ChiliCutsThenPushesAndReportsWithLetterCodes)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered(melody8());
    hub.cauldron().cauldronAdd(indexOf("Honey"));
    hub.cauldron().cauldronAdd(indexOf("Chili"));
    EXPECT_EQ(hub.cauldron().pot(), (std::vector<int>{0, 1}));
    const auto& st = stateOf(rig);
    ASSERT_TRUE(st.live);
    ASSERT_TRUE(st.res);
    EXPECT_EQ(st.res->desc, "A Honey + B Chili");
    EXPECT_EQ(hub.cauldron().report(), "Honey: Notes held longer and shorter, a few step to a neighbour. The ends stay.  "
                               "Chili: Every note cut in two, and some come early.");
    EXPECT_EQ(hub.twist().message(), "");
    EXPECT_EQ(st.committed, melody8()) << "every brew cooks from the committed notes";

    // Chili alone: the cut gives 16 pieces, and push runs with the step's seed at 60 %.
    hub.cauldron().cauldronTake(0);
    EXPECT_EQ(hub.cauldron().pot(), (std::vector<int>{1}));
    Pattern& p = *hub.rollSeqPtr();
    const auto cut = tv8::chaos::cauldronCut(melody8(), tv8::chaos::playWindowOf(p), 2, false);
    ASSERT_EQ(cut.notes.size(), 16u);
    EXPECT_EQ(cut.notes[0], note(0, 60, 0.425));
    EXPECT_EQ(cut.notes[1], note(0.5, 60, 0.5));
    const auto corpus = tv8::chaos::chCorpusOf(hub.slots[0].song);
    const auto ctx = hub.chContextOf(0, 0, p);
    const CauldronKitchen kitchen{&p, tv8::chaos::playWindowOf(p), &corpus, &ctx};
    auto want = tv8::chaos::cauldronStep("r:push", 60, 60, tv8::chaos::chSeedOf(1, 2, 27197), 0, {}, cut.notes, kitchen).notes;
    tv8NoOverlap(want);
    ASSERT_FALSE(tv8::chaos::chSame(want, cut.notes)) << "the fixture must let push act";
    EXPECT_EQ(rig.shownNotes(), tv8::chaos::cleanNotes(want));
}

TEST(Cauldron, TheReportNamesWhatHadNothingToDo)
{
    // Two notes: no TWIST IT run can act (it needs three), the octave moves still can (the
    // first slot is the BASS, so the notes sit low enough to be lifted).
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered({note(0, 36, 2), note(8, 40, 2)});
    hub.cauldron().cauldronAdd(indexOf("Moonwater"));
    EXPECT_EQ(hub.cauldron().report(), "Nothing came out of that -- try another mix, or STIR.");
    EXPECT_FALSE(stateOf(rig).live);
    EXPECT_FALSE(stateOf(rig).res);
    EXPECT_FALSE(hub.twist().chaosCanKeep());
    // With no dish pending, the next ingredient starts a new mix.
    hub.cauldron().cauldronAdd(indexOf("Pepper"));
    EXPECT_EQ(hub.cauldron().pot(), (std::vector<int>{indexOf("Pepper")}));
    hub.cauldron().cauldronAdd(indexOf("Moonwater"));
    EXPECT_TRUE(stateOf(rig).live);
    EXPECT_EQ(hub.cauldron().report(), "Pepper: the octave up done; Displace had nothing to do here.  "
                               "Moonwater: Backwards, Line backwards and Mirror had nothing to do here.");

    // Too many notes for Chili's cut: the refusal closes the report.
    TwistRig many;
    auto& big = many.make();
    many.showRendered(spread(40));
    big.cauldron().cauldronAdd(indexOf("Chili"));
    const std::string tail = "  (Chili: too many notes to cut (64 at most).)";
    ASSERT_GE(big.cauldron().report().size(), tail.size());
    EXPECT_EQ(big.cauldron().report().substr(big.cauldron().report().size() - tail.size()), tail);
}

TEST(Cauldron, TwistItsKeepFlagsJoinTheIngredients)
{
    // Thunder on two notes: with ENDS kept in TWIST IT the last note gets no echo (its
    // "even" may then move onsets, never the count or the pitches).
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends);
        TwistRig rig;
        auto& hub = rig.make();
        rig.showRendered({note(0, 60, 2), note(8, 64, 2)});
        if (ends)
            hub.twist().chaosToggleKeep(3);
        hub.cauldron().cauldronAdd(indexOf("Thunder"));
        const auto dish = rig.shownNotes();
        const auto last = std::count_if(dish.begin(), dish.end(), [](const Note& n) { return n.p == 64; });
        EXPECT_EQ(dish.size(), ends ? 3u : 4u);
        EXPECT_EQ(last, ends ? 1 : 2);
    }
}

TEST(Cauldron, ASixthIngredientIsRefusedAndTheDishStays)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered(spread(12));
    for (int i : {0, 4, 4, 8, 12})
        hub.cauldron().cauldronAdd(i);
    ASSERT_EQ(hub.cauldron().pot().size(), 5u);
    const auto dish = rig.shownNotes();
    hub.cauldron().cauldronAdd(3);
    EXPECT_EQ(hub.cauldron().pot(), (std::vector<int>{0, 4, 4, 8, 12}));
    EXPECT_EQ(hub.cauldron().report(), "The cauldron is full (5) -- take one out, or KEEP what is cooked.");
    EXPECT_EQ(rig.shownNotes(), dish);
    // Indices and positions outside the lists do nothing.
    for (int bad : {-1, 16, 1000})
        hub.cauldron().cauldronAdd(bad);
    for (int bad : {-1, 5})
        hub.cauldron().cauldronTake(bad);
    EXPECT_EQ(hub.cauldron().pot().size(), 5u);
    EXPECT_EQ(rig.shownNotes(), dish);
}

TEST(Cauldron, StirChangesTheSeedAndEmptyGivesBackTheCommittedNotes)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered(spread(12));
    hub.cauldron().cauldronStir();
    EXPECT_EQ(hub.cauldron().report(), "Nothing to stir yet -- throw an ingredient in.");
    EXPECT_EQ(hub.cauldron().seed(), 1);
    hub.cauldron().cauldronAdd(indexOf("Wine"));
    const auto first = rig.shownNotes();
    // floor(0 x 9999) + 1 = 1 is the seed already, so the next draw counts.
    rig.script = {0, 0.5, 0.5, 0.25};
    rig.draws = 0;
    hub.cauldron().cauldronStir();
    EXPECT_EQ(hub.cauldron().seed(), 5000);
    hub.cauldron().cauldronStir();
    EXPECT_EQ(hub.cauldron().seed(), 2500);
    EXPECT_EQ(committedOf(rig), spread(12)) << "STIRs do not accumulate";
    hub.cauldron().cauldronEmpty();
    EXPECT_TRUE(hub.cauldron().pot().empty());
    EXPECT_EQ(hub.cauldron().report(), "");
    EXPECT_EQ(rig.shownNotes(), spread(12));
    EXPECT_FALSE(stateOf(rig).live);
    // The same mix and seed give the same dish again.
    hub.cauldron().setSeed(1);
    hub.cauldron().cauldronAdd(indexOf("Wine"));
    EXPECT_EQ(rig.shownNotes(), first);
}

TEST(Cauldron, KeepCommitsTheDishAndUndoTakesItBack)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.showRendered(spread(12));
    hub.cauldron().cauldronAdd(indexOf("Thorn"));
    const auto dish = rig.shownNotes();
    ASSERT_NE(dish, spread(12));
    hub.cauldron().cauldronKeep();
    EXPECT_TRUE(hub.cauldron().pot().empty());
    EXPECT_EQ(hub.cauldron().report(), "Kept -- the cauldron is empty, the next mix works on this.");
    EXPECT_EQ(committedOf(rig), dish);
    EXPECT_FALSE(stateOf(rig).live);
    // The next mix cooks from the kept dish.
    hub.cauldron().cauldronAdd(indexOf("Dew"));
    EXPECT_EQ(committedOf(rig), dish);
    EXPECT_EQ(hub.cauldron().pot().size(), 1u);
    // UNDO first drops the pending dish, then takes back the KEEP.
    hub.cauldron().cauldronUndo();
    EXPECT_TRUE(hub.cauldron().pot().empty());
    EXPECT_EQ(rig.shownNotes(), dish);
    hub.cauldron().cauldronUndo();
    EXPECT_EQ(rig.shownNotes(), spread(12));
    // KEEP with nothing pending does nothing.
    hub.cauldron().cauldronKeep();
    EXPECT_EQ(hub.cauldron().report(), "");
}

TEST(Cauldron, AMixBelongsToThePendingDishOfOnePattern)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.show(spread(12), 2);
    Pattern& one = rig.show(spread(10), 1);
    hub.cauldron().cauldronAdd(indexOf("Wine"));
    hub.cauldron().cauldronAdd(indexOf("Thorn"));
    const auto dish = rig.shownNotes();
    // Another pattern shown: the next ingredient starts a fresh mix there.
    hub.editingSeq = 2;
    hub.cauldron().cauldronSync();
    EXPECT_TRUE(hub.cauldron().pot().empty());
    hub.cauldron().cauldronAdd(indexOf("Dew"));
    EXPECT_EQ(hub.cauldron().pot(), (std::vector<int>{indexOf("Dew")}));
    ASSERT_TRUE(one.chaos);
    EXPECT_TRUE(one.chaos->live) << "the old dish stays pending on its own pattern";
    EXPECT_EQ(tv8::chaos::notesVal(one.part.notes), dish);

    // A pattern put where the brewed one was, even with the same pending state, is another.
    hub.editingSeq = 1;
    hub.cauldron().cauldronAdd(indexOf("Wine"));
    ASSERT_EQ(hub.cauldron().pot().size(), 1u);
    auto& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    slot.sets->captured[0] = std::make_shared<Pattern>(*slot.sets->captured[0]);
    hub.viewSong = &hub.tv8ViewSong(slot);
    hub.cauldron().cauldronSync();
    EXPECT_TRUE(hub.cauldron().pot().empty());
}

TEST(Cauldron, AddingOutsideCapturedShowsCapturedFirst)
{
    TwistRig rig;
    auto& hub = rig.make();
    auto& o = rig.pattern(0, 1);
    o.part.notes = tv8::chaos::toPtrs(spread(12));
    o.part.usesNotes = true;
    hub.editingSeq = 1;
    ASSERT_FALSE(hub.readOnlyView());
    hub.cauldron().cauldronAdd(indexOf("Thorn"));
    EXPECT_TRUE(hub.readOnlyView());
    EXPECT_EQ(hub.cauldron().pot().size(), 1u);
    EXPECT_NE(rig.shownNotes(), spread(12));
    EXPECT_EQ(tv8::chaos::notesVal(o.part.notes), spread(12)) << "ORIGINAL is left as it is";

    // The panel: unfolding shows CAPTURED and clears the report.
    TwistRig other;
    auto& h = other.make();
    h.cauldron().cauldronStir(); // an empty pot: STIR leaves a report for the unfolding to clear
    ASSERT_NE(h.cauldron().report(), "");
    h.cauldron().cauldronToggle();
    EXPECT_TRUE(h.cauldron().isOpen());
    EXPECT_TRUE(h.readOnlyView());
    EXPECT_EQ(h.cauldron().report(), "");
    h.cauldron().cauldronToggle();
    EXPECT_FALSE(h.cauldron().isOpen());
}

// Goldens: each ingredient alone and a few full pots on three patterns, with fixed seeds.
// The notes, the report and the identity must come out the same from every compiler and
// optimisation level. TV8_WRITE_GOLDENS=1 writes the file after a deliberate change.
TEST(Cauldron, Goldens)
{
    std::vector<std::vector<int>> mixes;
    for (int i = 0; i < 16; ++i)
        mixes.push_back({i});
    mixes.push_back({0, 1, 2, 3, 4});
    mixes.push_back({5, 6, 7, 8, 9});
    mixes.push_back({10, 11, 12, 13, 14});
    mixes.push_back({15, 13, 1, 9, 3});
    std::ostringstream out;
    for (int size : {8, 16, 40}) {
        for (std::size_t m = 0; m < mixes.size(); ++m) {
            TwistRig rig;
            auto& hub = rig.make();
            Pattern& p = rig.showRendered(spread(size));
            hub.cauldron().setSeed(static_cast<double>(17 * m + static_cast<std::size_t>(size)));
            for (int i : mixes[m])
                hub.cauldron().cauldronAdd(i);
            tv8::json::Value row;
            row.kind = tv8::json::Kind::Object;
            tv8::json::Value mix, notes;
            mix.kind = notes.kind = tv8::json::Kind::Array;
            for (int i : mixes[m])
                mix.arr.push_back(tv8::json::numberValue(i));
            for (const auto& n : p.part.notes)
                notes.arr.push_back(tv8::model::toJson(*n));
            row.obj.emplace_back("size", tv8::json::numberValue(size));
            row.obj.emplace_back("mix", std::move(mix));
            row.obj.emplace_back("seed", tv8::json::numberValue(hub.cauldron().seed()));
            row.obj.emplace_back("notes", std::move(notes));
            row.obj.emplace_back("msg", tv8::json::stringValue(hub.cauldron().report()));
            row.obj.emplace_back("identity",
                                 tv8::json::numberValue(p.chaos && p.chaos->res ? p.chaos->res->identity : -1));
            out << tv8::json::stringify(row, 0) << "\n";
        }
    }
    const std::string path = TV8_TEST_DATA_DIR "/chaos/cauldron_goldens.txt";
    if (tv8test::goldenWritten(path, out.str()))
        GTEST_SKIP() << "written";
    tv8test::expectGoldenLines(path, out.str());
}
