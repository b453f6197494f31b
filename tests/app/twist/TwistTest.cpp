// TWIST IT on a pattern: the state and its transitions, the run inside the play window, the
// context of the other slots, the options, the ratchets, the fresh marks and the pending
// result as heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TwistTestUtil.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "model/LensUndo.h"
#include "model/NotePitch.h"
#include "model/PatternJson.h"

using tv8::chaos::ChRun;
using tv8::model::Note;
using tv8::model::Pattern;
using tv8test::TwistRig;
using tv8test::melody8;
using tv8test::note;

namespace {

// Group flags in the order rhythm, melody, motif.
constexpr std::array<bool, 3> kMelody = {false, true, false};
constexpr std::array<bool, 3> kAll = {true, true, true};
constexpr std::array<bool, 3> kNone = {false, false, false};

} // namespace

// ------ The state and the run

TEST(Twist, AFirstTouchMakesTheStateAtRestAndChangesNothing)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    const auto before = p.part.notes;
    // A no-op change is enough to create the state. Base and committed copy the notes, amount 0,
    // all groups on, listen on and seed 1, nothing is pending or marked fresh, and the notes stay
    // as they were.
    hub.twist().chChange([](tv8::model::ChaosState&) {});

    ASSERT_TRUE(p.chaos.has_value());
    const auto& s = *p.chaos;
    EXPECT_EQ(s.base, melody8());
    EXPECT_EQ(s.committed, melody8());
    EXPECT_EQ(s.set.amount, 0);
    EXPECT_EQ(s.set.groups, kAll);
    EXPECT_TRUE(s.set.listen);
    EXPECT_EQ(s.seed, 1);
    EXPECT_FALSE(s.live);
    EXPECT_EQ(hub.twist().message(), "");
    EXPECT_EQ(rig.shownNotes(), melody8());
    for (const auto& n : p.part.notes)
        EXPECT_FALSE(n->_fresh);
}

