/*
 * Exercises the pitch and step helpers: the scale interval table, quantizing a degree, folding a
 * value into an octave span, turning a raw step value into a pitch, resolving a step into a gate
 * action, advancing and reopening the gate, and whole-row edits. Random choices go through
 * ScriptedRng or noDraws. ScriptedRng feeds fixed draws and records each bound, and noDraws throws
 * on any draw. Together they pin how many draws each call makes and with which bound.
 */
#include "model/StepPitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SeqTestRng.h"
#include "model/Pattern.h"

using namespace tv8::seq;
using tv8::model::Part;
using tv8::test::noDraws;
using tv8::test::ScriptedRng;

namespace {
// Only scale, octave span and note offset vary in these tests; every other Part field keeps its
// default.
Part partWith(double scale, double span, double offset = 0) {
    Part p;
    p.scale = scale;
    p.octaveSpan = span;
    p.noteOffset = offset;
    return p;
}
} // namespace

TEST(StepPitch, ScaleTableIsExactlyTheSixScales) {
    ASSERT_EQ(kScaleIntervals.size(), 6u);
    EXPECT_EQ(kScaleIntervals.at(1), (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(kScaleIntervals.at(2), (std::vector<int>{0, 2, 3, 5, 7, 8, 10}));
    EXPECT_EQ(kScaleIntervals.at(3), (std::vector<int>{0, 2, 3, 5, 7, 8, 11}));
    EXPECT_EQ(kScaleIntervals.at(4), (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(kScaleIntervals.at(5), (std::vector<int>{0, 2, 4, 7, 9}));
    EXPECT_EQ(kScaleIntervals.at(6), (std::vector<int>{0, 2, 3, 5, 6, 8, 9, 11}));
}

TEST(StepPitch, QuantizeAndFold) {
    struct Case {
        double degree, scale, expected;
    };
    // Degrees step through the scale's intervals and add 12 per wrap. In scale 1, 9 is one wrap
    // plus index 2, so 12 + 4 = 16. -8 is two wraps down plus index 6, so -24 + 11 = -13. Scale
    // codes outside 1 to 6, or not whole, leave the degree unchanged.
    const std::vector<Case> quant = {
        {7, 1, 12}, {9, 1, 16}, {-1, 1, -1}, {-8, 1, -13}, {5, 5, 12}, {6, 4, 12}, {8, 6, 12},
        {13, 0, 13}, {13, 7, 13}, {13, 2.5, 13}, {13, -1, 13},
    };
    for (const auto& c : quant)
        EXPECT_EQ(quantizeToScale(c.degree, c.scale), c.expected) << c.degree << " in " << c.scale;
    // A fractional degree in a real scale matches no interval and gives NaN.
    EXPECT_TRUE(std::isnan(quantizeToScale(0.5, 1)));

    struct Fold {
        double value, span, expected;
    };
    // A span allows 0 to span*12 inclusive, which is span*12 + 1 values, and wraps anything
    // outside. With span 2 the range has 25 values, so -30 becomes 20, and with span 1 the value
    // 13 becomes 0.
    const std::vector<Fold> folds = {
        {48, 4, 48}, {49, 4, 0}, {-1, 4, 48}, {13, 1, 0}, {12, 1, 12}, {-30, 2, 20},
    };
    for (const auto& f : folds)
        EXPECT_EQ(adjustForOctaveSpan(f.value, f.span), f.expected) << f.value << " span " << f.span;
}

TEST(StepPitch, ResolvePitchExamples) {
    // Every case fits 12 + quantized(folded value) + note offset. With scale 1, span 4 and offset
    // 12, value 2 quantizes to 4, giving 28. Value 48 quantizes to 72 + 11 = 83, giving 95. Scale
    // 7 does not quantize, so 5 with offset -3 gives 14.
    EXPECT_EQ(resolvePitch(0, Part{}), 12);
    EXPECT_EQ(resolvePitch(48, Part{}), 60);
    EXPECT_EQ(resolvePitch(49, Part{}), 12);
    EXPECT_EQ(resolvePitch(7, partWith(1, 4)), 24);
    EXPECT_EQ(resolvePitch(48, partWith(1, 4)), 95);
    EXPECT_EQ(resolvePitch(13, partWith(0, 1)), 12);
    EXPECT_EQ(resolvePitch(5, partWith(7, 4, -3)), 14);
    EXPECT_EQ(resolvePitch(2, partWith(1, 4, 12)), 28);
}

// Across every scale and span, the folded range climbs strictly through the scale
// and wraps back to its bottom note one value past the top.
TEST(StepPitch, EveryScaleAndSpanClimbsThenWraps) {
    for (int scale = 0; scale <= 6; ++scale) {
        // Scale 0 leaves values unquantized, so the test uses all twelve semitones as its interval
        // list.
        const std::vector<int> iv =
            scale == 0 ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} : kScaleIntervals.at(scale);
        for (int span = 1; span <= 4; ++span) {
            const Part p = partWith(scale, span);
            const int top = span * 12;
            double prev = -1;
            for (int v = 0; v <= top; ++v) {
                const double pitch = resolvePitch(v, p);
                EXPECT_GT(pitch, prev) << scale << "/" << span << " value " << v;
                const int octave = v / static_cast<int>(iv.size());
                EXPECT_EQ(pitch, 12 + octave * 12 + iv[v % iv.size()]) << scale << "/" << span << " " << v;
                prev = pitch;
            }
            // One past the top folds to 0, which is pitch 12, and -1 folds to the top.
            EXPECT_EQ(resolvePitch(top + 1, p), 12) << scale << "/" << span;
            EXPECT_EQ(resolvePitch(-1, p), resolvePitch(top, p)) << scale << "/" << span;
        }
    }
}

TEST(StepPitch, ResolveStepKinds) {
    Part p = partWith(1, 4, 0);

    // Hold and rest keep neutral fields whatever the step's own accent, slide and velocity.
    for (double v : {254.0, 255.0}) {
        // noDraws shows that hold and rest never consult the random source.
        const StepResolution r = resolveStep(v, p, noDraws(), true, true, 0.5);
        EXPECT_EQ(r.action, v == 254 ? GateAction::Hold : GateAction::Rest);
        EXPECT_EQ(r.pitch, 0);
        EXPECT_FALSE(r.accent);
        EXPECT_FALSE(r.slide);
        EXPECT_EQ(r.velocity, 1.0);
    }

    const StepResolution note = resolveStep(7, p, noDraws(), true, false, 0.25);
    EXPECT_EQ(note.action, GateAction::Note);
    EXPECT_EQ(note.pitch, 24);
    EXPECT_TRUE(note.accent);
    EXPECT_FALSE(note.slide);
    EXPECT_EQ(note.velocity, 0.25);

    // A random step draws once with bound 64; a draw of 50 is raw value 2.
    ScriptedRng rng({50});
    const StepResolution rnd = resolveStep(253, p, rng.fn(), false, true, 0.75);
    EXPECT_EQ(rng.bounds, std::vector<double>{64});
    EXPECT_EQ(rnd.action, GateAction::Note);
    EXPECT_EQ(rnd.pitch, resolvePitch(2, p));
    EXPECT_TRUE(rnd.slide);
    EXPECT_EQ(rnd.velocity, 0.75);

    ScriptedRng low({47});
    // A draw below 48 is taken as the raw value unchanged.
    EXPECT_EQ(drawRandomRawPitch(low.fn()), 47);
}

TEST(StepPitch, GateOpensAndCloses) {
    struct Case {
        Gate in;
        double gateLength;
        Gate out;
    };
    // Each tick adds one to an open gate's count. Once the count reaches gateLength, the gate
    // closes and the count resets. So 4 + 1 = 5 stays open with length 6, while 5 + 1 = 6 closes.
    // A closed gate stays closed.
    const std::vector<Case> ticks = {
        {{true, 4}, 6, {true, 5}},
        {{true, 5}, 6, {false, 0}},
        {{true, 0}, 1, {false, 0}},
        {{false, 0}, 6, {false, 0}},
        {{true, 0}, 12, {true, 1}},
    };
    for (const auto& c : ticks) {
        const Gate g = tickGate(c.in, c.gateLength);
        EXPECT_EQ(g.gateOn, c.out.gateOn) << c.in.gateTimeCount << " / " << c.gateLength;
        EXPECT_EQ(g.gateTimeCount, c.out.gateTimeCount) << c.in.gateTimeCount << " / " << c.gateLength;
    }

    const Gate open{true, 3};
    // Note reopens with count 0, Rest closes with count 0, and Hold leaves the gate exactly as it
    // was.
    EXPECT_EQ(applyStepResolution(open, GateAction::Note).gateTimeCount, 0);
    EXPECT_TRUE(applyStepResolution(open, GateAction::Note).gateOn);
    EXPECT_FALSE(applyStepResolution(open, GateAction::Rest).gateOn);
    EXPECT_EQ(applyStepResolution(open, GateAction::Rest).gateTimeCount, 0);
    EXPECT_TRUE(applyStepResolution(open, GateAction::Hold).gateOn);
    EXPECT_EQ(applyStepResolution(open, GateAction::Hold).gateTimeCount, 3);
    EXPECT_TRUE(applyStepResolution(Gate{}, GateAction::Note).gateOn);
}

TEST(StepPitch, RowTools) {
    std::array<double, 16> row{};
    for (int i = 0; i < 16; ++i) row[i] = i;
    row[0] = 0;
    row[1] = 12;
    row[2] = 60;
    row[3] = 253;
    row[4] = 254;
    row[5] = 255;

    // Inversion maps a note v to 48 - v, so 12 becomes 36 and 60 becomes -12. The codes 253, 254
    // and 255 pass through, and the result is a new array.
    const auto inv = invertSteps(row);
    EXPECT_EQ(inv[0], 48);
    EXPECT_EQ(inv[1], 36);
    EXPECT_EQ(inv[2], -12);
    EXPECT_EQ(inv[3], 253);
    EXPECT_EQ(inv[4], 254);
    EXPECT_EQ(inv[5], 255);
    EXPECT_EQ(row[0], 0); // input untouched

    const auto retro = retrogradeSteps(row);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(retro[i], row[15 - i]);

    // Every step draws once with bound 64. A draw of 63 keeps each step as it was, while a draw of
    // 48 sets every step to 48.
    ScriptedRng keep(std::vector<double>(16, 63));
    EXPECT_EQ(randomizeSteps(row, keep.fn()), row);
    EXPECT_EQ(keep.bounds, std::vector<double>(16, 64));

    ScriptedRng all48(std::vector<double>(16, 48));
    std::array<double, 16> forty8;
    forty8.fill(48);
    EXPECT_EQ(randomizeSteps(row, all48.fn()), forty8);

    // Draws land on their own step in order; rests can become notes.
    std::vector<double> draws(16, 60);
    draws[5] = 7;
    ScriptedRng mixed(draws);
    const auto r = randomizeSteps(row, mixed.fn());
    EXPECT_EQ(r[5], 7);
    EXPECT_EQ(r[4], 254);

    std::array<double, 16> rests;
    rests.fill(255);
    EXPECT_EQ(clearSteps(), rests);
}
