/*
 * Tests for energy::apply, energy::onsets and energy::score. energy::apply reshapes a note list by
 * a signed amount. The tests expect a positive amount to split sparse onsets, shorten notes and
 * raise pitch and velocity, and a negative amount to thin onsets and lengthen notes. Where an
 * outcome depends on a seeded draw, the test recomputes that draw with energyHash and derives the
 * exact notes it expects. energy::score must rise after a positive amount and fall after a
 * negative one.
 */
#include "model/Energy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "model/XfHash.h"

using tv8::model::Note;
using tv8::seq::xfHash;
namespace energy = tv8::seq::energy;

namespace {

// Builds a note from its five fields in argument order. The defaults let tests that care only
// about start and length stay short.
Note note(double s, double l, double p = 60, double v = 0.8, double r = 0)
{
    Note n;
    n.s = s;
    n.l = l;
    n.p = p;
    n.v = v;
    n.r = r;
    return n;
}

// Collects start values in list order, so that results from different seeds can be compared as
// whole sequences inside a std::set.
std::vector<double> starts(const std::vector<Note>& notes)
{
    std::vector<double> out;
    for (const Note& n : notes)
        out.push_back(n.s);
    return out;
}

// Recomputes the draw the tests expect apply to make for a given kind and onset. The onset is
// scaled by 1000 and rounded, so onsets 2 and 2.0004 both key as 2000 and get the same draw.
double energyHash(double seed, double kind, double onset)
{
    return xfHash(seed, std::round(onset * 1000), kind, 3678);
}

} // namespace

TEST(Energy, NoAmountOrNoNotesLeavesTheListUntouched)
{
    // Unsorted and unrounded on purpose: nothing, not even the final tidy-up, may run.
    const std::vector<Note> notes = {note(8.00049, 1.23456, 70, 0.33333), note(1, 3, 50, 0.9)};
    // Each of these amounts must count as no amount: zero, magnitudes as small as 5e-10 of either
    // sign, and NaN.
    for (double amount : {0.0, 5e-10, -5e-10, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(energy::apply(notes, amount, "LEAD", 16, 3), notes) << amount;
    // An empty list stays empty even at full amount.
    EXPECT_TRUE(energy::apply({}, 1, "LEAD", 16, 3).empty());
}

TEST(Energy, OutputIsRoundedAndSortedByStartThenPitch)
{
    const std::vector<Note> notes = {note(8.0004, 1, 60), note(1.23456, 1.00049, 70), note(1.23456, 1, 60)};
    // Starts are expected on a 0.001 grid: 1.23456 becomes 1.235 and 8.0004 becomes 8. Equal
    // starts are then ordered by pitch, so 60 comes before 70.
    const auto out = energy::apply(notes, 0.1, "LEAD", 16, 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].s, 1.235);
    EXPECT_EQ(out[0].p, 60);
    EXPECT_EQ(out[1].s, 1.235);
    EXPECT_EQ(out[1].p, 70);
    EXPECT_EQ(out[2].s, 8);
    // Lengths must land on the same 0.001 grid as starts.
    for (const Note& n : out)
        EXPECT_EQ(n.l, std::round(n.l * 1000) / 1000);
}

TEST(Energy, SameInputsGiveSameNotesAndTheSeedMatters)
{
    std::vector<Note> notes;
    for (int i = 0; i < 6; ++i)
        notes.push_back(note(i * 2.5, 2.5, 55 + i, 0.5 + i * 0.05));
    for (double amount : {1.0, -1.0}) {
        std::set<std::vector<double>> outcomes;
        for (double seed = 1; seed <= 12; ++seed) {
            const auto a = energy::apply(notes, amount, "LEAD", 16, seed);
            // The same inputs and seed must give identical output.
            EXPECT_EQ(a, energy::apply(notes, amount, "LEAD", 16, seed));
            outcomes.insert(starts(a));
        }
        // More than one distinct start sequence across twelve seeds shows that the seed reaches
        // the result.
        EXPECT_GT(outcomes.size(), 1u) << amount;
    }
}

TEST(Energy, SplitsOnsetsByTheSplitDraw)
{
    // Five long onsets in 16 steps: sparse enough to split. At amount 1 the
    // chance is 0.6; split halves are then shortened by the length rule (x 0.55).
    const std::vector<double> os = {0, 3, 6, 9, 12};
    std::vector<Note> notes;
    for (double o : os)
        notes.push_back(note(o, 4, 80 + o)); // too high to move an octave
    int splits = 0, kept = 0;
    for (double seed = 1; seed <= 12; ++seed) {
        std::vector<Note> expected;
        for (double o : os) {
            // Kind 1 is the split draw; a split happens when it falls below the 0.6 chance that
            // applies at amount 1.
            if (energyHash(seed, 1, o) < 0.6) {
                // A split note of length 4 becomes halves at o and o + 2. The second half is 2 x
                // 0.55 = 1.1 long. An unsplit note shrinks to 4 x 0.55 = 2.2.
                expected.push_back(note(o, 0.935, 80 + o));
                expected.push_back(note(o + 2, 1.1, 80 + o));
                ++splits;
            } else {
                expected.push_back(note(o, 2.2, 80 + o));
                ++kept;
            }
        }
        // Pitches are distinct per onset and the stable order of the halves already matches, so
        // sorting by start alone lines this list up with apply's output.
        std::sort(expected.begin(), expected.end(), [](const Note& a, const Note& b) { return a.s < b.s; });
        const auto out = energy::apply(notes, 1, "LEAD", 16, seed);
        ASSERT_EQ(out.size(), expected.size()) << seed;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].s, expected[i].s) << seed << " #" << i;
            EXPECT_NEAR(out[i].l, expected[i].l, 1e-12) << seed << " #" << i;
            EXPECT_EQ(out[i].p, expected[i].p) << seed << " #" << i;
        }
    }
    // Both branches must occur across the seeds, or the test proves nothing about the draw.
    EXPECT_GT(splits, 0);
    EXPECT_GT(kept, 0);
}