// AMOUNT 0 or all groups off never tries to vary, so no message is given. Two notes with a group
// on and an amount does try, and reports too few. Each case still stores a result whose error flag
// matches the message, and the played set stays "orig".
TEST(Twist, RunsThatCannotVaryWriteCommittedAndSaySoOnlyWhenTheyTried)
{
    const std::vector<Note> two = {note(0, 60), note(4, 64)};
    const std::string tooFew = "Too few notes here for TWIST IT (it needs at least 3).";
    struct Case {
        const char* name;
        std::vector<Note> notes;
        std::array<bool, 3> groups;
        double amount;
        std::string message;
    };
    const Case cases[] = {
        {"AMOUNT 0", melody8(), kAll, 0, ""},
        {"all groups off", melody8(), kNone, 100, ""},
        {"two notes, a group on", two, kMelody, 50, tooFew},
        {"two notes, AMOUNT 0", two, kAll, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwistRig rig;
        auto& hub = rig.make();
        rig.show(c.notes);
        rig.twist(c.groups, c.amount, 3);
        const auto& s = *hub.rollSeqPtr()->chaos;
        EXPECT_EQ(rig.shownNotes(), c.notes);
        EXPECT_FALSE(s.live);
        EXPECT_EQ(hub.twist().message(), c.message);
        ASSERT_TRUE(s.res.has_value());
        EXPECT_EQ(s.res->hasError, !c.message.empty());
        EXPECT_EQ(s.res->error, c.message);
        EXPECT_EQ(hub.sets().tv8SetName(hub.slots[0], "src"), "orig"); // nothing pending: CAPTURED not made to play
    }
}

TEST(Twist, OnlyTheNotesInsideThePlayWindowVaryAndTheOthersFollowUnchanged)
{
    std::vector<Note> all;
    for (int s = 0; s < 16; ++s)
        all.push_back(note(s, 60 + (s * 5) % 12));
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(all);
    // Start 13 with length 8 wraps around: the window holds steps 13-16 and 1-4, so onsets 12-15
    // and 0-3. The notes at onsets 4-11 are outside, and they must come last and unchanged.
    p.start = 13;
    p.length = 8;
    rig.twist(kMelody, 100, 2);
    ASSERT_TRUE(p.chaos->live);

    const auto out = rig.shownNotes();
    ASSERT_GE(out.size(), 8u);
    const std::vector<Note> outside(all.begin() + 4, all.begin() + 12);
    EXPECT_EQ(std::vector<Note>(out.end() - 8, out.end()), outside);
    for (std::size_t i = 0; i + 8 < out.size(); ++i)
        EXPECT_TRUE(out[i].s >= 12 || out[i].s < 4) << "varied note at " << out[i].s;
    (void)hub;
}

TEST(Twist, LengthZeroActsAsSixteenAndStartZeroAsOne)
{
    tv8::model::ChaosSet set;
    set.groups = kMelody;
    set.amount = 100;
    std::vector<Note> notes = melody8();
    // The note at 15.5 lies in step 16, so it is inside the window only when the window reaches
    // the last step.
    notes.push_back(note(15.5, 70));
    // Runs a bare pattern with seed 5, no corpus and no context. Start 0 must act as 1 and length
    // 0 as 16, so all four calls give the same result.
    const auto runOn = [&](double start, double length) {
        Pattern p;
        p.start = start;
        p.length = length;
        const ChRun r = tv8::chaos::chRunWindowed(notes, p, tv8::chaos::chOptionsOf(set, 5, {}, std::nullopt));
        return r.notes;
    };
    const auto plain = runOn(1, 16);
    EXPECT_NE(plain, notes);
    EXPECT_EQ(runOn(0, 16), plain);
    EXPECT_EQ(runOn(1, 0), plain);
    EXPECT_EQ(runOn(0, 0), plain);
}

TEST(Twist, VariedNotesRideTheRatchetsOfTheCommittedNotes)
{
    // Reference notes are given as onset, pitch, length, velocity and ratchet count: r 3 at 0, r 2
    // over 4-6, r 0 at 8, r 4 at 12.
    const std::vector<Note> ref = {note(0, 60, 1, 1, 3), note(4, 62, 2, 1, 2), note(8, 64, 1, 1, 0),
                                   note(12, 65, 1, 1, 4)};
    struct Case {
        const char* name;
        double s;
        double r;      // the varied note's own count
        double expect;
    };
    // A varied note takes the count of the reference note with the same onset, or of the one it
    // falls inside, or else of the nearest onset. The first wins a tie. Falling inside a note with
    // r 0 keeps the varied note's own count: at 8.5 it keeps 5. At 11, onset 12 (1 away) beats 8
    // (3 away).
    const Case cases[] = {
        {"same onset as r 3", 0, 0, 3},
        {"inside a note of r 2", 5, 0, 2},
        {"nearest onset has r 4", 11, 0, 4},
        {"inside a note without a ratchet: keeps its own", 8.5, 5, 5},
        {"equally near 8 and 12: the first, r 0", 10, 0, 0},
        {"past the last note: nearest is 12", 15.5, 0, 4},
    };
    for (const auto& c : cases) {
        std::vector<Note> notes = {note(c.s, 70, 0.25, 1, c.r)};
        tv8::chaos::chRideRatchets(notes, ref);
        EXPECT_EQ(notes[0].r, c.expect) << c.name;
    }
    // With no reference notes the count stays as it was.
    std::vector<Note> none = {note(0, 60)};
    tv8::chaos::chRideRatchets(none, {});
    EXPECT_EQ(none[0].r, 0);
}

// ------ The context of the other slots and the options

TEST(Twist, OtherSlotsAddTonesByTheirExactRoleAndSwitchedOffSlotsAddNone)
{
    struct Case {
        const char* name;
        bool off;
        double weight;
        bool bass;
        std::size_t tones;
    };
    // Slot 2's name sets the tone's weight. Exactly "BASS" gives 1.2 and the bass flag, "CHORDS"
    // and "PAD" give 1.5, and other names, lower case included, give 1.0. A slot that is switched
    // off adds no tone.
    const Case cases[] = {
        {"BASS", false, 1.2, true, 1},
        {"Bass", false, 1.0, false, 1},
        {"CHORDS", false, 1.5, false, 1},
        {"PAD", false, 1.5, false, 1},
        {"pad", false, 1.0, false, 1},
        {"LEAD", false, 1.0, false, 1},
        {"BASS", true, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.off ? " (off)" : ""));
        TwistRig rig;
        auto& hub = rig.make();
        hub.slots[2].name = c.name;
        hub.slots[2].off = c.off;
        hub.slots[2].song[4]->part.notes = tv8::chaos::toPtrs({note(3, 50, 2)});
        // Slot 1's note sits at pattern index 5, not index 4, so it must not appear in the
        // context.
        hub.slots[1].song[5]->part.notes = tv8::chaos::toPtrs({note(1, 40)}); // another index: not heard
        // The role in the context is the varied slot's own name, not that of the slot heard.
        const auto ctx = hub.chContextOf(0, 4, *hub.slots[0].song[4]);
        ASSERT_EQ(ctx.tones.size(), c.tones);
        if (c.tones) {
            EXPECT_EQ(ctx.tones[0].w, c.weight);
            EXPECT_EQ(ctx.tones[0].bass, c.bass);
            EXPECT_EQ(ctx.tones[0].s, 3);
            EXPECT_EQ(ctx.tones[0].l, 2);
        }
        EXPECT_EQ(ctx.role, "BASS"); // slot 1's own name
    }
}

