// FORM commands: the normal form and segment equality, setting and removing segments as
// undoable commits that render, the FORM status codes and the FORM undo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"

using tv8::model::Note;
using tv8::seq::Segment;

namespace {

// Used to check that NaN makes segments unequal, and how NaN amounts and seeds are cleaned when
// stored.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a segment from a position, a kind and a source; the first equality case shows that src 0
// stands for the segment's own position.
Segment seg(int at, const std::string& kind, int src = 0)
{
    Segment s;
    s.at = at;
    s.kind = kind;
    s.src = src;
    return s;
}

// Builds a PLAIN segment carrying a vary with only the second group on, amount 80 and seed 17.
Segment randomAt(int at)
{
    Segment s = seg(at, "plain");
    s.vary.emplace();
    s.vary->set.groups = {false, true, false};
    s.vary->set.amount = 80;
    s.vary->seed = 17;
    return s;
}

// A hub in which each of slot 1's sixteen ORIGINAL patterns holds pitch 60+i at step 0 and 64+i at
// step 8, so every position differs from the others.
struct Rig : tv8test::HubRig {
    tv8::app::Tavrin& hub;
    tv8::app::TavrinSlot& slot;
    // hub is declared before slot, so make() runs first and slot can bind to hub.slots[0].
    Rig() : hub(make()), slot(hub.slots[0])
    {
        for (int i = 0; i < 16; ++i) {
            Note a, b;
            a.s = 0;
            a.p = 60 + i;
            b.s = 8;
            b.p = 64 + i;
            slot.song[static_cast<std::size_t>(i)]->part.notes = tv8::chaos::toPtrs({a, b});
        }
    }
    // Returns the positions of the FORM's segments in stored order.
    std::vector<int> ats()
    {
        std::vector<int> out;
        for (const auto& s : hub.sets().formSegments())
            out.push_back(s.at);
        return out;
    }
};

} // namespace

TEST(SetsFormCommands, SegmentEqualityAndTheNormalForm)
{
    struct Case {
        const char* name;
        Segment a, b;
        bool equal;
    };
    Segment withSeed = seg(3, "playback");
    withSeed.seed = 5;
    Segment nanSeed = seg(3, "playback");
    // A NaN seed makes a segment unequal even to itself, as with a floating-point NaN.
    nanSeed.seed = kNaN;
    Segment nanVary = randomAt(3);
    nanVary.vary->set.amount = kNaN;
    const Case cases[] = {
        {"src 0 is the own position", seg(3, "playback", 0), seg(3, "playback", 3), true},
        {"another kind", seg(3, "playback"), seg(3, "plain"), false},
        {"a set seed against none", withSeed, seg(3, "playback"), false},
        {"NaN never equal", nanSeed, nanSeed, false},
        {"NaN in the vary", nanVary, nanVary, false},
        {"the same vary", randomAt(3), randomAt(3), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;

    // Through commits, which normalise: the later segment at one position wins, a PLAIN at
    // the start or after a PLAIN is dropped.
    Rig rig;
    // Sorted by position the list reads 1 PLAIN, 4 PLAIN (which beats the PLAYBACK listed before
    // it), 9 PLAYBACK, 12 PLAIN and 13 PLAIN. The PLAINs at 1 and 4 have only a PLAIN before them,
    // and 13 follows a PLAIN, so only 9 and 12 remain.
    EXPECT_TRUE(rig.hub.sets().tv8FormCommit(rig.slot, {seg(1, "plain"), seg(9, "playback"), seg(4, "playback", 2),
                                                 seg(4, "plain"), seg(12, "plain"), seg(13, "plain")}));
    std::vector<std::pair<int, std::string>> got;
    for (const auto& s : rig.hub.sets().formSegments())
        got.emplace_back(s.at, s.kind);
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{9, "playback"}, {12, "plain"}}));
}

