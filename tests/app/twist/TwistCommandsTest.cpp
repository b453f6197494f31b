// TWIST IT commands: new seeds, the number controls, SURPRISE ME, KEEP, RESET, unfolding the
// panel and the stored variations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TwistTestUtil.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/ChRand.h"
#include "chaos/Surprise.h"
#include "model/LensUndo.h"

using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::TwistRig;
using tv8test::melody8;
using tv8test::note;

namespace {

// Dereferences both the roll's pattern pointer and its optional chaos state, so it may only be
// called once a TWIST IT command has created that state on the shown pattern.
tv8::model::ChaosState& stateOf(TwistRig& rig)
{
    return *rig.hub->rollSeqPtr()->chaos;
}

} // namespace

// Both commands draw a new seed as floor(draw * 9999) + 1 and draw again when that equals the
// current seed. Here the current seed is 2500 and the first scripted draw reproduces it:
// floor(2499.75) + 1 = 2500. So the second draw, giving 5000, must be taken, and exactly two draws
// are used.
TEST(TwistCommands, NewSeedsNeverRepeatTheSeedTheyReplace)
{
    for (const char* which : {"again", "seed"}) {
        TwistRig rig;
        auto& hub = rig.make();
        rig.show(melody8());
        hub.twist().chaosSetSeed(2500);
        // floor(0.25 * 9999) + 1 = 2500 first, then 5000.
        rig.script = {0.25, 0.5};
        // Reset after the setup so that the count holds only the draws made by the command under
        // test.
        rig.draws = 0;
        // The conditional only picks which command runs; its value is thrown away.
        std::string(which) == "again" ? hub.twist().chaosAgain() : hub.twist().chaosReseed();
        EXPECT_EQ(stateOf(rig).seed, floor(0.5 * 9999) + 1) << which;
        EXPECT_EQ(rig.draws, 2u) << which;
    }
}

// Each input goes to both controls, so one row checks the seed limits (1 to 9999) and the amount
// limits (0 to 100) together. 2.5 rounds up to 3, but -2.5 rounds to -2 and then clamps to 1 for
// the seed and to 0 for the amount. 49.5 rounds to 50, and 12345 clamps to 9999 and 100.
TEST(TwistCommands, SeedAndAmountRoundLikeMathRoundAndStayInRange)
{
    struct Case {
        double in, seed, amount;
    };
    // Node: Math.round, then the limits; 0 or NaN as a seed gives 1.
    const Case cases[] = {
        {0, 1, 0}, {2.5, 3, 3}, {12345, 9999, 100}, {49.5, 50, 50}, {-3, 1, 0}, {250, 250, 100}, {-2.5, 1, 0},
    };
    for (const auto& c : cases) {
        TwistRig rig;
        auto& hub = rig.make();
        rig.show(melody8());
        hub.twist().chaosSetSeed(c.in);
        hub.twist().chaosSetAmount(c.in);
        EXPECT_EQ(stateOf(rig).seed, c.seed) << c.in;
        EXPECT_EQ(stateOf(rig).set.amount, c.amount) << c.in;
    }
    // The amount is set to 30 first, so a NaN amount can be seen to leave the old value in place
    // while a NaN seed becomes 1.
    TwistRig rig;
    auto& hub = rig.make();
    rig.show(melody8());
    hub.twist().chaosSetAmount(30);
    hub.twist().chaosSetSeed(std::nan(""));
    hub.twist().chaosSetAmount(std::nan(""));
    EXPECT_EQ(stateOf(rig).seed, 1);
    EXPECT_EQ(stateOf(rig).set.amount, 30);
}

