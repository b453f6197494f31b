/*
 * Tests for groove::apply and groove::syncopation on a 16-step grid. A positive amount pushes even
 * onsets one step earlier, and a negative amount pulls weak onsets to the next stronger step; pads
 * and zero amounts pass through unchanged. Candidate moves are recorded in score order, equal
 * scores are ordered by a seeded tie draw, and the amount decides how many recorded moves apply.
 * syncopation sums level drops of onsets that nothing follows, and the tests check that push
 * raises it and pull lowers it.
 */
#include "model/Groove.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/XfHash.h"

using tv8::model::Note;
using tv8::seq::xfHash;
namespace groove = tv8::seq::groove;

namespace {

// Length defaults to one step and pitch to 60; the notes carry no other fields.
Note note(double s, double l = 1, double p = 60)
{
    Note n;
    n.s = s;
    n.l = l;
    n.p = p;
    return n;
}

// Builds equal-length notes at the given starts in the given order.
std::vector<Note> notesAt(const std::vector<double>& starts, double l = 1)
{
    std::vector<Note> out;
    for (double s : starts)
        out.push_back(note(s, l));
    return out;
}

using SL = std::vector<std::pair<double, double>>; // (start, length) in output order

SL startsAndLengths(const std::vector<Note>& notes)
{
    SL out;
    for (const Note& n : notes)
        out.emplace_back(n.s, n.l);
    return out;
}

// Recomputes the tie draw for an onset. Onsets are keyed in thousandths, as apply is expected to
// do.
double tie(double seed, double onset)
{
    return xfHash(seed, std::round(onset * 1000), 7, 25600);
}

struct MoveCase {
    const char* name;
    std::vector<Note> notes;
    double span;
    SL expected;
};

// Each case must give the same result for three unrelated seeds, so these cases must not depend on
// any draw.
void runCases(const std::vector<MoveCase>& cases, double amount)
{
    for (const MoveCase& c : cases)
        for (double seed : {1.0, 2.0, 77.0})
            EXPECT_EQ(startsAndLengths(groove::apply(c.notes, amount, "LEAD", c.span, seed)), c.expected)
                << c.name << " seed " << seed;
}

} // namespace

TEST(Groove, NoAmountPadOrNoNotesLeavesTheListUntouched)
{
    const std::vector<Note> notes = {note(7, 1, 64), note(6, 1, 60), note(3.5, 2, 50)};
    // Zero, near-zero and NaN amounts, pads at either sign and empty input must all return the
    // input exactly, unsorted order included.
    EXPECT_EQ(groove::apply(notes, 0, "LEAD", 16, 1), notes);
    EXPECT_EQ(groove::apply(notes, 5e-10, "LEAD", 16, 1), notes);
    EXPECT_EQ(groove::apply(notes, std::numeric_limits<double>::quiet_NaN(), "LEAD", 16, 1), notes);
    EXPECT_EQ(groove::apply(notes, 1, "PAD", 16, 1), notes);
    EXPECT_EQ(groove::apply(notes, -1, "PAD", 16, 1), notes);
    EXPECT_TRUE(groove::apply({}, 1, "LEAD", 16, 1).empty());
}

TEST(Groove, PushAnticipatesEvenStepsThatLeadSomewhere)
{
    // A pushed onset moves one step earlier and its length grows by that step. For example, 6
    // moves to 5 with length 2, still ending at 7. A push needs the earlier step free and a
    // following onset within the stretch, with the wrap counted.
    const std::vector<MoveCase> cases = {
        {"step 5 taken: 6 stays", {note(6), note(5)}, 16, {{5, 1}, {6, 1}}},
        {"step 5 free, 7 follows: 6 moves and grows", {note(6), note(7)}, 16, {{5, 2}, {7, 1}}},
        {"a lone note has nothing after it", {note(4)}, 16, {{4, 1}}},
        {"step 0 is never pushed", {note(0), note(1)}, 16, {{0, 1}, {1, 1}}},
        {"step 16 is never pushed", {note(16), note(17)}, 32, {{16, 1}, {17, 1}}},
        {"odd steps are never pushed", {note(3), note(3.5)}, 16, {{3, 1}, {3.5, 1}}},
        {"off-grid onsets are never pushed", {note(4.5), note(5)}, 16, {{4.5, 1}, {5, 1}}},
        {"the stretch wraps round the span", {note(14), note(0)}, 16, {{0, 1}, {13, 2}}},
        {"nothing in the stretch after 4", {note(4), note(9)}, 16, {{4, 1}, {9, 1}}},
    };
    // Amount 1 applies every recorded move.
    runCases(cases, 1);
}

TEST(Groove, PullMovesWeakOnsetsToTheNextStrongerPosition)
{
    // A pulled onset loses the distance it moved, down to 0.25. For example, 6 with length 3 moves
    // to 8 and keeps 1. A target equal to the span, such as 16 or 8, blocks the move.
    const std::vector<MoveCase> cases = {
        {"step 15 stays below a span of 16", {note(15)}, 16, {{15, 1}}},
        {"13 with 14 free moves and loses a step", {note(13, 2)}, 16, {{14, 1}}},
        {"lengths never fall below 0.25", {note(13, 0.5)}, 16, {{14, 0.25}}},
        {"13 stays when 14 is taken", {note(13), note(14)}, 16, {{13, 1}, {14, 1}}},
        {"6 moves to 8", {note(6, 3)}, 16, {{8, 1}}},
        {"a shorter span stops earlier", {note(6), note(1)}, 8, {{2, 0.25}, {6, 1}}},
        {"off-grid onsets stay", {note(4.5)}, 16, {{4.5, 1}}},
    };
    runCases(cases, -1);
}