TEST(Twist, ContextPitchesAreWhatTheOtherSlotSoundsLessTheVariedPatternsOffset)
{
    struct Case {
        double scale;       // of the other slot's part
        double otherOffset;
        double p;
        double ownOffset;   // of the varied pattern
        double expect;
    };
    // Expected value = the other slot's pitch snapped down to its scale, plus its offset, minus
    // the varied pattern's offset. Row 2: 61 snaps to 60, +2 = 62, -5 = 57. Row 3: 65 to 64, -3 =
    // 61, +12 = 73. An unknown scale 9 does not snap: 63.5 + 1 = 64.5.
    const Case cases[] = {
        {0, 0, 61, 0, 61},     // no scale
        {1, 2, 61, 5, 57},     // major: C# snaps down to C
        {5, -3, 65, -12, 73},  // pentatonic: F snaps down to E
        {4, 0, 63, 7, 55},     // whole tone: D# snaps down to D
        {9, 1, 63.5, 0, 64.5}, // not a scale of the table
    };
    for (const auto& c : cases) {
        TwistRig rig;
        auto& hub = rig.make();
        Pattern& other = *hub.slots[3].song[0];
        other.part.scale = c.scale;
        other.part.noteOffset = c.otherOffset;
        other.part.notes = tv8::chaos::toPtrs({note(0, c.p)});
        Pattern mine;
        mine.part.noteOffset = c.ownOffset;
        // Slot 1 is varied, so slot 3's part is the only other one with a note.
        const auto ctx = hub.chContextOf(1, 0, mine);
        ASSERT_EQ(ctx.tones.size(), 1u);
        EXPECT_EQ(ctx.tones[0].p, c.expect) << "scale " << c.scale << " p " << c.p;
    }
}