// Groups start all on, so the first toggle turns group 1 off. Setting "auto" leaves it off, while
// naming a real algorithm switches it back on.
TEST(TwistCommands, GroupsAlgorithmsAndKeepFlags)
{
    TwistRig rig;
    auto& hub = rig.make();
    rig.show(melody8());
    hub.twist().chaosToggleGroup(1);
    EXPECT_FALSE(stateOf(rig).set.groups[1]);
    hub.twist().chaosSetAlgo(1, "auto");
    EXPECT_FALSE(stateOf(rig).set.groups[1]) << "auto leaves an off group off";
    hub.twist().chaosSetAlgo(1, "markov");
    EXPECT_TRUE(stateOf(rig).set.groups[1]);
    EXPECT_EQ(stateOf(rig).set.algo[1], "markov");
    hub.twist().chaosToggleKeep(3);
    EXPECT_TRUE(stateOf(rig).set.keep[3]);
    // Snapshot taken before the out-of-range calls: group 3 and -1, algorithm slot 3, keep flag 4
    // (the keep flags run 0 to 3) and variation slots 4 and -1. None of these may change a flag or
    // fill a variation slot.
    const auto before = stateOf(rig).set;
    hub.twist().chaosToggleGroup(3);
    hub.twist().chaosToggleGroup(-1);
    hub.twist().chaosSetAlgo(3, "push");
    hub.twist().chaosToggleKeep(4);
    hub.twist().chaosVarClick(4, false);
    hub.twist().chaosVarClick(-1, true);
    EXPECT_EQ(stateOf(rig).set.groups, before.groups);
    EXPECT_EQ(stateOf(rig).set.keep, before.keep);
    for (const auto& v : stateOf(rig).vars)
        EXPECT_FALSE(v.has_value());
}

// SURPRISE ME resets every algorithm to auto. It sets the amount to 50 only when it was 0, and
// otherwise keeps it, as with 30 here. It switches on the first group of chaosSurpriseOrder and
// adds the second one only when a draw seeded from the seed falls below 0.3.
TEST(TwistCommands, SurpriseMePicksTheTopGroupsAndSetsAmountOnlyFromZero)
{
    for (double amount : {0.0, 30.0}) {
        TwistRig rig;
        auto& hub = rig.make();
        Pattern& p = rig.show(melody8());
        hub.twist().chaosSetAmount(amount);
        // A named algorithm is set beforehand so that the reset to "auto" is visible.
        hub.twist().chaosSetAlgo(0, "push");
        hub.twist().chaosSurprise();
        const auto& s = stateOf(rig);
        EXPECT_EQ(s.set.amount, amount == 0 ? 50 : 30);
        EXPECT_EQ(s.set.algo, (std::array<std::string, 3>{"auto", "auto", "auto"}));
        // The expected order is recomputed here from the committed notes inside the pattern's
        // window, with 16 steps, no keep flags and the state's seed.
        const auto order = tv8::chaos::chaosSurpriseOrder(tv8::chaos::chWindowNotes(s.committed, p), 16,
                                                            tv8::chaos::Keep{}, s.seed, 0);
        ASSERT_FALSE(order.empty());
        std::array<bool, 3> want{};
        // Maps a group name to its flag index: "rhythm" 0, "melody" 1, any other name 2.
        const auto idx = [](const std::string& g) { return g == "rhythm" ? 0 : g == "melody" ? 1 : 2; };
        want[static_cast<std::size_t>(idx(order[0]))] = true;
        // The second group is wanted only when the order has one and the seeded draw is below 0.3,
        // which is the same rule the forty seeds below check directly.
        if (order.size() > 1 && tv8::chaos::chRand(tv8::chaos::chSeedOf(s.seed, 94, 2))() < 0.3)
            want[static_cast<std::size_t>(idx(order[1]))] = true;
        EXPECT_EQ(s.set.groups, want);
    }
    // Seeds whose draw is below 0.3 switch on the second group too.
    int both = 0;
    // chSurprisePick is called directly with forty seeds. The count in both must end above 0, so
    // the two-group branch really runs for at least one seed.
    for (double seed = 1; seed <= 40; ++seed) {
        TwistRig rig;
        auto& hub = rig.make();
        Pattern& p = rig.show(melody8());
        tv8::model::ChaosSet set;
        hub.sets().chSurprisePick(set, melody8(), p, seed);
        // The bools add up to the number of groups switched on.
        const int on = set.groups[0] + set.groups[1] + set.groups[2];
        EXPECT_EQ(on == 2, tv8::chaos::chRand(tv8::chaos::chSeedOf(seed, 94, 2))() < 0.3) << seed;
        both += on == 2;
    }
    EXPECT_GT(both, 0);
}