TEST(Groove, CandidateOrderFollowsTheTieDraw)
{
    // Notes at 2 and 4 tie on score. Trying 4 first empties the stretch after 2,
    // so both move; trying 2 first finds 4 in its way and only 4 moves.
    const std::vector<Note> notes = {note(2, 4, 60), note(4, 4, 62)};
    bool sawBoth = false, sawOne = false;
    for (double seed = 1; seed <= 20; ++seed) {
        const SL got = startsAndLengths(groove::apply(notes, -1, "LEAD", 16, seed));
        // A lower tie draw means the onset is tried earlier.
        if (tie(seed, 4) < tie(seed, 2)) {
            EXPECT_EQ(got, (SL{{4, 2}, {8, 0.25}})) << seed;
            sawBoth = true;
        } else {
            EXPECT_EQ(got, (SL{{2, 4}, {8, 0.25}})) << seed;
            sawOne = true;
        }
    }
    EXPECT_TRUE(sawBoth);
    EXPECT_TRUE(sawOne);
}

TEST(Groove, AmountChoosesHowManyRecordedMovesApply)
{
    // Pull records five moves in the order 7, 3 (by score), then 1, 5, 9 by tie.
    const std::vector<Note> five = notesAt({1, 3, 5, 7, 9});
    for (double seed = 1; seed <= 10; ++seed) {
        // The third move goes to whichever of 1, 5 and 9 has the lowest tie draw.
        double first = 1;
        for (double o : {5.0, 9.0})
            if (tie(seed, o) < tie(seed, first))
                first = o;
        std::vector<double> expected;
        for (double o : {1.0, 3.0, 5.0, 7.0, 9.0})
            expected.push_back(o == 7 || o == 3 || o == first ? o + 1 : o);
        std::vector<double> got;
        // Worked: five recorded moves x 0.5 = 2.5, which rounds to 3, so only the first three
        // moves apply.
        for (const Note& n : groove::apply(five, -0.5, "LEAD", 16, seed)) // round(2.5) = 3 moves
            got.push_back(n.s);
        EXPECT_EQ(got, expected) << seed;
        // Amounts beyond -1 apply no more moves than -1 does.
        EXPECT_EQ(groove::apply(five, -1, "LEAD", 16, seed), groove::apply(five, -3, "LEAD", 16, seed));
    }
    // Four moves at amount 0.1: round(0.4) = 0, so nothing moves, but the list is sorted.
    const auto none = groove::apply(notesAt({7, 5, 3, 1}), -0.1, "LEAD", 16, 3);
    EXPECT_EQ(startsAndLengths(none), (SL{{1, 1}, {3, 1}, {5, 1}, {7, 1}}));
}

TEST(Groove, SyncopationSumsTheLevelDropsOfOpenOnsets)
{
    struct Case {
        std::vector<double> starts;
        double span;
        double expected;
    };
    // Levels are those of a 16-step bar whatever the span. An onset counts only when no onset lies
    // before the next stronger position, with the wrap counted.
    const Case cases[] = {
        {{}, 16, 0},
        {{3}, 16, 2},        // w(3) - w(4)
        {{0}, 16, 0},        // w(0) - w(16)
        {{3, 4}, 16, 1},     // 3 is followed; 4 is open: w(4) - w(8)
        {{15}, 16, 4},       //
        {{15, 0}, 16, 0},    // 0 follows 15 across the wrap and 15 follows 0
        {{4.5}, 16, 0},      // off the grid
        {{6, 7}, 16, 3},     // 6 is followed; 7: w(7) - w(8)
        {{2, 10}, 16, 2},    // both open: w(2) - w(4) and w(10) - w(12)
        {{6}, 8, 2},         // levels stay those of a 16-step bar
        {{6, 0}, 8, 0},      // 0 follows 6 across the wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(groove::syncopation(notesAt(c.starts), c.span), c.expected)
            << testing::PrintToString(c.starts) << " span " << c.span;
}

TEST(Groove, PushRaisesAndPullLowersSyncopation)
{
    const std::vector<std::vector<double>> lists = {
        {0, 2, 4, 6, 8, 10, 12, 14},
        {0, 4, 6, 8, 12, 14},
        {0, 3, 6, 8, 11, 14},
        {1, 2, 5, 7, 9, 12, 13, 15},
    };
    for (const auto& starts : lists) {
        const auto notes = notesAt(starts);
        // Baseline syncopation for each list before any groove is applied.
        const double base = groove::syncopation(notes, 16);
        for (double seed = 1; seed <= 5; ++seed) {
            EXPECT_GE(groove::syncopation(groove::apply(notes, 1, "LEAD", 16, seed), 16), base);
            EXPECT_LE(groove::syncopation(groove::apply(notes, -1, "LEAD", 16, seed), 16), base);
            // The same seed and amount must give identical output.
            EXPECT_EQ(groove::apply(notes, 0.7, "LEAD", 16, seed), groove::apply(notes, 0.7, "LEAD", 16, seed));
        }
    }
    // The even-step list must gain syncopation strictly under push, and the odd-heavy list must
    // lose it strictly under pull.
    EXPECT_GT(groove::syncopation(groove::apply(notesAt(lists[0]), 1, "LEAD", 16, 1), 16),
              groove::syncopation(notesAt(lists[0]), 16));
    EXPECT_LT(groove::syncopation(groove::apply(notesAt(lists[3]), -1, "LEAD", 16, 1), 16),
              groove::syncopation(notesAt(lists[3]), 16));
}