TEST(Twist, KicksComeFromSlotOnesOriginalDrumsAndBadIndexesGiveAnEmptyContext)
{
    TwistRig rig;
    auto& hub = rig.make();
    hub.edit().setKey(0, 1);
    // Kicks are read from drum voice 0 of slot 0's pattern at the same index, steps 0, 6 and 15.
    // The key set above gives the pitch classes 0, 2, 4, 5, 7, 9 and 11, and the key is not
    // guessed.
    auto& bd = hub.slots[0].song[2]->drums[0].emplace();
    bd.pattern[0] = bd.pattern[6] = bd.pattern[15] = true;
    hub.slots[2].song[2]->part.notes = tv8::chaos::toPtrs({note(0, 60)});
    const auto ctx = hub.chContextOf(1, 2, *hub.slots[1].song[2]);
    EXPECT_EQ(ctx.kicks, (std::vector<double>{0, 6, 15}));
    EXPECT_EQ(ctx.keyPcs, (std::vector<double>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_FALSE(ctx.keyGuessed);

    // Slot indexes -1 and 4 and pattern indexes -1 and 16 are all out of range and give a context
    // with no tones, kicks, key or role.
    for (const auto& [i, k] : std::vector<std::pair<int, int>>{{-1, 2}, {4, 2}, {1, -1}, {1, 16}}) {
        const auto empty = hub.chContextOf(i, k, *hub.slots[1].song[2]);
        EXPECT_TRUE(empty.tones.empty() && empty.kicks.empty() && empty.keyPcs.empty() && empty.role.empty())
            << i << "," << k;
    }
}

TEST(Twist, SlotsOffKeepsTheKeysPitchClassesOrFallsBackOnThePatternsOwnKey)
{
    TwistRig rig;
    auto& hub = rig.make();
    // Slot 3 plays an F major chord line against slot 1's C major melody.
    hub.slots[2].song[0]->part.notes =
        tv8::chaos::toPtrs({note(0, 53, 4), note(4, 57, 4), note(8, 60, 4), note(12, 58, 4)});
    // Replaces the default beat with a single kick at step 4, which the last check expects.
    auto& bd = hub.slots[0].song[0]->drums[0].emplace(); // in place of the default beat
    bd.pattern[4] = true;
    Pattern& own = *hub.slots[0].song[0];
    own.part.notes = tv8::chaos::toPtrs(melody8());
    tv8::model::ChaosSet off;
    off.listen = false;

    // No KEY: a key is guessed with the other slots; SLOTS off takes the pattern's own.
    auto guessed = hub.chContextOf(0, 0, own);
    ASSERT_TRUE(guessed.keyGuessed);
    ASSERT_FALSE(guessed.ownPcs.empty());
    auto o = tv8::chaos::chOptionsOf(off, 1, {}, guessed);
    ASSERT_TRUE(o.context.has_value());
    EXPECT_EQ(o.context->keyPcs, guessed.ownPcs);
    EXPECT_TRUE(o.context->tones.empty());
    EXPECT_TRUE(o.context->kicks.empty());
    EXPECT_EQ(o.context->role, "");
    EXPECT_EQ(o.role, "BASS"); // the options keep the role

    // A KEY: its pitch classes stay with SLOTS off.
    hub.edit().setKey(2, 2);
    auto keyed = hub.chContextOf(0, 0, own);
    EXPECT_FALSE(keyed.keyGuessed);
    const auto keyPcs = keyed.keyPcs;
    o = tv8::chaos::chOptionsOf(off, 1, {}, keyed);
    ASSERT_TRUE(o.context.has_value());
    EXPECT_EQ(o.context->keyPcs, keyPcs);
    EXPECT_TRUE(o.context->tones.empty() && o.context->kicks.empty());

    // SLOTS on: everything stays; a context with nothing left is not passed on.
    o = tv8::chaos::chOptionsOf(tv8::model::ChaosSet{}, 1, {}, keyed);
    ASSERT_TRUE(o.context.has_value());
    EXPECT_EQ(o.context->tones.size(), 4u);
    EXPECT_EQ(o.context->kicks, std::vector<double>{4});
    tv8::chaos::Context bare;
    bare.role = "LEAD";
    o = tv8::chaos::chOptionsOf(tv8::model::ChaosSet{}, 1, {}, bare);
    EXPECT_FALSE(o.context.has_value());
    EXPECT_EQ(o.role, "LEAD");
}

// ------ State transitions

TEST(Twist, StateTransitions)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    auto& s = hub.twist().chState(p);

    // A control reruns from committed: the same settings give the same result again.
    rig.twist(kMelody, 100, 2);
    ASSERT_TRUE(s.live);
    const auto first = rig.shownNotes();
    EXPECT_EQ(s.committed, melody8());
    EXPECT_EQ(*s.out, first);
    // Another seed and then seed 2 again gives the first result back, because every run starts
    // from committed and not from the previous output.
    rig.twist(kMelody, 100, 5);
    rig.twist(kMelody, 100, 2);
    EXPECT_EQ(rig.shownNotes(), first);

    // A roll edit after a pending result is adopted: committed and no out.
    p.part.notes[0]->p += 1;
    const auto edited = rig.shownNotes();
    hub.twist().chAdopt(p, s);
    EXPECT_EQ(s.committed, edited);
    EXPECT_FALSE(s.out.has_value());

    // Settling and the resync leave the controls at rest.
    rig.twist(kMelody, 100, 2);
    ASSERT_TRUE(s.live);
    // Settling on committed clears the pending result and puts amount and groups back at rest.
    // chResync below also drops the output and the result, and takes the shown notes as committed.
    hub.twist().chSettle(p, s, s.committed);
    EXPECT_FALSE(s.live);
    EXPECT_EQ(s.set.amount, 0);
    EXPECT_EQ(s.set.groups, kAll);
    EXPECT_EQ(rig.shownNotes(), edited);
    rig.twist(kMelody, 100, 2);
    hub.twist().chResync(p);
    EXPECT_FALSE(s.live);
    EXPECT_FALSE(s.out.has_value());
    EXPECT_FALSE(s.res.has_value());
    EXPECT_EQ(s.set.amount, 0);
    EXPECT_EQ(s.set.groups, kAll);
    EXPECT_EQ(s.committed, rig.shownNotes());

    // The undo step holds committed under the next stamp; orig is set once.
    hub.xfStamp.count = 41;
    hub.twist().chPushUndo(p, s);
    ASSERT_EQ(p.xf->undo.size(), 1u);
    EXPECT_EQ(p.xf->undo[0].t, 42);
    EXPECT_EQ(p.xf->undo[0].notes, s.committed);
    ASSERT_TRUE(p.xf->orig.has_value());
    EXPECT_EQ(p.xf->orig->t, 42);
    hub.twist().chPushUndo(p, s);
    EXPECT_EQ(p.xf->undo.size(), 2u);
    EXPECT_EQ(p.xf->orig->t, 42);
}

TEST(Twist, APendingResultMakesCapturedPlayWithOneBankUpdate)
{
    struct BankHooks : tv8::app::UiHooks {
        int banks = 0;
        void updateBankState() override { ++banks; }
    };
    BankHooks hooks;
    TwistRig rig;
    // Built by hand in place of make(), so that the hooks can count bank updates; the random
    // source always returns 0.25.
    rig.hub = std::make_unique<tv8::app::Tavrin>(rig.port, rig.loop, rig.store, &hooks, [] { return 0.25; });
    auto& hub = *rig.hub;
    rig.show(melody8());
    const int before = hooks.banks;
    // Amount 0 leaves nothing pending, so the played set stays "orig" and the bank is not updated.
    // The first pending result switches it to "cap" with one update, and a later one while "cap"
    // already plays adds none.
    rig.twist(kAll, 0);
    EXPECT_EQ(hub.sets().tv8SetName(hub.slots[0], "src"), "orig");
    EXPECT_EQ(hooks.banks, before);
    rig.twist(kMelody, 100, 2);
    EXPECT_EQ(hub.sets().tv8SetName(hub.slots[0], "src"), "cap");
    EXPECT_EQ(hooks.banks, before + 1);
    rig.twist(kMelody, 100, 5); // already playing: no second update
    EXPECT_EQ(hooks.banks, before + 1);
}

TEST(Twist, ApplyAlwaysWritesNewSharedNotes)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    // Even amount 0 and all groups off write the notes back as new shared objects; no pointer from
    // before the run may stay in the pattern.
    for (const auto& [groups, amount] : std::vector<std::pair<std::array<bool, 3>, double>>{
             {kAll, 0}, {kMelody, 100}, {kNone, 50}}) {
        const auto old = p.part.notes;
        rig.twist(groups, amount, 2);
        for (const auto& n : p.part.notes)
            EXPECT_EQ(std::find(old.begin(), old.end(), n), old.end());
    }
    (void)hub;
}