// On an untouched pattern KEEP is unavailable, and clicking it creates neither an undo history nor
// a chaos state.
TEST(TwistCommands, KeepNeedsAResultOrALowerDensity)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    EXPECT_FALSE(hub.twist().chaosCanKeep());
    hub.twist().chaosKeepClick();
    EXPECT_FALSE(p.xf.has_value());
    EXPECT_FALSE(p.chaos.has_value());

    // Lowering density to 60 is enough for KEEP. Keeping writes the thinned notes into the
    // pattern, restores density to 100 and records one undo step, and committed then matches the
    // notes.
    tv8::seq::xfOf(p).density = 60;
    EXPECT_TRUE(hub.twist().chaosCanKeep());
    hub.twist().chaosKeepClick();
    EXPECT_EQ(p.xf->undo.size(), 1u);
    EXPECT_EQ(p.xf->density, 100);
    EXPECT_LT(p.part.notes.size(), 8u);
    EXPECT_EQ(p.chaos->committed, tv8::chaos::notesVal(p.part.notes));

    // A pending result becomes committed, with the notes from before it in the step.
    rig.twist({false, true, false}, 100, 2);
    // The melody group at amount 100 with seed 2 leaves a pending result.
    ASSERT_TRUE(p.chaos->live);
    // Committed here already holds the notes kept from the density change. The undo step must hold
    // these notes, not the pending ones.
    const auto before = p.chaos->committed;
    const auto result = rig.shownNotes();
    hub.twist().chaosKeepClick();
    EXPECT_FALSE(p.chaos->live);
    EXPECT_EQ(p.chaos->committed, result);
    EXPECT_EQ(p.xf->undo.back().notes, before);
    // After keeping, the amount is back at rest (0), so no result is pending any more.
    EXPECT_EQ(p.chaos->set.amount, 0);
}

// RESET does nothing on an untouched pattern, and nothing when committed already equals base. In
// both cases no chaos state or undo history is created.
TEST(TwistCommands, ResetGoesBackToBaseInOneStep)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    hub.twist().chaosResetClick();
    EXPECT_FALSE(p.chaos.has_value()) << "an untouched pattern stays untouched";
    // Setting amount 0 creates the state at rest with committed equal to base, so the following
    // reset has no step to record.
    hub.twist().chaosSetAmount(0);
    hub.twist().chaosResetClick();
    EXPECT_FALSE(p.xf.has_value()) << "committed is base: nothing to do";

    // A pending result with committed = base: dropped without a step.
    rig.twist({false, true, false}, 100, 2);
    // A pending result over base is simply dropped: it is no longer live, the notes are back at
    // base and no undo history exists.
    hub.twist().chaosResetClick();
    EXPECT_FALSE(p.chaos->live);
    EXPECT_FALSE(p.xf.has_value());
    EXPECT_EQ(rig.shownNotes(), melody8());

    // Kept work: one step, back to base; UNDO brings the kept work back.
    rig.twist({false, true, false}, 100, 2);
    hub.twist().chaosKeepClick();
    const auto kept = rig.shownNotes();
    hub.twist().chaosResetClick();
    EXPECT_EQ(rig.shownNotes(), melody8());
    // One step for the keep and one for the reset; undoing the reset brings the kept notes back.
    EXPECT_EQ(p.xf->undo.size(), 2u);
    hub.twist().chaosUndoClick();
    EXPECT_EQ(rig.shownNotes(), kept);
}

TEST(TwistCommands, ResetAfterARollEditKeepsTheEditForUndo)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    hub.twist().chaosSetAmount(0); // at rest, committed = base
    // The pitch is changed through xfOp, the pattern's undo-tracked edit, while the chaos state
    // still holds base as committed. The reset must still record the edited notes so that UNDO can
    // return to them.
    tv8::seq::xfOp(p, [&] { p.part.notes[2]->p = 80; }, true, hub.xfStamp);
    const auto edited = rig.shownNotes();
    hub.twist().chaosResetClick();
    EXPECT_EQ(rig.shownNotes(), melody8());
    hub.twist().chaosUndoClick();
    EXPECT_EQ(rig.shownNotes(), edited);
}