TEST(Energy, SplittingIsBlocked)
{
    struct Case {
        const char* name;
        std::vector<Note> notes;
        const char* role;
        double amount;
    };
    std::vector<Note> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(note(i * 2, 4));
    std::vector<Note> padNotes = {note(0, 4), note(5, 4)};
    // Every case must keep its note count over 30 seeds. Two notes 0.0004 apart count as one
    // onset, so the short second note blocks that onset.
    const std::vector<Case> cases = {
        {"eight onsets in 16 steps are dense enough", eight, "LEAD", 1},
        {"a note shorter than 2", {note(0, 1.5), note(8, 1.9)}, "LEAD", 1},
        {"a ratchet blocks its whole onset", {note(0, 4), note(0, 2, 64, 0.8, 2)}, "LEAD", 1},
        {"onsets 0.0004 apart are one onset", {note(0, 4), note(0.0004, 1.5, 64)}, "LEAD", 1},
        {"amount 0.3 has no chance", {note(0, 4), note(8, 4)}, "LEAD", 0.3},
        {"pads never split", padNotes, "PAD", 1},
    };
    for (const Case& c : cases)
        for (double seed = 1; seed <= 30; ++seed)
            EXPECT_EQ(energy::apply(c.notes, c.amount, c.role, 16, seed).size(), c.notes.size())
                << c.name << " seed " << seed;
    // Seven onsets in 16 steps are sparse enough.
    std::vector<Note> seven(eight.begin(), eight.begin() + 7);
    bool anySplit = false;
    // Seven onsets in 16 steps must split for at least one seed. That places the density cutoff
    // between seven and eight onsets.
    for (double seed = 1; seed <= 30 && !anySplit; ++seed)
        anySplit = energy::apply(seven, 1, "LEAD", 16, seed).size() > seven.size();
    EXPECT_TRUE(anySplit);
}

TEST(Energy, SplittingKeepsNotesWithoutAFiniteStart)
{
    // A file can carry a start of 1e999 (read as infinity); such a note is at
    // no onset, yet the split pass must not lose it or leave the list empty.
    const double inf = std::numeric_limits<double>::infinity();
    for (double seed = 1; seed <= 10; ++seed) {
        // A note with an infinite start must come back alone, not dropped and not duplicated.
        const auto alone = energy::apply({note(inf, 4)}, 1, "LEAD", 16, seed);
        ASSERT_EQ(alone.size(), 1u) << "seed " << seed;
        EXPECT_EQ(alone[0].s, inf);

        const auto mixed = energy::apply({note(-inf, 4, 62), note(0, 4)}, 1, "LEAD", 16, seed);
        // The -inf note must survive exactly once next to a finite onset that may split.
        EXPECT_EQ(std::count_if(mixed.begin(), mixed.end(), [&](const Note& n) { return n.s == -inf; }), 1)
            << "seed " << seed;
    }
}

