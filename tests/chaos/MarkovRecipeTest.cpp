#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chaos/ChaosTestUtil.h"
#include "chaos/Recipe.h"

using namespace tv8::chaos;
using tv8test::CountingRng;
using tv8test::lineAnalysis;

namespace {

using Ds = std::vector<double>;
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

std::optional<Recipe> markov(const Analysis& a, CountingRng& c, double amount, const Ds& vocab, const Corpus& corpus,
                             Keep keep = {})
{
    const RecipeFn& fn = melodyRecipes()[3].second;
    Rng rng = c.fn();
    return fn(a, rng, amount, vocab, corpus, keep);
}

Ds pitchesOf(const Recipe& r)
{
    Ds out;
    for (const Ev& e : *r.events)
        out.push_back(e.p);
    return out;
}

std::string sentence(int order)
{
    return "Rhythm kept; new intervals drawn from how your own lines move (Markov, order " + std::to_string(order) +
           "), ending where your line ends.";
}

TEST(Markov, ContextKeys)
{
    const double a[] = {2, -1}, z[] = {-0.0}, zz[] = {0.0}, f[] = {0.5, -12};
    EXPECT_EQ(markovContextKey(a, 2), "2|2,-1");
    EXPECT_EQ(markovContextKey(z, 1), markovContextKey(zz, 1));
    EXPECT_EQ(markovContextKey(f, 2), "2|0.5,-12");
}

TEST(Markov, OrderMarginAndThreeDrawsPerInterval)
{
    const auto a = lineAnalysis({60, 62, 64, 62, 60});
    for (double amount : {0.2, 0.5, 0.7}) {
        CountingRng keep({0.99}); // every interval kept
        const auto r = markov(a, keep, amount, kCMajor, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(keep.draws, 12u);
        EXPECT_EQ(pitchesOf(*r), a.pitch) << amount;
        EXPECT_EQ(r->sentence, sentence(amount < 0.34 ? 3 : amount < 0.67 ? 2 : 1));
    }
    // The band is lo - margin .. hi + margin: margin 4 at 0.2 (signed), 7 at 0.7. From 60 the
    // corpus offers +8 and +9: 69 lies outside 56..68 but inside 53..71.
    for (double amount : {0.2, 0.7}) {
        CountingRng c({0.0, 0.9, 0.5, 0.99});
        const auto r = markov(lineAnalysis({60, 64, 62}), c, amount, {}, {{8, 9}});
        EXPECT_EQ((*r->events)[1].p, amount < 0.5 ? 68 : 69) << amount;
    }
}

TEST(Markov, Choices)
{
    // The first drawn interval comes from the pool: 5, 5, 5 of the corpus and -1 of the line
    // (2 is the interval itself, never acceptable).
    const auto a = lineAnalysis({60, 62, 61});
    const Corpus fives = {{5, 5, 5}};
    struct Case {
        const char* name;
        Ds draws;
        double first;
    };
    const Case cases[] = {
        {"duplicates weigh: the first of 5, 5, 5, -1", {0, 0.9, 0.0}, 65},
        {"duplicates weigh: the last", {0, 0.9, 0.9}, 59},
        {"duplicates weigh: index 2 is still a 5", {0, 0.9, 0.6}, 65},
        {"distinct values: 5, -1, so index 1 is -1", {0, 0.0, 0.6}, 59},
    };
    for (const auto& c : cases) {
        auto d = c.draws;
        d.resize(6, 0.99); // the second interval is kept
        CountingRng r6(d);
        const auto r = markov(a, r6, 1, {}, fives);
        EXPECT_EQ((*r->events)[1].p, c.first) << c.name;
    }

    // Nothing lands in the band: the interval landing nearest the middle wins, even the input's own.
    CountingRng last({0.0});
    const auto near = markov(lineAnalysis({60, 61, 60}), last, 0.01, {}, {{24, 24}});
    EXPECT_EQ((*near->events)[1].p, 61);

    // A repeated note under the sign rule: the only candidate is the repeat itself.
    CountingRng rep({0.0});
    const auto r = markov(lineAnalysis({60, 64, 64, 67}), rep, 0.2, kCMajor, {{2, 3, -2}});
    EXPECT_EQ((*r->events)[2].p, (*r->events)[1].p);
}

TEST(Markov, TheEndingLandsOnTheLastPitchClassWithinAFifth)
{
    std::mt19937 gen(37110);
    const auto a = lineAnalysis({60, 62, 64, 67});
    for (int round = 0; round < 500; ++round) {
        std::vector<double> draws(9);
        for (double& d : draws)
            d = std::uniform_real_distribution<double>(0, 1)(gen);
        draws[0] = 0; // the first interval is always drawn
        const double amount = std::uniform_real_distribution<double>(0.01, 1)(gen);
        CountingRng c(draws);
        const auto r = markov(a, c, amount, kCMajor, {{3, 4, -5, 7, -12, 1}});
        const Ds p = pitchesOf(*r);
        if (pitchClass(p[3]) == 7) {
            EXPECT_LE(std::fabs(p[3] - p[2]), 7) << round;
            if (amount < 0.5) {
                EXPECT_GT(p[3], p[2]) << round; // the input rises at the end
            }
        }
    }
    // Too few intervals anywhere: nothing.
    CountingRng c;
    EXPECT_FALSE(markov(lineAnalysis({60}), c, 1, {}, {}));
    EXPECT_TRUE(markov(lineAnalysis({60}), c, 1, {}, {{2}}));
}

} // namespace