// ------ Fresh marks

TEST(Twist, MovedAndNewNotesAreMarkedButLengthAndVelocityChangesAreNot)
{
    TwistRig rig;
    auto& hub = rig.make();
    const auto before = tv8::chaos::toPtrs({note(0, 60), note(4.5, 62), note(8, 64)});
    // Marks compare onset and pitch. The note at 0 keeps both, with a new length and velocity, so
    // it is unmarked. The pitch change at 4.5 and the move to 8.25 are marked. The added note at
    // 4.5, pitch 62, matches a note from before and stays unmarked.
    const auto after = tv8::chaos::toPtrs({note(0, 60, 2, 0.5), note(4.5, 63), note(8.25, 64), note(4.5, 62, 3)});
    hub.twist().chMarkFresh(before, after);
    std::vector<bool> marks;
    for (const auto& n : after)
        marks.push_back(n->_fresh);
    EXPECT_EQ(marks, (std::vector<bool>{false, true, true, false}));
}

TEST(Twist, MarksClearSevenHundredMsAfterTheLastStepOnThePatternShownThen)
{
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show(melody8());
    const auto anyFresh = [](const Pattern& q) {
        return std::any_of(q.part.notes.begin(), q.part.notes.end(), [](const auto& n) { return n->_fresh; });
    };

    rig.twist(kMelody, 100, 2);
    const auto firstTimer = hub.twist().freshTimer();
    const auto first = rig.shownNotes();
    ASSERT_TRUE(anyFresh(p));
    rig.run(300);
    // A second run 300 ms in cancels the first clearing timer and marks notes against the first
    // run's result, which the onset:pitch keys rebuild.
    rig.twist(kMelody, 100, 5);
    EXPECT_EQ(rig.loop.timers.count(firstTimer), 0u);
    // Marked against the first step's result, not against committed.
    std::set<std::string> firstKeys;
    for (const auto& n : first)
        firstKeys.insert(tv8::json::jsNumber(n.s) + ":" + tv8::json::jsNumber(n.p));
    for (const auto& n : p.part.notes)
        EXPECT_EQ(n->_fresh, !firstKeys.count(tv8::json::jsNumber(n->s) + ":" + tv8::json::jsNumber(n->p)));
    // Marks stay 699 ms after the second run and go at 700 ms.
    rig.run(699);
    EXPECT_TRUE(anyFresh(p));
    rig.run(1);
    EXPECT_FALSE(anyFresh(p));

    // Another pattern shown when the timer fires: its marks go, the twisted pattern's stay.
    rig.twist(kMelody, 100, 2);
    ASSERT_TRUE(anyFresh(p));
    // When the timer fires, it clears the marks of the pattern shown at that moment, so this
    // pattern loses its mark and the twisted pattern keeps its own.
    Pattern& other = rig.show(melody8(), 2);
    other.part.notes[0]->_fresh = true;
    rig.run(700);
    EXPECT_FALSE(anyFresh(other));
    EXPECT_TRUE(anyFresh(p));
}