TEST(Energy, ThinningKeepsHalfTheFirstAndTheBeats)
{
    // Worked budgets: 10 onsets keep ceil(5) = 5 and may drop 5. 5 onsets give ceil 3, which is
    // below 4, so they keep 3 and drop 2. 7 keep 4 and drop 3. 4 give ceil 2, so they keep 3 and
    // drop 1.
    struct Case {
        int onsets;
        std::size_t maxDrops;
    };
    // keep = ceil(n / 2) when that is at least 4, else 3.
    for (const Case c : {Case{10, 5}, Case{5, 2}, Case{7, 3}, Case{4, 1}}) {
        std::vector<Note> notes;
        for (int i = 0; i < c.onsets; ++i)
            notes.push_back(note(i * 1.5, 0.5));
        std::size_t fullBudgets = 0;
        for (double seed = 1; seed <= 40; ++seed) {
            const auto out = energy::apply(notes, -1, "LEAD", 16, seed);
            std::vector<double> dropped;
            for (const Note& n : notes)
                if (std::none_of(out.begin(), out.end(), [&](const Note& o) { return o.s == n.s; }))
                    dropped.push_back(n.s);
            ASSERT_LE(dropped.size(), c.maxDrops) << c.onsets << " seed " << seed;
            // Counts the seeds where the whole drop budget was used, so the budget limit is
            // actually exercised.
            fullBudgets += dropped.size() == c.maxDrops;
            // q = 0.5 at amount -1; beats (0, 6, 12 here) and the first onset stay.
            for (double o : dropped) {
                // A dropped onset must be off every multiple of 4, and its kind-2 thinning draw
                // must fall below 0.5.
                EXPECT_NE(std::fmod(o, 4), 0) << o;
                EXPECT_LT(energyHash(seed, 2, o), 0.5) << o;
            }
            // A droppable onset survives only when the budget ran out on lower draws.
            for (const Note& n : notes) {
                const bool isDropped = std::find(dropped.begin(), dropped.end(), n.s) != dropped.end();
                // Skips onsets that were dropped, the first onset, multiples of 4, and onsets
                // whose draw is too high to be dropped.
                if (isDropped || n.s == 0 || std::fmod(n.s, 4) == 0 || energyHash(seed, 2, n.s) >= 0.5)
                    continue;
                // A droppable onset that survived implies the budget is full. It also implies
                // every dropped onset had a draw no higher than its own, so drops go to the lowest
                // draws first.
                EXPECT_EQ(dropped.size(), c.maxDrops) << n.s << " seed " << seed;
                for (double o : dropped)
                    EXPECT_LE(energyHash(seed, 2, o), energyHash(seed, 2, n.s));
            }
        }
        EXPECT_GT(fullBudgets, 0u) << c.onsets;
    }
    // Pads and amounts down to -0.3 never thin.
    std::vector<Note> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(note(i * 1.5, 0.5));
    for (double seed = 1; seed <= 20; ++seed) {
        // Pads never thin at any amount, and an amount of -0.3 is too weak to thin a lead.
        EXPECT_EQ(energy::apply(ten, -1, "PAD", 16, seed).size(), 10u);
        EXPECT_EQ(energy::apply(ten, -0.3, "LEAD", 16, seed).size(), 10u);
    }
}

TEST(Energy, OctaveMovesStayInTheRoleRegister)
{
    struct Case {
        const char* role;
        double amount;
        double low, high;
        double shift;
    };
    // Each case shifts low, middle and high notes together. For example, LEAD at 0.8 with a high
    // of 90 would reach 102, above the top of 96, so nothing moves. CHORDS reaching 76 + 12 = 88
    // moves, but 77 does not.
    const Case cases[] = {
        {"LEAD", 0.8, 50, 90, 0},    // 102 is above 96
        {"LEAD", 0.8, 50, 80, 12},   //
        {"LEAD", 0.74, 50, 80, 0},   // below 0.75: no move
        {"LEAD", -0.8, 60, 80, -12}, //
        {"LEAD", -0.8, 50, 80, 0},   // 38 is below 48
        {"CHORDS", 0.8, 40, 76, 12}, // top 88
        {"CHORDS", 0.8, 40, 77, 0},  //
        {"PAD", 0.9, 40, 76, 12},    // pads move within 36..88
        {"PAD", -0.9, 47, 60, 0},    // 35 is below 36
        {"BASS", -1, 30, 40, 0},     // the bass rule only rises
        {"", 1, 48, 84, 12},         // any other role: 48..96
    };
    for (const Case& c : cases) {
        // A single note that would leave the register cancels the shift for all three notes,
        // including notes that would fit.
        const std::vector<Note> notes = {note(0, 1, c.low), note(4, 1, (c.low + c.high) / 2), note(8, 1, c.high)};
        const auto out = energy::apply(notes, c.amount, c.role, 16, 5);
        ASSERT_EQ(out.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i].p, notes[i].p + c.shift) << c.role << " " << c.amount << " " << c.low << ".." << c.high;
    }
}