TEST(SetsFormCommands, SetSegmentCleansWhatItStores)
{
    Rig rig;
    auto& hub = rig.hub;
    // RANDOM is refused as a kind; the call returns false and doesn't create the slot's sets.
    Segment random = seg(2, "RANDOM");
    EXPECT_FALSE(hub.sets().formSetSegment(random));
    EXPECT_FALSE(rig.slot.sets.has_value());
    EXPECT_FALSE(hub.sets().formSetSegment(seg(1, "plain"))) << "a PLAIN on an empty FORM says nothing";
    // The PLAIN call did create the sets but pushed no step.
    EXPECT_TRUE(rig.slot.sets->undo.empty());

    // A source equal to the position is stored as 0.
    EXPECT_TRUE(hub.sets().formSetSegment(seg(5, "playback", 5)));
    EXPECT_EQ(hub.sets().formSegments().back().src, 0);
    // Position 20 is clamped to 16.
    EXPECT_TRUE(hub.sets().formSetSegment(seg(20, "playback", 2)));
    EXPECT_EQ(hub.sets().formSegments().back().at, 16);
    // Source 40 is clamped to 16, and the segment at 8 sorts to index 1, between 5 and 16.
    EXPECT_TRUE(hub.sets().formSetSegment(seg(8, "playback", 40)));
    EXPECT_EQ(hub.sets().formSegments()[1].src, 16);

    struct Case {
        double amount, seed;
        std::string melody;
        double amountStored, seedStored;
        std::string melodyStored;
    };
    // 62.5 is stored as 63 and seed 0 as 1; -3 clamps to 0 and 12000 to 9999; a NaN amount becomes
    // 50 and a NaN seed 1; -2.5 becomes 0 and 2.5 becomes 3. An unknown melody recipe is stored as
    // auto.
    const Case cases[] = {
        {62.5, 0, "no such recipe", 63, 1, "auto"},
        {-3, 12000, "markov", 0, 9999, "markov"},
        {kNaN, kNaN, "auto", 50, 1, "auto"},
        {-2.5, 2.5, "auto", 0, 3, "auto"},
    };
    // Each case replaces the segment at 7, which sits at index 1, between 5 and 8. The
    // segment-level seed 3 is never kept beside a vary.
    for (const auto& c : cases) {
        Segment s = randomAt(7);
        s.vary->set.amount = c.amount;
        s.vary->seed = c.seed;
        s.vary->set.algo[1] = c.melody;
        s.seed = 3;
        hub.sets().formSetSegment(s);
        const Segment& stored = hub.sets().formSegments()[1];
        EXPECT_EQ(stored.vary->set.amount, c.amountStored) << c.amount;
        EXPECT_EQ(stored.vary->seed, c.seedStored) << c.seed;
        EXPECT_EQ(stored.vary->set.algo[1], c.melodyStored) << c.melody;
        EXPECT_FALSE(stored.seed.has_value());
    }
}

TEST(SetsFormCommands, PlainAfterPlainAndReplacingARandomSegment)
{
    Rig rig;
    auto& hub = rig.hub;
    // With PLAYBACK at 1 and PLAIN at 9, a second PLAIN at 12 would follow a PLAIN, so it is
    // refused and the FORM keeps 1 and 9.
    hub.sets().formSetSegment(seg(1, "playback"));
    hub.sets().formSetSegment(seg(9, "plain"));
    EXPECT_FALSE(hub.sets().formSetSegment(seg(12, "plain")));
    EXPECT_EQ(rig.ats(), (std::vector<int>{1, 9}));
    // There is no segment at 5, so the remove returns false.
    EXPECT_FALSE(hub.sets().formRemoveSegment(5));

    hub.sets().formSetSegment(randomAt(4));
    // Keeps CAPTURED index 4 as it was rendered with the vary in force, for comparison after undo.
    const auto captured4 = rig.slot.sets->captured[4];
    const std::size_t steps = rig.slot.sets->undo.size();
    // Replacing the vary segment with a PLAYBACK pushes one step. Undo brings the vary back, and
    // CAPTURED index 4 regains the same note values.
    EXPECT_TRUE(hub.sets().formSetSegment(seg(4, "playback")));
    EXPECT_EQ(rig.slot.sets->undo.size(), steps + 1);
    EXPECT_FALSE(hub.sets().formSegments()[1].vary.has_value());
    EXPECT_TRUE(hub.sets().formUndo());
    EXPECT_TRUE(hub.sets().formSegments()[1].vary.has_value());
    EXPECT_EQ(tv8::chaos::notesVal(rig.slot.sets->captured[4]->part.notes), tv8::chaos::notesVal(captured4->part.notes));
}

TEST(SetsFormCommands, StatusCodes)
{
    Rig rig;
    auto& hub = rig.hub;
    // Every position reads -1 before the slot has sets.
    EXPECT_EQ(hub.sets().formStatus(), (std::array<int, 16>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(hub.sets().formUndoAvailable());
    // Creating the sets alone still reads -1 and gives no undo.
    hub.sets().tv8Sets(rig.slot);
    EXPECT_EQ(hub.sets().formStatus()[0], -1) << "fresh sets";
    EXPECT_FALSE(hub.sets().formUndoAvailable());
    // After a CAPTURED click, every position reads 0.
    hub.sets().setLabelClick("cap");
    for (int code : hub.sets().formStatus())
        EXPECT_EQ(code, 0);

    // Position 3 holds TWIST IT work; a commit that changes it keeps it and reads 2.
    hub.twist().chState(*rig.slot.sets->captured[2]).live = true;
    const auto kept = rig.slot.sets->captured[2];
    EXPECT_TRUE(hub.sets().formSetSegment(seg(3, "playback", 9)));
    EXPECT_EQ(rig.slot.sets->captured[2], kept);
    auto codes = hub.sets().formStatus();
    EXPECT_EQ(codes[2], 2);
    EXPECT_EQ(codes[3], 0) << "replaced by the commit's render";
    // An ORIGINAL edit: position 1 is out of date and would be replaced.
    rig.slot.song[0]->part.notes[0]->p = 40;
    // Index 0 now reads 1. The undo that becomes available comes from the earlier commit, since
    // the edit itself pushed no step.
    EXPECT_EQ(hub.sets().formStatus()[0], 1);
    EXPECT_TRUE(hub.sets().formUndoAvailable());
    // Undoing the commit brings index 2 back to 0.
    EXPECT_TRUE(hub.sets().formUndo());
    EXPECT_EQ(hub.sets().formStatus()[2], 0);
}