// ------ Sameness

TEST(Twist, SameNotesMeansTheSameLensKey)
{
    struct Case {
        const char* name;
        std::vector<Note> a, b;
        bool same;
    };
    Note flagged = note(4, 62);
    flagged.rec = true;
    flagged._fresh = true;
    // chSame ignores note order and the rec and fresh flags, treats ratchet counts 0 and 1 as
    // equal, and counts duplicates.
    const Case cases[] = {
        {"any order", {note(0, 60), note(4, 62)}, {note(4, 62), note(0, 60)}, true},
        {"ratchet 0 counts as 1", {note(0, 60, 1, 1, 0)}, {note(0, 60, 1, 1, 1)}, true},
        {"ratchet 2 differs", {note(0, 60, 1, 1, 0)}, {note(0, 60, 1, 1, 2)}, false},
        {"flags play no part", {note(4, 62)}, {flagged}, true},
        {"a length differs", {note(0, 60, 1)}, {note(0, 60, 1.5)}, false},
        {"a velocity differs", {note(0, 60, 1, 1)}, {note(0, 60, 1, 0.5)}, false},
        {"a note more", {note(0, 60)}, {note(0, 60), note(0, 60)}, false},
        {"both empty", {}, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tv8::chaos::chSame(c.a, c.b), c.same) << c.name;

    // Generated lists: the same answer as comparing lens keys.
    std::uint32_t x = 12345;
    // A fixed linear congruential generator, so the 300 generated lists are the same on every run.
    // The low 8 bits are shifted away before the modulo.
    const auto draw = [&](std::uint32_t n) {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) % n;
    };
    for (int t = 0; t < 300; ++t) {
        std::vector<Note> a;
        for (std::uint32_t i = 0, n = draw(4); i < n; ++i) {
            Note q = note(draw(3) * 0.5, 60 + draw(2), 1 + draw(2), draw(2) ? 1 : 0.5, draw(3));
            q.rec = draw(2);
            a.push_back(q);
        }
        std::vector<Note> b = a;
        std::reverse(b.begin(), b.end());
        // Half of the reversed lists get one ratchet set to 0, 1 or 2, which may or may not count
        // as a change. The test requires the answer to agree with a comparison of xfKey either
        // way.
        if (!b.empty() && draw(2))
            b[draw(static_cast<std::uint32_t>(b.size()))].r = draw(3);
        tv8::model::XfSnap sa, sb;
        sa.notes = a;
        sb.notes = b;
        EXPECT_EQ(tv8::chaos::chSame(a, b), tv8::seq::xfKey(sa) == tv8::seq::xfKey(sb)) << t;
    }
}