TEST(Energy, BassRaisesEveryOtherOnsetThatFits)
{
    // Onsets 0, 2, 4, 6: indexes 1 and 3 may rise; at amount 1 the chance is 1.
    const std::vector<Note> notes = {note(0, 1, 30), note(2, 1, 40), note(2, 1, 48), note(4, 1, 50), note(6, 1, 55)};
    // At amount 1 every odd-indexed onset that fits is expected to rise.
    const auto up = energy::apply(notes, 1, "BASS", 16, 9);
    ASSERT_EQ(up.size(), 5u);
    EXPECT_EQ(up[0].p, 30);
    EXPECT_EQ(up[1].p, 52); // 40 and 48 rise together
    EXPECT_EQ(up[2].p, 60);
    EXPECT_EQ(up[3].p, 50);
    EXPECT_EQ(up[4].p, 55); // 67 would leave the bass register
    // Below amount 1 each odd-indexed onset rises by its own draw.
    const double chance = (0.8 - 0.45) / 0.55;
    int rose = 0, stayed = 0;
    for (double seed = 1; seed <= 20; ++seed) {
        const auto out = energy::apply(notes, 0.8, "BASS", 16, seed);
        // Only onset 2 matters here. Onset 6 would reach 67 and stays put, so its draw never
        // shows.
        const bool rises = energyHash(seed, 3, 2) < chance;
        EXPECT_EQ(out[1].p, rises ? 52 : 40) << seed;
        EXPECT_EQ(out[2].p, rises ? 60 : 48) << seed;
        rises ? ++rose : ++stayed;
    }
    EXPECT_GT(rose, 0);
    EXPECT_GT(stayed, 0);
    // At amount 0.45 every output pitch must already appear in the input, so nothing rose.
    for (double seed = 1; seed <= 20; ++seed)
        for (const Note& n : energy::apply(notes, 0.45, "BASS", 16, seed))
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const Note& o) { return o.p == n.p; }));
}

TEST(Energy, LengthsShortenOrGrowTowardTheGap)
{
    struct Case {
        const char* role;
        double amount;
        double span;
        std::vector<Note> notes;
        std::vector<double> lengths;
    };
    // Growth takes 0.8 x |amount| of the way to 95% of the gap. Span 12 with notes at 0 and 8
    // gives a gap of 8, target 7.6, and 1 + 6.6 x 0.8 = 6.28. The last note's gap is 12 - 8 + 0 =
    // 4, target 3.8, and 1 + 2.8 x 0.8 = 3.24. Shortening multiplies by 0.55 with a floor of 0.25,
    // so 0.3 becomes 0.25.
    const std::vector<Case> cases = {
        {"LEAD", 1, 16, {note(0, 2), note(4, 0.25), note(8, 0.3)}, {1.1, 0.25, 0.25}},
        {"PAD", 0.9, 16, {note(0, 2), note(8, 0.2)}, {1.64, 0.2}}, // at most 18% shorter
        // Growth toward 95% of the gap; the last note's gap runs to the next cycle's first onset.
        {"LEAD", -1, 12, {note(0, 1, 60), note(8, 1, 60)}, {6.28, 3.24}},
        {"LEAD", -0.5, 16, {note(0, 1, 60), note(8, 1, 60)}, {3.64, 3.64}},
        {"LEAD", -1, 16, {note(2, 1, 60), note(8, 1, 60)}, {4.76, 7.8}},
        // A note already past its gap keeps its length.
        {"LEAD", -1, 16, {note(0, 10, 60), note(8, 1, 60)}, {10, 6.28}},
    };
    for (const Case& c : cases) {
        const auto out = energy::apply(c.notes, c.amount, c.role, c.span, 2);
        ASSERT_EQ(out.size(), c.lengths.size()) << c.role << " " << c.amount;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i].l, c.lengths[i], 1e-12) << c.role << " " << c.amount << " #" << i;
    }
}

