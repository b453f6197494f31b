// Motif and melody builders: the motif's rhythm, contour and pitches; answers,
// restatements, phrase letters, edits and the finish; the draws; node's arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "app/genmath/GenMelody.h"
#include "app/genmath/GenTestUtil.h"

namespace {

using namespace tv8::app::gen;
using V = std::vector<double>;

// nBars bars of `len` steps in C major, one Seg per bar with the given roots ("maj").
struct MelRig {
    Proj proj;
    Analysis a;

    explicit MelRig(int nBars, double len = 16, V roots = {})
    {
        proj.nBars = nBars;
        proj.len.fill(len);
        roots.resize(static_cast<std::size_t>(nBars), 0);
        for (int b = 0; b < nBars; ++b)
            a.bars.push_back({Seg{0, len, roots[static_cast<std::size_t>(b)], "maj"}});
        a.accent.fill(0);
    }

    GLine motif(double v, double e, std::vector<double> draws, std::size_t wantDraws, double len = 16, int bar = 0)
    {
        auto rng = tv8test::scripted(std::move(draws));
        GenRng fn = rng.fn();
        GLine out = mkMotif(a, {v, e}, bar, fn, 60, 81, len);
        EXPECT_EQ(*rng.draws, wantDraws);
        return out;
    }