// ------ Read from a file

TEST(Twist, NotesReadWithRecordingFlagsArePlayableOnceWrittenBack)
{
    const std::string text =
        R"({"base":[{"s":0,"l":1,"p":60,"v":1,"rec":true}],)"
        R"("committed":[{"s":0,"l":1,"p":60,"v":1,"rec":true,"_fresh":true,"r":1},)"
        R"({"s":4,"l":1,"p":62,"v":1,"rec":true,"r":3},{"s":8,"l":1,"p":64,"v":1}],)"
        R"("live":false,"seed":1,"undo":[]})";
    tv8::json::Value v;
    ASSERT_TRUE(tv8::json::parse(text, v, nullptr));
    TwistRig rig;
    auto& hub = rig.make();
    Pattern& p = rig.show({note(0, 60), note(4, 62, 1, 1, 3), note(8, 64)});
    tv8::model::ChaosState state;
    ASSERT_TRUE(tv8::model::fromJson(v, state));
    // The reader keeps the rec and fresh flags and the ratchet count of 1 exactly as they appear
    // in the file.
    ASSERT_TRUE(state.committed[0].rec); // the reader keeps them as given
    p.chaos = state;
    // A run at amount 0 writes committed back into the pattern. The written notes lose rec, a
    // ratchet count of 1 becomes 0, and the count of 3 stays.
    rig.twist(kAll, 0);
    for (const auto& n : p.part.notes) {
        EXPECT_FALSE(n->rec);
        EXPECT_TRUE(n->r == 0 || n->r > 1);
    }
    EXPECT_EQ(p.part.notes[1]->r, 3);

    // Undo steps likewise hold no rec or fresh flags and no ratchet count of 1.
    hub.twist().chPushUndo(p, *p.chaos);
    for (const auto& n : p.xf->undo.back().notes)
        EXPECT_FALSE(n.rec || n._fresh || n.r == 1);
}

// ------ As heard

TEST(Twist, APendingResultPlaysOnTheNextPassAndSettlingBringsCommittedBack)
{
    TwistRig rig;
    auto& hub = rig.make();
    hub.slots[0].song[0]->part.notes = tv8::chaos::toPtrs(melody8());
    hub.slots[0].song[0]->part.usesNotes = true;
    Pattern& p = rig.show(melody8());
    // All drum voices are muted so that only the pattern's notes sound.
    for (int v = 0; v < 11; ++v)
        hub.drums().putVoiceMute(v, true);
    hub.startSequencer();
    // 16 steps x 6 ticks = 96 ticks at 24 a quarter at 120 BPM: 96 x 60 / 120 / 24 = 2 seconds a
    // pass.
    constexpr double kPass = 16 * 6 * 60.0 / 120 / 24; // seconds
    // Note numbers played by slot 0 within the given pass, in playing order.
    const auto heard = [&](int pass) {
        std::vector<double> out;
        for (const auto& e : rig.playedOf(0))
            if (e.slot == 0 && e.time >= pass * kPass && e.time < (pass + 1) * kPass)
                out.push_back(e.note);
        return out;
    };
    // Onsets sorted stably, mapped to the pitches the pattern sounds.
    const auto expected = [&](std::vector<Note> notes) {
        std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.s < b.s; });
        std::vector<double> out;
        for (const auto& n : notes)
            out.push_back(tv8::model::soundPitch(p, n.p));
        return out;
    };

    rig.run(1000);
    // Twisted 1 s in, in the middle of pass 0. Pass 0 still plays committed and pass 1 (2-4 s)
    // plays the result; the run ends at 4.1 s.
    rig.twist(kMelody, 100, 2);
    ASSERT_TRUE(p.chaos->live);
    const auto result = rig.shownNotes();
    rig.run(3100);
    EXPECT_EQ(heard(0), expected(melody8()));
    EXPECT_EQ(heard(1), expected(result));

    // Settled at 4.1 s; by 8.1 s, pass 3 (6-8 s) plays committed again.
    hub.twist().chSettle(p, *p.chaos, p.chaos->committed);
    rig.run(4000);
    EXPECT_EQ(heard(3), expected(melody8()));
}
