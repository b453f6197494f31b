/*
 * Checks the step-order rules: which step plays at each position for each direction code and
 * window of start and length over steps 1 to 16. It also checks which codes draw from the random
 * source and with what bound, where a pass ends, and helpers for step kinds and the 16-step ring.
 * Direct calls to the per-rule functions are compared with the dispatch in computeStepIndex.
 * noDraws makes any unexpected draw fail.
 */
#include "model/StepRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SeqTestRng.h"

using namespace tv8::seq;
using tv8::test::noDraws;
using tv8::test::ScriptedRng;

namespace {

// Plays positions 0 to count-1 with no previous step and a source that throws, so only rules that
// never draw can pass through it.
std::vector<double> play(double direction, double start, double length, int count) {
    std::vector<double> out;
    for (int pos = 0; pos < count; ++pos)
        out.push_back(computeStepIndex(direction, Window{start, length}, pos, noDraws(), std::nullopt));
    return out;
}

struct DirCase {
    const char* name;
    double direction, start, length;
    std::vector<double> steps;
};

} // namespace

TEST(StepRules, StatelessDirectionsPlayTheirSequences) {
    // Steps run 1 to 16 and wrap. Pong turns at each end without repeating it. Bounce plays blocks
    // of four steps forward then two back, each block starting four offsets further on, modulo the
    // length. For length 6 the second block starts at offset 4 and plays 5, 6, 1, 2, 1, 6.
    // Fractional, 7, -1 and NaN codes all behave as forward.
    const std::vector<DirCase> cases = {
        {"forward wraps past 16", 3, 14, 5, {14, 15, 16, 1, 2, 14, 15}},
        {"backward inside a window", 0, 5, 4, {5, 4, 3, 2, 5}},
        {"backward leaves the forward window", 0, 1, 8, {1, 16, 15, 14, 13, 12, 11, 10, 1}},
        {"pong", 1, 1, 4, {1, 2, 3, 4, 3, 2, 1, 2}},
        {"pong wraps past 16", 1, 15, 4, {15, 16, 1, 2, 1, 16, 15, 16}},
        {"bounce 16", 6, 1, 16, {1, 2, 3, 4, 3, 2, 5, 6, 7, 8, 7, 6, 9, 10, 11, 12, 11, 10,
                                 13, 14, 15, 16, 15, 14, 1, 2}},
        {"bounce 6 wraps its blocks", 6, 1, 6, {1, 2, 3, 4, 3, 2, 5, 6, 1, 2, 1, 6, 3, 4, 5, 6,
                                                5, 4, 1}},
        {"fractional code is forward", 3.5, 3, 3, {3, 4, 5, 3}},
        {"code 7 is forward", 7, 3, 3, {3, 4, 5, 3}},
        {"code -1 is forward", -1, 3, 3, {3, 4, 5, 3}},
        {"not-a-number code is forward", std::nan(""), 3, 3, {3, 4, 5, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(c.direction, c.start, c.length, static_cast<int>(c.steps.size())), c.steps)
            << c.name;
    }
}

TEST(StepRules, BuildingBlocksAgreeWithDispatch) {
    // Codes 3, 0, 1 and 6 must match forward, backward, pong and bounce. A start of 11 with length
    // 7 runs past 16.
    const Window w{11, 7};
    for (int pos = 0; pos < 40; ++pos) {
        EXPECT_EQ(forwardStep(w, pos), computeStepIndex(3, w, pos, noDraws(), std::nullopt));
        EXPECT_EQ(backwardStep(w, pos), computeStepIndex(0, w, pos, noDraws(), std::nullopt));
        EXPECT_EQ(pongStep(w, pos), computeStepIndex(1, w, pos, noDraws(), std::nullopt));
        EXPECT_EQ(bounceStep(w, pos), computeStepIndex(6, w, pos, noDraws(), std::nullopt));
    }
}

TEST(StepRules, BounceEqualsPongForShortWindows) {
    for (double len : {2.0, 3.0, 4.0})
        for (int pos = 0; pos < 30; ++pos)
            EXPECT_EQ(bounceStep(Window{9, len}, pos), pongStep(Window{9, len}, pos)) << len << " " << pos;
}

// Brown (4) and skip (5) are included: with length 1 they return the start without drawing, even
// when given a previous step.
TEST(StepRules, LengthOneAlwaysPlaysTheStartWithoutDrawing) {
    const Window w{7, 1};
    for (double dir : {0.0, 1.0, 3.0, 4.0, 5.0, 6.0})
        for (int pos = 0; pos < 5; ++pos)
            EXPECT_EQ(computeStepIndex(dir, w, pos, noDraws(), 3.0), 7) << dir << " " << pos;
}

TEST(StepRules, RandomDrawsOncePerPositionIncludingTheFirst) {
    // Random adds a draw with bound equal to the length to the start's offset. Drawing 4 from
    // start 14 gives 18, which wraps to 2.
    ScriptedRng rng{{0, 4, 2}};
    auto f = rng.fn();
    const Window w{14, 5};
    EXPECT_EQ(computeStepIndex(2, w, 0, f, std::nullopt), 14);
    EXPECT_EQ(computeStepIndex(2, w, 1, f, 14.0), 2);
    EXPECT_EQ(randStep(w, f), 16);
    EXPECT_EQ(rng.bounds, (std::vector<double>{5, 5, 5}));
}

TEST(StepRules, BrownWalk) {
    struct Case {
        const char* name;
        Window w;
        double position;
        std::optional<double> prev;
        double draw;
        double expected;
    };
    // Brown moves from the previous step's offset by a draw out of 100, then wraps inside the
    // window. Draws 0 and 41 give +1, 42 and 50 give -1, 84 and 91 give +2, and 92 and 99 give -2.
    // In window 14 with length 5, previous 15 is offset 1, so -2 gives offset 4, which is step 2.
    const std::vector<Case> cases = {
        {"draw 0 moves +1", {1, 8}, 1, 3.0, 0, 4},
        {"draw 41 moves +1", {1, 8}, 1, 3.0, 41, 4},
        {"draw 42 moves -1", {1, 8}, 1, 3.0, 42, 2},
        {"down from the start wraps to the last step", {1, 8}, 1, 1.0, 50, 8},
        {"draw 84 moves +2", {1, 8}, 1, 3.0, 84, 5},
        {"+2 wraps inside the window", {1, 8}, 1, 7.0, 91, 1},
        {"draw 92 moves -2", {1, 8}, 1, 3.0, 92, 1},
        {"-2 wraps, window past 16", {14, 5}, 3, 15.0, 99, 2},
        {"previous outside the window counts as the start", {1, 8}, 5, 12.0, 0, 2},
        {"no previous counts as the start", {5, 4}, 5, std::nullopt, 0, 6},
    };
    for (const auto& c : cases) {
        ScriptedRng rng{{c.draw}};
        EXPECT_EQ(computeStepIndex(4, c.w, c.position, rng.fn(), c.prev), c.expected) << c.name;
        EXPECT_EQ(rng.bounds, std::vector<double>{100}) << c.name;
    }
    // Position 0 returns the start and draws nothing.
    EXPECT_EQ(brownStep(Window{5, 4}, 0, 7.0, noDraws()), 5);
}

TEST(StepRules, SkipAdvancesWithOccasionalJumps) {
    struct Case {
        const char* name;
        Window w;
        std::optional<double> prev;
        std::vector<double> draws;
        double expected;
        std::vector<double> bounds;
    };
    // Skip draws out of 100. Draws 22 and 99 advance one step. Draws 0 and 21 jump instead: skip
    // draws s out of 3 and advances s + 2. In window 14 with length 5, previous 1 is offset 3, so
    // s = 1 moves to offset 6 mod 5 = 1, which is step 15.
    const std::vector<Case> cases = {
        {"draw 22 advances one", {1, 16}, 5.0, {22}, 6, {100}},
        {"draw 99 advances one", {1, 16}, 5.0, {99}, 6, {100}},
        {"draw 21 jumps by s + 2 (s = 0)", {1, 16}, 5.0, {21, 0}, 7, {100, 3}},
        {"draw 0 jumps by s + 2 (s = 2)", {1, 16}, 5.0, {0, 2}, 9, {100, 3}},
        {"jump wraps inside the window", {14, 5}, 1.0, {10, 1}, 15, {100, 3}},
        {"previous outside the window counts as the start", {3, 4}, 12.0, {50}, 4, {100}},
    };
    for (const auto& c : cases) {
        ScriptedRng rng{c.draws};
        EXPECT_EQ(computeStepIndex(5, c.w, 1, rng.fn(), c.prev), c.expected) << c.name;
        EXPECT_EQ(rng.bounds, c.bounds) << c.name;
    }
    EXPECT_EQ(skipStep(Window{3, 4}, 0, 5.0, noDraws()), 3);
}

TEST(StepRules, OnlyRandomBrownAndSkipDraw) {
    for (double dir : {0.0, 1.0, 3.0, 6.0, 7.0}) {
        EXPECT_FALSE(dirIsStateful(dir));
        EXPECT_NO_THROW(computeStepIndex(dir, Window{1, 16}, 3, noDraws(), 2.0)) << dir;
    }
    for (double dir : {2.0, 4.0, 5.0}) {
        EXPECT_TRUE(dirIsStateful(dir));
        // A first draw of 50 makes skip advance one without a second draw, so each stateful code
        // draws exactly once here.
        ScriptedRng rng{{50, 0}};
        computeStepIndex(dir, Window{1, 16}, 3, rng.fn(), 2.0);
        EXPECT_EQ(rng.bounds.size(), 1u) << dir;
    }
}

TEST(StepRules, PrevOffsetIn) {
    // Offsets count from the start around the ring 14, 15, 16, 1, 2, so 16 is offset 2 and 2 is
    // offset 4. Step 3 lies outside and counts as 0, like no previous step.
    EXPECT_EQ(prevOffsetIn(Window{14, 5}, std::nullopt), 0);
    EXPECT_EQ(prevOffsetIn(Window{14, 5}, 16.0), 2);
    EXPECT_EQ(prevOffsetIn(Window{14, 5}, 2.0), 4);
    EXPECT_EQ(prevOffsetIn(Window{14, 5}, 3.0), 0);
}

TEST(StepRules, PassBoundaries) {
    // Forward length 16 completes on arriving at 15, 31.
    std::vector<int> done;
    for (int pos = 0; pos < 40; ++pos)
        if (passCompletedOnAdvance(3, 16, pos)) done.push_back(pos);
    // For forward, a pass completes when pos + 1 is a multiple of the length.
    EXPECT_EQ(done, (std::vector<int>{15, 31}));

    // Pong length 4 completes at each turn, but not on entering.
    done.clear();
    for (int pos = 0; pos < 10; ++pos)
        if (passCompletedOnAdvance(1, 4, pos)) done.push_back(pos);
    // Pong completes every length - 1 positions after entry.
    EXPECT_EQ(done, (std::vector<int>{3, 6, 9}));
    EXPECT_TRUE(isPassBoundary(1, 4, 0));
    EXPECT_FALSE(passCompletedOnAdvance(1, 4, 0));

    // Pong of length 1 is a boundary everywhere, including entry.
    EXPECT_TRUE(passCompletedOnAdvance(1, 1, 0));
    // Bounce and random count passes by length like forward.
    EXPECT_TRUE(passCompletedOnAdvance(6, 6, 5));
    EXPECT_FALSE(passCompletedOnAdvance(6, 6, 4));
    EXPECT_TRUE(isPassBoundary(2, 1, 0));
}

TEST(StepRules, StepKindsAndRing) {
    EXPECT_STREQ(stepKind(252), "note");
    EXPECT_STREQ(stepKind(0), "note");
    EXPECT_STREQ(stepKind(253), "rand");
    EXPECT_STREQ(stepKind(254), "none");
    EXPECT_STREQ(stepKind(255), "rest");
    EXPECT_STREQ(stepKind(253.5), "note");

    EXPECT_EQ(wrap16(-1), 15);
    EXPECT_EQ(wrap16(16), 0);
    EXPECT_EQ(wrap16(35), 3);
    // toGlobalStep moves a 1-based step around the ring: 14 + 4 wraps to 2, and 1 - 1 wraps to 16.
    EXPECT_EQ(toGlobalStep(14, 4), 2);
    EXPECT_EQ(toGlobalStep(1, -1), 16);
}