    std::vector<GLine> melody(const std::string& t, std::vector<double> draws, std::size_t wantDraws,
                              const std::vector<GLine>* source = nullptr, double v = 0, double e = 0,
                              double target = 0.8, double rest = 0.99)
    {
        auto rng = tv8test::scripted(std::move(draws), rest);
        GenRng fn = rng.fn();
        auto out = devMelody(a, {v, e}, proj, source, fn, t, target);
        EXPECT_EQ(*rng.draws, wantDraws) << t;
        EXPECT_EQ(out.size(), static_cast<std::size_t>(proj.nBars));
        return out;
    }
};

V field(const GLine& l, double GNote::*f)
{
    V out;
    for (const auto& n : l)
        out.push_back(n.*f);
    return out;
}

// Draws that make a motif of notes at exactly the given steps of a 16-step bar whose
// accent is 0 (a chance of 0.09 at e = -1 and more above): 0.05 for a note, 0.9 for none.
std::vector<double> rhythm(const V& steps)
{
    std::vector<double> d;
    for (int t = 1; t < 16; ++t)
        d.push_back(std::find(steps.begin(), steps.end(), t) != steps.end() ? 0.05 : 0.9);
    return d;
}

std::vector<double> concat(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(GenMotif, RhythmAndTopUp)
{
    MelRig r(1);
    EXPECT_TRUE(r.motif(0, 0, {}, 1, 0).empty()) << "len 0: only the contour draw";
    EXPECT_TRUE(r.motif(0.5, 0, {}, 0, -3).empty());
    EXPECT_EQ(r.motif(0.5, 0, {}, 0, 1).size(), 1u);
    // len 3: steps 1 and 2 draw; no top-up below len 4.
    EXPECT_EQ(field(r.motif(0.5, 0, {0.9, 0.9}, 2, 3), &GNote::start), V{0});
    // len 16 with one note drawn: tops up to three at distinct steps; 0.5 → 8 twice.
    // Then one draw per later note, and a second one for each (0.99 is not below 0.68).
    const GLine l = r.motif(0.5, 0, concat(rhythm({}), {0.5, 0.5, 0.2}), 15 + 3 + 2 * 2);
    EXPECT_EQ(field(l, &GNote::start), (V{0, 4, 8}));
}

TEST(GenMotif, FirstPitchByContour)
{
    struct Case {
        const char* name;
        double v;
        std::vector<double> contourDraw;
        double root;
        const char* quality;
        double first;
    };
    const Case cases[] = {
        {"rise", 0.31, {}, 0, "maj", 67},     {"fall", -0.31, {}, 0, "maj", 72},
        {"arch", 0, {0.1}, 0, "maj", 72},     {"wave", 0.3, {0.3}, 0, "maj", 72},
        {"rise on A minor", 0.5, {}, 9, "min", 69},
    };
    for (const auto& c : cases) {
        MelRig r(1);
        r.a.bars[0] = {Seg{0, 16, c.root, c.quality}};
        const GLine l = r.motif(c.v, 0, c.contourDraw, c.contourDraw.size(), 1);
        ASSERT_FALSE(l.empty()) << c.name;
        EXPECT_EQ(l[0].pitch, c.first) << c.name;
    }
}

TEST(GenMotif, ContoursMoveByScaleStepsAndFoldOnce)
{
    MelRig r(1);
    // Four notes at 0, 4, 8, 12; steps of one (draw 0.5) or two/three (0.7 then the size).
    const auto shape = [&](double v, std::vector<double> contour, std::vector<double> moves) {
        auto draws = concat(concat(rhythm({4, 8, 12}), contour), moves);
        return field(r.motif(v, 0, draws, draws.size()), &GNote::pitch);
    };
    EXPECT_EQ(shape(0.5, {}, {0.5, 0.7, 0.1, 0.7, 0.9}), (V{67, 69, 72, 77})) << "rise: 1, 2, 3 steps";
    EXPECT_EQ(shape(0, {0.1}, {0.5, 0.5, 0.5}), (V{72, 74, 72, 71})) << "arch: up, down, down";
    EXPECT_EQ(shape(0, {0.4}, {0.5, 0.5, 0.5}), (V{72, 74, 72, 74})) << "wave: up, down, up";
    // Over the top: 79 + 2 steps = 83 > 81 folds three scale steps down to 77.
    EXPECT_EQ(shape(0.5, {}, {0.7, 0.9, 0.7, 0.9, 0.7, 0.9}), (V{67, 72, 77, 77}));
    EXPECT_EQ(shape(0.5, {}, {0.7, 0.9, 0.7, 0.9, 0.7, 0.1}), (V{67, 72, 77, 81})) << "81 is not above";
    // Under the bottom: fall from 72 reaches 57 < 60 and folds up to 62.
    EXPECT_EQ(shape(-0.5, {}, {0.7, 0.9, 0.7, 0.9, 0.7, 0.9}), (V{72, 67, 62, 62}));
    EXPECT_EQ(scaleStep(67, 1, variationScale(r.a)), 69);
    EXPECT_EQ(scaleStep(69, 1, variationScale(r.a)), 71);
}

TEST(GenMotif, Velocities)
{
    MelRig r(1);
    struct Case {
        double e, on, off;
    };
    for (const Case& c : {Case{0, 0.82, 0.72}, Case{1, 0.94, 0.84}, Case{-1, 0.7, 0.6}}) {
        auto draws = concat(rhythm({3, 4}), {0.5, 0.5});
        const GLine l = r.motif(0.5, c.e, draws, draws.size());
        ASSERT_EQ(field(l, &GNote::start), (V{0, 3, 4})) << c.e;
        EXPECT_EQ(l[0].velocity, c.on) << c.e;
        EXPECT_EQ(l[1].velocity, c.off) << c.e;
        EXPECT_EQ(l[2].length, 99);
    }
}

TEST(GenMelody, IntervalsRangesAndAnswers)
{
    MelRig r(5, 16, {0, 7, 5, 6, 11});
    const std::pair<int, double> intervals[] = {{0, 0}, {1, -5}, {2, 5}, {3, 6}, {4, -1}};
    for (const auto& [bar, want] : intervals)
        EXPECT_EQ(barInterval(r.a, 0, bar), want) << bar;
    EXPECT_EQ(melodyRange({0.5, 0}).low, 62);
    EXPECT_EQ(melodyRange({0.5, 0}).high, 83);
    EXPECT_EQ(melodyRange({-0.5, 0}).low, 59);
    EXPECT_EQ(melodyRange({-0.5, 0}).high, 80);
    const GLine answer = answerLine(r.a, 0, 16, {{0, 1, 64, 1}, {4, 1, 67, 1}, {8, 1, 65, 1}, {16, 1, 50, 1}});
    EXPECT_EQ(field(answer, &GNote::pitch), (V{64, 61, 60}));
    EXPECT_TRUE(answerLine(r.a, 0, 16, {{16, 1, 64, 1}}).empty());
}

TEST(GenMelody, TheFinishDedupesCutsAndFits)
{
    MelRig r(1);
    const std::vector<GLine> close = {{{4.001, 1, 64, 0.5}, {4.004, 1, 67, 0.5}}};
    EXPECT_EQ(r.melody("vary", {0.1}, 1, &close)[0].size(), 1u);
    const std::vector<GLine> apart = {{{4.004, 1, 64, 0.5}, {4.006, 1, 67, 0.5}}};
    EXPECT_EQ(r.melody("vary", {0.1}, 1, &apart)[0].size(), 2u);
    // A kept bar is fitted into the range and recut.
    const std::vector<GLine> low = {{{0, 2, 40, 0.5}, {8, 2, 43, 0.5}, {17, 1, 60, 0.5}}};
    const GLine kept = r.melody("vary", {0.1}, 1, &low)[0];
    EXPECT_EQ(field(kept, &GNote::pitch), (V{64, 67}));
    EXPECT_EQ(field(kept, &GNote::length), (V{2, 2})) << "cut to the next onset, never lengthened";
    EXPECT_EQ(field(kept, &GNote::velocity), (V{0.5, 0.5}));
}

TEST(GenMelody, EditsOfTheIdeasLine)
{
    struct Case {
        const char* name;
        const char* technique;
        GLine src;
        double e;
        std::vector<double> draws;
        std::size_t wantDraws;
        V starts, pitches;
    };
    const GLine line = {{0, 4, 64, 0.8}, {3, 1, 65, 0.8}, {4, 4, 67, 0.8}};
    const Case cases[] = {
        {"vary: off-beat notes draw, a moved note draws again", "vary", line, 0, {0.9, 0.1, 0.2}, 3, {0, 3, 4},
         {64, 67, 67}},
        {"sequence in the first melodic bar falls back to vary", "sequence", line, 0, {0.9, 0.5}, 2, {0, 3, 4},
         {64, 65, 67}},
        {"answer without a previous line falls back to vary", "answer", line, 0, {0.9, 0.1, 0.7}, 3, {0, 3, 4},
         {64, 64, 67}},
        {"ornament: one draw per gap of 2 or more", "ornament", {{0, 4, 64, 0.8}, {4, 4, 67, 0.8}}, 0, {0.9, 0.1}, 2,
         {0, 1, 4}, {64, 65, 67}},
        {"vary at e > 0.2 also ornaments", "vary", {{0, 4, 64, 0.8}, {4, 4, 67, 0.8}}, 0.3, {0.9, 0.1}, 2,
         {0, 1, 4}, {64, 65, 67}},
        {"fill never ornaments", "fill", {{0, 4, 64, 0.8}, {4, 4, 67, 0.8}}, 0.3, {0.9}, 1, {0, 4}, {64, 67}},
        {"simplify: later off-beat notes draw", "simplify", line, 0, {0.9, 0.6}, 2, {0, 4}, {64, 67}},
        {"e < -0.45 simplifies any edit", "fill", line, -0.5, {0.9, 0.9, 0.6}, 3, {0, 4}, {64, 67}},
        {"e < -0.45 leaves a kept bar whole", "fill", line, -0.5, {0.1}, 1, {0, 3, 4}, {64, 65, 67}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MelRig r(1);
        const std::vector<GLine> source = {c.src};
        const GLine out = r.melody(c.technique, c.draws, c.wantDraws, &source, 0, c.e)[0];
        EXPECT_EQ(field(out, &GNote::start), c.starts);
        EXPECT_EQ(field(out, &GNote::pitch), c.pitches);
    }
    // The passing note's length and velocity.
    MelRig r(1);
    const std::vector<GLine> pair = {{{0, 4, 64, 0.8}, {4, 4, 62, 0.8}}};
    const GLine out = r.melody("ornament", {0.9, 0.1}, 2, &pair)[0];
    EXPECT_EQ(out[1].start, 1);
    EXPECT_EQ(out[1].pitch, 62) << "one scale step down toward 62";
    EXPECT_EQ(out[1].velocity, 0.85 * 0.8);
    EXPECT_EQ(out[1].length, 1);
}

TEST(GenMelody, RestatementsAndAnswersOfADevelopedMelodyAreNotEdited)
{
    MelRig r(3, 16, {0, 5, 0});
    const std::vector<GLine> source = {{{0, 4, 64, 0.8}, {3, 1, 65, 0.8}, {8, 4, 67, 0.8}},
                                       {{0, 4, 60, 0.8}, {3, 1, 62, 0.8}},
                                       {{0, 4, 60, 0.8}, {5, 1, 62, 0.8}}};
    // Bar 0 kept; bar 1 "sequence": bar 0 up a fourth, no edit draws even at e -0.5.
    const auto seq = r.melody("sequence", {0.1, 0.9, 0.1}, 3, &source, 0, -0.5);
    EXPECT_EQ(field(seq[1], &GNote::start), (V{0, 3, 8}));
    EXPECT_EQ(seq[1][0].pitch, 69);
    // "answer": bar 1 answers bar 0, no edit draws.
    const auto ans = r.melody("answer", {0.1, 0.9, 0.1}, 3, &source, 0, -0.5);
    EXPECT_EQ(field(ans[1], &GNote::start), (V{0, 3, 8}));
}

TEST(GenMelody, NewMelodyShapes)
{
    // Motif of bar 0: notes at 0, 3 and 9, contour "rise" (v 0.5: range 62..83, first
    // pitch 72), moves of one scale step: 72, 74, 76. No other draws.
    const auto motifDraws = concat(rhythm({3, 9}), {0.5, 0.5});
    for (const char* t : {"answer", "AABA", "develop", "sequence"}) {
        SCOPED_TRACE(t);
        MelRig r(4, 16, {0, 0, 5, 0});
        const auto out = r.melody(t, motifDraws, motifDraws.size(), nullptr, 0.5);
        ASSERT_EQ(field(out[0], &GNote::pitch), (V{72, 74, 76}));
        EXPECT_EQ(field(out[0], &GNote::start), (V{0, 3, 9}));
        const GLine a1 = answerLine(r.a, 1, 16, out[0]);
        EXPECT_EQ(field(out[1], &GNote::start), field(a1, &GNote::start));
        EXPECT_EQ(out[1][0].pitch, 72) << "the answer pivots on the first pitch";
        if (std::string(t) == "answer") {
            EXPECT_EQ(field(out[2], &GNote::start), field(answerLine(r.a, 2, 16, out[1]), &GNote::start));
        } else {
            // Bar 2 restates the motif on F: five semitones up.
            EXPECT_EQ(field(out[2], &GNote::start), (V{0, 3, 9}));
            EXPECT_EQ(out[2][0].pitch, 77);
        }
        EXPECT_EQ(out[3].size(), 3u) << "bar 3 answers bar 2";
    }
}

TEST(GenMelody, AnEmptyMotifLeavesOnlyFreshMotifsToSing)
{
    // A bar 0 of length 0 has an empty motif (only its contour draw at v 0).
    for (const char* t : {"answer", "develop", "sequence"}) {
        MelRig r(4);
        r.proj.len[0] = 0;
        const auto out = r.melody(t, {0.5}, 1, nullptr, 0);
        for (const auto& bar : out)
            EXPECT_TRUE(bar.empty()) << t;
    }
    MelRig r(4);
    r.proj.len[0] = 0;
    // AABA: A (bar 1) restates the empty motif; B (bar 2) makes a fresh one; bar 3 then
    // answers bar 2.
    const auto draws = concat({0.5}, concat(rhythm({4, 8}), {0.5, 0.5, 0.5}));
    const auto out = r.melody("AABA", draws, draws.size(), nullptr, 0);
    EXPECT_TRUE(out[0].empty());
    EXPECT_TRUE(out[1].empty());
    EXPECT_EQ(field(out[2], &GNote::start), (V{0, 4, 8}));
    EXPECT_EQ(out[3].size(), 3u);
}

TEST(GenMelody, ADevelopedMelodyKeepsItsSilentStartAndFillsLaterGaps)
{
    MelRig r(4);
    const std::vector<GLine> source = {{}, {{0, 4, 64, 0.8}, {8, 4, 67, 0.8}}, {}, {}};
    // Bar 1 kept (0.1); bar 2 restates bar 1 (even); bar 3 answers bar 2 (odd).
    const auto out = r.melody("vary", {0.1}, 1, &source);
    EXPECT_TRUE(out[0].empty());
    EXPECT_EQ(field(out[1], &GNote::pitch), (V{64, 67}));
    EXPECT_EQ(field(out[2], &GNote::pitch), (V{64, 67}));
    EXPECT_EQ(field(out[3], &GNote::start), (V{0, 8}));
    // Every source list empty: a motif for bar 0, then like a new melody.
    const std::vector<GLine> empty(4);
    const auto draws = concat(rhythm({4, 8}), {0.5, 0.5, 0.5});
    const auto fresh = r.melody("vary", draws, draws.size(), &empty, 0);
    EXPECT_EQ(field(fresh[0], &GNote::start), (V{0, 4, 8}));
    EXPECT_EQ(fresh[3].size(), 3u);
}

TEST(GenMelody, TheLastBarOfANewMelodyCloses)
{
    // A one-bar idea: the motif bar is never closed (the rule needs b = nBars - 1 >= 1).
    MelRig one(1);
    const auto draws = concat(rhythm({3, 9}), {0.5, 0.5});
    const auto solo = one.melody("AABA", draws, draws.size(), nullptr, 0.5);
    EXPECT_EQ(solo[0].back().pitch, 76) << "not snapped to the root";
    // Three bars, bar 0 silent: bar 2 (B, the last) makes a motif and closes on the root.
    MelRig three(3);
    three.proj.len[0] = 0;
    const auto d3 = concat({0.5}, concat(rhythm({3, 9}), {0.5, 0.5, 0.5}));
    const auto out = three.melody("AABA", d3, d3.size(), nullptr, 0);
    ASSERT_FALSE(out[2].empty());
    EXPECT_EQ(std::fmod(out[2].back().pitch, 12), 0) << "the last note on the root";
}

TEST(GenMelody, ArithmeticAgreesWithNode)
{
    using tv8test::bitsOf;
    using tv8test::fromHex;
    int rows = 0;
    for (const auto& r : tv8test::genRows("melody_vectors.txt")) {
        ++rows;
        if (r[0] == "key") {
            const double x = fromHex(r[1]);
            EXPECT_EQ(bitsOf(R(100 * x)), bitsOf(fromHex(r[2]))) << x;
            continue;
        }
        const double v = fromHex(r[1]), e = fromHex(r[2]);
        const MelodyRange range = melodyRange({v, e});
        EXPECT_EQ(bitsOf(range.low), bitsOf(fromHex(r[3])));
        EXPECT_EQ(bitsOf(range.high), bitsOf(fromHex(r[4])));
        EXPECT_EQ(bitsOf(melodyLegato(e)), bitsOf(fromHex(r[5])));
        EXPECT_EQ(bitsOf(noteVel(0.72 + 0.12 * e, 0)), bitsOf(fromHex(r[6])));
        EXPECT_EQ(bitsOf(noteVel(0.72 + 0.12 * e, 1)), bitsOf(fromHex(r[7])));
    }
    EXPECT_GT(rows, 200);
}
