// Drum and percussion builders, bar by bar with the technique named, the draws they
// take, and the sixteen drum patterns; the arithmetic against node.
#include <gtest/gtest.h>

#include <cmath>

#include "app/genmath/GenDrums.h"
#include "app/genmath/GenFrameTestUtil.h"
#include "app/genmath/GenTestUtil.h"
#include "chaos/ChRand.h"

namespace {

using namespace tv8::app::gen;

// dk turns a lane key into its index in the bar. Keys are case-sensitive, as SharedFunctions
// shows.
const GLane& laneOf(const GDrumBar& bar, const char* key)
{
    return bar[static_cast<std::size_t>(dk(key))];
}

// Always scans steps 0–15 in ascending order, whatever the bar's length, so results come back
// sorted.
std::vector<int> stepsOf(const GDrumBar& bar, const char* key)
{
    std::vector<int> out;
    for (int s = 0; s < 16; ++s)
        if (laneOf(bar, key).on[static_cast<std::size_t>(s)])
            out.push_back(s);
    return out;
}

// Builds nBars major Segs with root 0 over 16 steps. Kick lists that are missing or too short are
// padded with {0, 8} per bar, and snare lists with empty bars. resize also trims longer lists.
Analysis analysisOf(int nBars, std::vector<std::vector<double>> kicks = {}, std::vector<std::vector<double>> snares = {})
{
    Analysis a;
    a.bars.assign(static_cast<std::size_t>(nBars), {Seg{0, 16, 0, "maj"}});
    kicks.resize(static_cast<std::size_t>(nBars), {0, 8});
    snares.resize(static_cast<std::size_t>(nBars));
    a.kicks = kicks;
    a.snares = snares;
    return a;
}

} // namespace