TEST(Energy, VelocitiesGetContrastAccentsAndLimits)
{
    struct Case {
        const char* role;
        double amount;
        std::vector<double> in, out; // notes at steps 4 (a beat), 6 and 4.5
    };
    // Inputs sit at step 4 (a beat) and at steps 6 and 4.5. A LEAD at amount -1 is expected to
    // lift 0.05 to 0.08. A LEAD at amount 1 must leave velocity 1 at 1.
    const Case cases[] = {
        {"LEAD", 0.5, {0.5, 0.5, 0.5}, {0.658, 0.552, 0.552}},
        {"PAD", 0.5, {0.2, 0.6, 0.4}, {0.2, 0.74, 0.47}}, // no accents, contrast 0.3
        {"LEAD", -1, {0.05, 0.05, 0.05}, {0.08, 0.08, 0.08}},
        {"LEAD", 1, {1, 1, 1}, {1, 1, 1}},
        {"LEAD", -0.5, {0.1, 0.2, 0.3}, {0.107, 0.165, 0.223}},
    };
    for (const Case& c : cases) {
        // The ratchet count rides along untouched and tells the notes apart.
        const std::vector<Note> notes = {note(4, 0.25, 60, c.in[0], 0), note(6, 0.25, 60, c.in[1], 1),
                                         note(4.5, 0.25, 60, c.in[2], 2)};
        const auto out = energy::apply(notes, c.amount, c.role, 16, 4);
        ASSERT_EQ(out.size(), 3u);
        for (const Note& n : out) {
            // Output is sorted by start, so r recovers which input each note came from.
            const int i = static_cast<int>(n.r);
            EXPECT_NEAR(n.v, c.out[static_cast<std::size_t>(i)], 1e-12) << c.role << " " << c.amount << " #" << i;
        }
    }
}

TEST(Energy, OnsetsMergeWithinATolerance)
{
    const std::vector<Note> notes = {note(4, 1), note(0.0004, 1), note(0, 1), note(4.0011, 1)};
    // 0 and 0.0004 collapse into one onset reported as 0.0004, while 4 and 4.0011 stay apart. The
    // tolerance therefore lies between 0.0004 and 0.0011.
    EXPECT_EQ(energy::onsets(notes), (std::vector<double>{0.0004, 4, 4.0011}));
}

TEST(Energy, AmountMovesTheScore)
{
    std::vector<Note> notes;
    for (int i = 0; i < 6; ++i)
        notes.push_back(note(i * 2.5, 2, 60 + (i % 3) * 2, 0.6 + (i % 2) * 0.1));
    const double base = energy::score(notes, 16);
    for (double seed = 1; seed <= 10; ++seed) {
        const auto up = energy::apply(notes, 1, "LEAD", 16, seed);
        const auto down = energy::apply(notes, -1, "LEAD", 16, seed);
        EXPECT_GT(energy::score(up, 16), base) << seed;
        EXPECT_LT(energy::score(down, 16), base) << seed;
        // A positive amount may only add notes and a negative one may only remove them.
        EXPECT_GE(up.size(), notes.size());
        EXPECT_LE(down.size(), notes.size());
    }
}

TEST(Energy, ScoreRatesAList)
{
    // An empty list scores 0, and a span of 0 is treated as 16, so both single-note scores match.
    EXPECT_EQ(energy::score({}, 16), 0);
    // density 1/16, fill 1, h 0, spread 0.
    EXPECT_DOUBLE_EQ(energy::score({note(0, 16, 36, 1)}, 16), 0.365625);
    // density 1/8, fills 1/4 and 1, pitch 96 (h 1), velocities 0.5 and 1 (spread 0.25).
    EXPECT_DOUBLE_EQ(energy::score({note(0, 2, 96, 0.5), note(8, 8, 96, 1)}, 16), 0.6);
    // A span of 0 counts as 16.
    EXPECT_DOUBLE_EQ(energy::score({note(0, 16, 36, 1)}, 0), 0.365625);
}
