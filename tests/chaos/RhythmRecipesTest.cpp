#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chaos/ChaosTestUtil.h"
#include "chaos/Live.h"
#include "chaos/Recipe.h"

using namespace tv8::chaos;
using tv8test::CountingRng;
using tv8test::lineAnalysis;

namespace {

using Ds = std::vector<double>;

const RecipeFn& rhythm(const std::string& id)
{
    for (const auto& [name, fn] : rhythmRecipes())
        if (name == id)
            return fn;
    throw std::runtime_error("no recipe " + id);
}

std::optional<Recipe> run(const std::string& id, const Analysis& a, CountingRng& c, double amount)
{
    Rng rng = c.fn();
    return rhythm(id)(a, rng, amount, {}, {}, {});
}

Ds onsetsOf(const Recipe& r)
{
    Ds out;
    for (const Ev& e : *r.events)
        out.push_back(e.s);
    return out;
}

Ds lengthsOf(const Recipe& r)
{
    Ds out;
    for (const Ev& e : *r.events)
        out.push_back(e.l);
    return out;
}

// Onsets 0, 2, 3, 8, 12: gaps 2, 1, 5, 4, 4.
Analysis five()
{
    return lineAnalysis({60, 62, 64, 65, 67}, {0, 2, 3, 8, 12});
}

TEST(RhythmRecipes, TheTableFollowsTheCatalogue)
{
    const auto& names = algoNames("rhythm");
    ASSERT_EQ(rhythmRecipes().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rhythmRecipes()[i].first, names[i].first);
}

TEST(RhythmRecipes, DrawCountsAndTooShortLines)
{
    const auto two = lineAnalysis({60, 62}, {0, 4});
    struct Case {
        const char* id;
        double amount;
        std::size_t draws;
    };
    const Case cases[] = {
        {"swap", 0.1, 8}, {"swap", 1, 8}, {"rotate", 0.5, 1}, {"retro", 0.5, 0}, {"displace", 0.5, 1},
        {"even", 0.5, 0}, // uneven gaps: no cluster draw
        {"push", 1, 3},   // the eighth at 2 and the beats at 8 and 12
    };
    for (const auto& c : cases) {
        CountingRng rng({0.3});
        ASSERT_TRUE(run(c.id, five(), rng, c.amount)) << c.id;
        EXPECT_EQ(rng.draws, c.draws) << c.id << " at " << c.amount;
    }
    for (const char* id : {"swap", "rotate", "retro", "even"}) {
        CountingRng rng;
        EXPECT_FALSE(run(id, two, rng, 1)) << id;
        EXPECT_EQ(rng.draws, 0u) << id;
    }
    CountingRng evenRng;
    ASSERT_TRUE(run("even", lineAnalysis({60, 62, 64, 65}, {0, 4, 8, 12}), evenRng, 0.5));
    EXPECT_EQ(evenRng.draws, 1u); // the cluster case
}

TEST(Swap, BelowPoint67OnlyNeighboursTrade)
{
    // Draw r1 = 0.3 picks k = floor(0.3 * 4) = 1 every round: gaps 1 and 2 trade back and forth.
    CountingRng rng({0.3});
    const auto r = run("swap", five(), rng, 0.3); // swaps = round(1.5) = 2: two trades cancel
    EXPECT_EQ(onsetsOf(*r), (Ds{0, 2, 3, 8, 12}));
    CountingRng one({0.3});
    EXPECT_EQ(onsetsOf(*run("swap", five(), one, 0.1)), (Ds{0, 2, 7, 8, 12})); // one trade: gaps 2, 5, 1, 4, 4
    CountingRng wide({0.0, 0.99});
    // At 0.67 and above r2 picks the second gap freely: gaps[0] and gaps[4] trade.
    EXPECT_EQ(onsetsOf(*run("swap", five(), wide, 0.67)), (Ds{0, 4, 5, 10, 14}));
    EXPECT_EQ(run("swap", five(), wide, 0.67)->sentence, "Same notes; your own rhythm values in a new order.");
}

TEST(Rotate, NeverByZero)
{
    for (double r : {0.0, 0.5, 0.99}) {
        for (double amount : {0.0, 0.1, 1.0}) {
            CountingRng rng({r});
            const auto out = run("rotate", five(), rng, amount);
            EXPECT_NE(onsetsOf(*out), (Ds{0, 2, 3, 8, 12})) << r << " " << amount;
        }
    }
    CountingRng rng({0.5}); // k0 = floor(4 * 0.5) + 1 = 3; s = round(3 * 0.5) = 2
    const auto out = run("rotate", five(), rng, 0.5);
    EXPECT_EQ(out->sentence, "Same notes; the rhythm starts from its 3. value, so the accents land elsewhere.");
    EXPECT_EQ(onsetsOf(*out), (Ds{0, 5, 9, 13, 15}));
}

TEST(Backwards, ReversesTheEndOrAllGaps)
{
    CountingRng rng;
    auto all = run("retro", five(), rng, 1);
    EXPECT_EQ(onsetsOf(*all), (Ds{0, 4, 8, 13, 14}));
    EXPECT_EQ(all->sentence, "Same notes; the rhythm played backwards.");
    auto end = run("retro", five(), rng, 0.1); // k = 2: gaps 2, 1, 5, 4, 4 -> the last two stay equal
    EXPECT_EQ(end->sentence, "Same notes; the end of the rhythm played backwards.");
    auto three = run("retro", lineAnalysis({60, 62, 64}, {0, 1, 4}), rng, 0.1); // gaps 1, 3, 12 -> 1, 12, 3
    EXPECT_EQ(onsetsOf(*three), (Ds{0, 1, 13}));
}

TEST(Displace, CandidatesAndSentences)
{
    CountingRng rng;
    EXPECT_FALSE(run("displace", lineAnalysis({60, 62, 64}, {0, 8, 15}), rng, 1)); // first 0, last len - 1
    EXPECT_EQ(rng.draws, 0u);
    // Candidates +1, -1, +2, -2 at amount 0.3 (maxShift 2): the last draw picks -2.
    CountingRng late({0.99});
    const auto r = run("displace", lineAnalysis({60, 62, 64}, {4, 6, 8}), late, 0.3);
    EXPECT_EQ(onsetsOf(*r), (Ds{2, 4, 6}));
    EXPECT_EQ(r->sentence, "The whole line moved 2 sixteenths earlier against the beat.");
    CountingRng first({0.0});
    EXPECT_EQ(run("displace", lineAnalysis({60, 62, 64}, {4, 6, 8}), first, 0.3)->sentence,
              "The whole line moved 1 sixteenth later against the beat.");
}

TEST(Even, SpreadsOrClusters)
{
    // Even line -> clusters: m = 2 centres 0 and 8; d = 1 (r < 0.5): targets 0, 1, 8, 9.
    CountingRng rng({0.2});
    const auto c = run("even", lineAnalysis({60, 62, 64, 65}, {0, 4, 8, 12}), rng, 1);
    EXPECT_EQ(onsetsOf(*c), (Ds{0, 1, 8, 9}));
    EXPECT_EQ(lengthsOf(*c), (Ds{1, 1, 1, 1}));
    EXPECT_EQ(c->sentence, "Same notes; the onsets pulled together into little clusters.");

    // Uneven line -> targets 0, 3, 6, 9, 12 (floor(16u/5)); at amount 1 every onset is its target.
    CountingRng none;
    const auto s = run("even", five(), none, 1);
    EXPECT_EQ(onsetsOf(*s), (Ds{0, 3, 6, 9, 12}));
    EXPECT_EQ(s->sentence, "Same notes; the onsets spread out evenly (maximally even rhythm).");

    // An onset not above the one before moves to one step after it; lengths reach to the
    // next target, not the next rounded onset. Onsets 0, 0.2, 0.4, 10 (targets 0, 4, 8, 12),
    // amount 0.1: rounded 0, 1, 1 -> 2, 10; the first length ends at target 4.
    CountingRng n2;
    const auto t = run("even", chAnalyze({{0, 5, 60, 1}, {0.2, 5, 62, 1}, {0.4, 5, 64, 1}, {10, 5, 65, 1}}, 16), n2, 0.1);
    EXPECT_EQ(onsetsOf(*t), (Ds{0, 1, 2, 10}));
    EXPECT_EQ(lengthsOf(*t), (Ds{4, 5, 5, 5}));
    // The remainder keeps the dividend's sign: a negative first onset still sorts its targets.
    CountingRng n3;
    EXPECT_TRUE(run("even", lineAnalysis({60, 62, 64}, {-2, 0, 9}), n3, 1));
}

TEST(Anticipate, MovesBeatsThenEighths)
{
    CountingRng rng({0.0});
    // Onsets 0, 4, 6, 7, 10.5: 4 is a beat, 6 an eighth, 7 is within a step of 6, 10.5 off the grid.
    const auto a = lineAnalysis({60, 62, 64, 65, 67}, {0, 4, 6, 7, 10.5});
    const auto one = run("push", a, rng, 0.5); // count = round(0.5 * 2) = 1: the beat
    EXPECT_EQ(onsetsOf(*one), (Ds{0, 3, 6, 7, 10.5}));
    EXPECT_EQ(lengthsOf(*one), (Ds{1, 2, 1, 1, 1}));
    EXPECT_EQ(one->sentence, "1 note on the beat pushed a sixteenth early (anticipation).");
    CountingRng both({0.0});
    EXPECT_EQ(run("push", a, both, 1)->sentence, "2 notes on the beat and the eighths pushed a sixteenth early (anticipation).");
    EXPECT_EQ(both.draws, 2u);
    CountingRng eighth({0.0});
    EXPECT_EQ(run("push", lineAnalysis({60, 62, 64}, {0, 2, 6}), eighth, 1)->sentence,
              "2 notes on the eighths pushed a sixteenth early (anticipation).");
    CountingRng beats({0.0});
    EXPECT_EQ(run("push", lineAnalysis({60, 62, 64}, {0, 4, 8}), beats, 1)->sentence,
              "2 notes on the beat pushed a sixteenth early (anticipation).");
    CountingRng never;
    EXPECT_FALSE(run("push", lineAnalysis({60, 62, 64}, {0, 1, 1.5}), never, 1));
}

TEST(ChFromGaps, LengthsInQuarterStepsNeverBelowAQuarter)
{
    // Gaps 2, 1, 5, 4, 4 with lengths 1: new gaps 0.25, 1, 5, 4, 5.5 give lengths
    // round(0.5) / 4 = 0.25, 1, 1, 1 and round(5.5) / 4 = 1.5: halves round up.
    const auto a = five();
    const auto ev = chFromGaps(a, {0.25, 1, 5, 4, 5.5}, 1);
    Ds on, len;
    for (const Ev& e : ev) {
        on.push_back(e.s);
        len.push_back(e.l);
    }
    EXPECT_EQ(on, (Ds{1, 1.25, 2.25, 7.25, 11.25}));
    // A length that would round below a quarter step stays a quarter step.
    EXPECT_EQ(chFromGaps(a, {0.05, 1, 5, 4, 5.95}, 0)[0].l, 0.25);
    EXPECT_EQ(len, (Ds{0.25, 1, 1, 1, 1.5}));
}

} // namespace