// An empty script proves the "four" technique takes no draws at e 0.5.
TEST(GenDrums, NewFourOnTheFloorAtEnergyHalf)
{
    auto rng = tv8test::scripted({});
    GenRng fn = rng.fn();
    // The second value is T (0.8 throughout) and the third is the bar count. Cases always pass e
    // first.
    const DrumCtx ctx{0.5, 0.8, 1, false};
    const GDrumBar bar = drumsNewBar(ctx, analysisOf(1), 0, 16, "four", fn);
    EXPECT_EQ(*rng.draws, 0u);
    EXPECT_EQ(stepsOf(bar, "BD"), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(laneOf(bar, "BD").vel[4], 0.855);
    EXPECT_EQ(stepsOf(bar, "SD"), (std::vector<int>{4, 12}));
    EXPECT_EQ(laneOf(bar, "SD").vel[12], 0.812);
    EXPECT_EQ(stepsOf(bar, "OH"), (std::vector<int>{2, 6, 10, 14}));
    EXPECT_EQ(laneOf(bar, "OH").vel[6], 0.598);
    for (int s = 0; s < 16; ++s) {
        const bool open = s % 4 == 2;
        EXPECT_EQ(laneOf(bar, "CH").on[static_cast<std::size_t>(s)], !open) << s;
        if (!open) {
            // Closed hats sit on every step except the open-hat steps (s % 4 == 2). They sound at
            // 0.77 on the quarters and 0.47 between them.
            EXPECT_EQ(laneOf(bar, "CH").vel[static_cast<std::size_t>(s)], s % 4 == 0 ? 0.77 : 0.47) << s;
        }
    }
}

// Each row gives the technique, e, bar count and index, bar length, the scripted draws, optional
// analysis kicks, the expected BD, SD and CH steps, and the number of draws taken.
TEST(GenDrums, NewDrumRules)
{
    struct Case {
        const char* name;
        const char* technique;
        double e;
        int nBars, bar;
        double len;
        std::vector<double> draws;
        std::vector<std::vector<double>> kicks;
        std::vector<int> bd, sd, ch;
        std::size_t drawsTaken;
    };
    const Case cases[] = {
        {"half on 12 steps: snare on 6", "half", 0, 1, 0, 12, {}, {}, {0}, {6}, {0, 2, 4, 6, 8, 10}, 0},
        {"bass: kicks exactly where the analysis put them", "bass", 0, 1, 0, 8, {}, {{0, 3, 10}}, {0, 3, 10}, {2, 6},
         {0, 2, 4, 6}, 0},
        {"backbeat draws for the extra kick: below 0.5 adds 10", "backbeat", 0, 1, 0, 16, {0.4}, {}, {0, 8, 10},
         {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}, 1},
        {"backbeat without the extra kick", "backbeat", 0, 1, 0, 16, {0.5}, {}, {0, 8}, {4, 12},
         {0, 2, 4, 6, 8, 10, 12, 14}, 1},
        {"calm: hats every 4 and no fill on the last bar", "broken", -0.8, 2, 1, 16, {}, {}, {0, 6, 10}, {4, 12},
         {0, 4, 8, 12}, 0},
        {"the last bar fills from len - 3", "half", 0, 2, 1, 16, {}, {}, {0}, {8, 13, 14, 15},
         {0, 2, 4, 6, 8, 10, 12, 14}, 0},
        {"a 2-step last bar fills only steps within the grid", "half", 0, 2, 1, 2, {}, {}, {0}, {1, 0},
         {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rng = tv8test::scripted(c.draws);
        GenRng fn = rng.fn();
        const DrumCtx ctx{c.e, 0.8, c.nBars, false};
        const GDrumBar bar = drumsNewBar(ctx, analysisOf(c.nBars, c.kicks), c.bar, c.len, c.technique, fn);
        // Expected snares are sorted before comparing, because stepsOf returns ascending steps and
        // the 2-step case lists its fill as {1, 0}.
        auto sd = c.sd;
        std::sort(sd.begin(), sd.end());
        EXPECT_EQ(stepsOf(bar, "BD"), c.bd);
        EXPECT_EQ(stepsOf(bar, "SD"), sd);
        EXPECT_EQ(stepsOf(bar, "CH"), c.ch);
        EXPECT_EQ(*rng.draws, c.drawsTaken);
    }
    // The fill's velocities.
    auto rng = tv8test::scripted({});
    GenRng fn = rng.fn();
    const GDrumBar last = drumsNewBar({0, 0.8, 2, false}, analysisOf(2), 1, 16, "half", fn);
    EXPECT_EQ(laneOf(last, "SD").vel[13], 0.55);
    EXPECT_EQ(laneOf(last, "SD").vel[14], 0.65);
    EXPECT_EQ(laneOf(last, "SD").vel[15], 0.75);
}

// The idea has kicks on 0 and 8, snares on 4 and 12, and off-beat closed hats. Its snare velocity
// of 1.7 must come back as 1.0.
TEST(GenDrums, DevelopedDrumsNeverLoseTheIdeasKickAndSnare)
{
    GDrumBar idea;
    for (int s : {0, 8})
        idea[static_cast<std::size_t>(dk("BD"))].on[static_cast<std::size_t>(s)] = true;
    for (int s : {4, 12})
        idea[static_cast<std::size_t>(dk("SD"))].on[static_cast<std::size_t>(s)] = true;
    for (int s : {2, 6, 10, 14})
        idea[static_cast<std::size_t>(dk("CH"))].on[static_cast<std::size_t>(s)] = true;
    idea[static_cast<std::size_t>(dk("SD"))].vel[4] = 1.7;
    // A seeded generator runs 400 × 5 = 2000 bars. k % 4 cycles the bar index, so the last bar of
    // four is included.
    const DrumCtx ctx{0.1, 0.8, 4, false};
    GenRng rng = tv8::chaos::chRand(99);
    int gated = 0;
    for (int k = 0; k < 400; ++k)
        for (const char* t : {"hats", "ghost", "fill", "open", "keep"}) {
            const GDrumBar bar = drumsDevBar(ctx, idea, analysisOf(4), k % 4, 16, t, rng);
            for (int s : {0, 8})
                ASSERT_TRUE(laneOf(bar, "BD").on[static_cast<std::size_t>(s)]);
            for (int s : {4, 12})
                ASSERT_TRUE(laneOf(bar, "SD").on[static_cast<std::size_t>(s)]);
            ASSERT_EQ(laneOf(bar, "SD").vel[4], 1.0);
            // A bar counts as gated when it has only the idea's two kicks and at most four closed
            // hats. Over 1200 of 2000 is required, leaving room below the stated four in five.
            gated += stepsOf(bar, "BD").size() == 2 && stepsOf(bar, "CH").size() <= 4;
        }
    EXPECT_GT(gated, 1200) << "about four bars in five pass no further than the gate";
}

// The idea has a kick on 0, closed hats on 1, 2 and 4, and an open hat on 6. Every case scripts
// exactly the draws it expects to be consumed.
TEST(GenDrums, DevelopedDrumDraws)
{
    GDrumBar idea;
    idea[static_cast<std::size_t>(dk("BD"))].on[0] = true;
    for (int s : {1, 2, 4})
        idea[static_cast<std::size_t>(dk("CH"))].on[static_cast<std::size_t>(s)] = true;
    idea[static_cast<std::size_t>(dk("OH"))].on[6] = true;
    struct Case {
        const char* name;
        const char* technique;
        double e;
        std::vector<double> draws;
        std::size_t taken;
        std::vector<int> bd, ch, oh;
    };
    // Keep draws (CH 1, 2, 4, then OH 6; 0.91 keeps at T 0.8), then the gate.
    const Case cases[] = {
        {"the gate below T ends the bar", "ghost", 0, {0.95, 0.1, 0.1, 0.1, 0.5}, 5, {0}, {2, 4}, {6}},
        {"ghost: three draws after the gate", "ghost", 0, {0.1, 0.1, 0.1, 0.1, 0.9, 0.1, 0.9, 0.1}, 8, {0, 6, 14},
         {1, 2, 4}, {6}},
        {"open: two draws, OH on and CH off", "open", 0, {0.1, 0.1, 0.1, 0.1, 0.9, 0.1, 0.7}, 7, {0}, {1, 2, 4},
         {6}},
        {"calm hats: one draw per off-beat hat", "keep", -0.5, {0.1, 0.1, 0.1, 0.1, 0.9, 0.5, 0.7}, 7, {0}, {2, 4},
         {6}},
        {"busier hats at e > 0.35: every step", "keep", 0.4, {0.1, 0.1, 0.1, 0.1, 0.9}, 5, {0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {6}},
    };
    // The first case takes 5 draws. 0.95 drops CH 1, three draws of 0.1 keep CH 2, CH 4 and OH 6,
    // and the gate of 0.5 stops the bar before any technique draw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rng = tv8test::scripted(c.draws);
        GenRng fn = rng.fn();
        // A gate of 0.9 lets the technique run. Ghost then takes three more draws and adds kicks
        // on 6 and 14. Open takes two.
        const GDrumBar bar = drumsDevBar({c.e, 0.8, 1, false}, idea, analysisOf(1), 0, 16, c.technique, fn);
        EXPECT_EQ(*rng.draws, c.taken);
        EXPECT_EQ(stepsOf(bar, "BD"), c.bd);
        EXPECT_EQ(stepsOf(bar, "CH"), c.ch);
        EXPECT_EQ(stepsOf(bar, "OH"), c.oh);
    }
}

// Every case gets the same four scripted draws {0.1, 0.9, 0.9, 0.1}, but only the rim case uses
// them, putting RS on 3 and 14.
TEST(GenDrums, PercussionRules)
{
    struct Case {
        const char* name;
        const char* technique;
        double e;
        int nBars, bar;
        double len;
        std::vector<std::vector<double>> snares;
        std::vector<int> hc, rs, rd, cy, ht, lt;
        std::size_t draws;
    };
    // Without analysis snares the clap falls on positions 4 and 12, scaled to the 8-step bar as
    // steps 2 and 6. The toms need a last bar with room: one bar, or a 4-step last bar, gives
    // none.
    const Case cases[] = {
        {"e 0.3 claps on the snare steps even with ride", "ride", 0.3, 1, 0, 16, {{5, 13}}, {5, 13}, {}, {0, 4, 8, 12},
         {0}, {}, {}, 0},
        {"e 0.1 ride: no claps and no rim", "ride", 0.1, 1, 0, 16, {{4, 12}}, {}, {}, {0, 4, 8, 12}, {}, {}, {}, 0},
        {"clap without analysis snares: positions 4 and 12", "clap", 0, 1, 0, 8, {}, {2, 6}, {}, {}, {}, {}, {}, 0},
        {"rim: four draws", "rim", 0, 1, 0, 16, {}, {}, {3, 14}, {}, {}, {}, {}, 4},
        {"crash on an odd bar: claps only", "crash", 0, 4, 1, 16, {{4, 12}}, {12}, {}, {}, {}, {}, {}, 0},
        {"toms on the last bar", "toms", 0, 2, 1, 16, {}, {}, {}, {}, {}, {10, 11}, {14, 15}, 0},
        {"toms on one bar: no last bar", "toms", 0, 1, 0, 16, {}, {}, {}, {}, {}, {}, {}, 0},
        {"toms on a 4-step last bar: no room", "toms", 0, 2, 1, 4, {}, {}, {}, {}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rng = tv8test::scripted({0.1, 0.9, 0.9, 0.1});
        GenRng fn = rng.fn();
        const GDrumBar bar = percBar({c.e, 0.8, c.nBars, false}, GDrumBar{}, analysisOf(c.nBars, {}, c.snares), c.bar,
                                     c.len, c.technique, fn);
        EXPECT_EQ(stepsOf(bar, "HC"), c.hc);
        EXPECT_EQ(stepsOf(bar, "RS"), c.rs);
        EXPECT_EQ(stepsOf(bar, "RD"), c.rd);
        EXPECT_EQ(stepsOf(bar, "CY"), c.cy);
        EXPECT_EQ(stepsOf(bar, "HT"), c.ht);
        EXPECT_EQ(stepsOf(bar, "LT"), c.lt);
        EXPECT_EQ(*rng.draws, c.draws);
    }
}

// The cymbal is placed on step 0 of bars 0 and 2 only. The clap lands on 12 in every bar.
TEST(GenDrums, CrashMarksEveryEvenBar)
{
    for (int b = 0; b < 4; ++b) {
        auto rng = tv8test::scripted({});
        GenRng fn = rng.fn();
        const GDrumBar bar = percBar({0, 0.8, 4, false}, GDrumBar{}, analysisOf(4), b, 16, "crash", fn);
        EXPECT_EQ(stepsOf(bar, "CY"), b % 2 == 0 ? std::vector<int>{0} : std::vector<int>{}) << b;
        EXPECT_EQ(stepsOf(bar, "HC"), std::vector<int>{12}) << b;
    }
}

// Keep draws run in lane order, so LT takes 0.95 (dropped) and RS takes 0.2 (kept). The third
// draw, 0.5, is the gate, making three draws.
TEST(GenDrums, PercussionOfTheIdeaIsKeptByChanceThenGated)
{
    GDrumBar idea;
    idea[static_cast<std::size_t>(dk("RS"))].on[3] = true;
    idea[static_cast<std::size_t>(dk("RS"))].vel[3] = 0.1234;
    idea[static_cast<std::size_t>(dk("LT"))].on[9] = true;
    // LT before RS in the lane order; kept below 0.9 at T 0.8; then the gate.
    auto rng = tv8test::scripted({0.95, 0.2, 0.5});
    GenRng fn = rng.fn();
    const GDrumBar bar = percBar({0.9, 0.8, 1, true}, idea, analysisOf(1), 0, 16, "rim", fn);
    EXPECT_EQ(*rng.draws, 3u);
    EXPECT_TRUE(stepsOf(bar, "LT").empty());
    EXPECT_EQ(stepsOf(bar, "RS"), std::vector<int>{3});
    // The kept rim shot comes back at velocity 0.2 rather than the idea's 0.1234.
    EXPECT_EQ(laneOf(bar, "RS").vel[3], 0.2);
}

// Three row kinds are read. "vel" checks drumVel(k, e). "beat" checks R(t) and whether onBeat(t)
// matches a "1". Any other tag is read as a posStep triple. All comparisons are by bit pattern.
TEST(GenDrums, ArithmeticAgreesWithNode)
{
    const auto rows = tv8test::genRows("drumvel_vectors.txt");
    ASSERT_GT(rows.size(), 900u) << "reference data missing";
    using tv8test::bitsOf;
    using tv8test::fromHex;
    for (const auto& r : rows) {
        if (r[0] == "vel") {
            const double e = fromHex(r[1]), k = fromHex(r[2]);
            EXPECT_EQ(bitsOf(drumVel(k, e)), bitsOf(fromHex(r[3]))) << e << " " << k;
        } else if (r[0] == "beat") {
            const double t = fromHex(r[1]);
            EXPECT_EQ(bitsOf(R(t)), bitsOf(fromHex(r[2]))) << t;
            EXPECT_EQ(onBeat(t), r[3] == "1") << t;
        } else {
            EXPECT_EQ(bitsOf(posStep(fromHex(r[1]), fromHex(r[2]))), bitsOf(fromHex(r[3])));
        }
    }
}