// With a pending result, unfolding keeps its settings. Without one, the state goes to rest: amount
// 0 and all groups on, even though only melody was set. In both cases CAPTURED becomes the played
// set, and a second toggle folds the panel again.
TEST(TwistCommands, UnfoldingRestsOnlyAPatternWithoutAPendingResult)
{
    for (bool pending : {false, true}) {
        TwistRig rig;
        auto& hub = rig.make();
        rig.showRendered(melody8());
        // The played set is "orig" first, so the switch to "cap" on unfolding can be seen.
        hub.slots[0].sets->src = "orig";
        if (pending)
            rig.twist({false, true, false}, 100, 2);
        else
            rig.twist({false, true, false}, 0, 2);
        hub.twist().doItToggle();
        EXPECT_TRUE(hub.twist().isOpen());
        const auto& s = stateOf(rig);
        EXPECT_EQ(s.set.amount, pending ? 100 : 0);
        EXPECT_EQ(s.set.groups, pending ? (std::array<bool, 3>{false, true, false}) : (std::array<bool, 3>{true, true, true}));
        EXPECT_EQ(hub.sets().tv8SetName(hub.slots[0], "src"), "cap");
        hub.twist().doItToggle();
        EXPECT_FALSE(hub.twist().isOpen());
    }
}

// A click on an empty variation slot stores the settings and seed as a JSON key. The "listen"
// field appears only when it is false. Clicking a filled slot recalls it and reruns from the
// current notes.
TEST(TwistCommands, StoredVariations)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    rig.twist({true, false, true}, 37.5, 42);
    hub.twist().chaosSetAlgo(0, "push");
    hub.twist().chaosSetAlgo(2, "stretch");
    hub.twist().chaosToggleKeep(1);
    hub.twist().chaosToggleKeep(3);
    hub.twist().chaosSetSeed(42);
    // The command rounds 37.5 to 38. Assigning 37.5 straight into the state shows that the key
    // stores the amount exactly as it stands.
    hub.twist().chaosSetAmount(37.5); // 38
    stateOf(rig).set.amount = 37.5;
    hub.twist().chaosVarClick(0, false);
    // Node: JSON.stringify of the same JSON form.
    EXPECT_EQ(stateOf(rig).vars[0]->key,
              R"([{"groups":{"rhythm":true,"melody":false,"motif":true},"algo":{"rhythm":"push","melody":"auto","motif":"stretch"},"amount":37.5,"keep":{"pitch":false,"contour":true,"range":false,"ends":true}},42])");
    auto& s = stateOf(rig);
    // The settings are replaced directly, with no command, so that these values reach the key
    // without rounding or clamping.
    s.set = tv8::model::ChaosSet{};
    s.set.groups = {false, false, false};
    s.set.algo = {"auto", "markov", "auto"};
    s.set.amount = 0;
    s.set.keep = {true, false, false, false};
    s.set.listen = false;
    s.seed = 9999;
    hub.twist().chaosVarClick(1, false);
    EXPECT_EQ(stateOf(rig).vars[1]->key,
              R"([{"groups":{"rhythm":false,"melody":false,"motif":false},"algo":{"rhythm":"auto","melody":"markov","motif":"auto"},"amount":0,"keep":{"pitch":true,"contour":false,"range":false,"ends":false},"listen":false},9999])");

    // Recalled after a roll edit: the edited notes vary with the stored settings and seed.
    hub.twist().chaosVarClick(2, false);
    // Slot 2 is stored first and then its stored settings are overwritten (melody only, amount
    // 100, seed 2), so the recall below uses these values.
    stateOf(rig).vars[2]->set = tv8::model::ChaosSet{};
    stateOf(rig).vars[2]->set.groups = {false, true, false};
    stateOf(rig).vars[2]->set.amount = 100;
    stateOf(rig).vars[2]->seed = 2;
    // A roll edit made after storing; recalling must take these edited notes as committed.
    p.part.notes[0]->p = 55;
    const auto edited = tv8::chaos::notesVal(p.part.notes);
    hub.twist().chaosVarClick(2, false);
    EXPECT_EQ(stateOf(rig).committed, edited);
    EXPECT_EQ(stateOf(rig).seed, 2);
    EXPECT_EQ(stateOf(rig).set.amount, 100);
    // The expected result comes from rerunning the windowed run with the recalled settings, seed
    // 2, slot 0's corpus and the context of slot 0's first pattern. It must match the pending
    // result's identity.
    tv8::model::ChaosSet set = stateOf(rig).set;
    const auto expected = tv8::chaos::chRunWindowed(
        edited, p, tv8::chaos::chOptionsOf(set, 2, tv8::chaos::chCorpusOf(hub.slots[0].song),
                                           hub.chContextOf(0, 0, p)));
    ASSERT_TRUE(stateOf(rig).live);
    EXPECT_EQ(stateOf(rig).res->identity, expected.result.identity);
}
