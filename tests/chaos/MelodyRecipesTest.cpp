/*
 * Tests the melody recipes by calling them by id with a CountingRng, which is built from a list of
 * draw values and counts the draws a recipe takes. That lets each test fix the random choices,
 * check the draw count and check the exact pitches. Cases cover respace, colour, mirror, widen,
 * scale and neighbour, and check their sentences, the draws each one takes and when each returns
 * nothing. Randomized rounds over fixed mt19937 seeds check properties such as order, distinct
 * targets and bounded moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chaos/Live.h"
#include "chaos/Recipe.h"
#include "chaos/ChaosTestUtil.h"

using namespace tv8::chaos;
using tv8test::CountingRng;
using tv8test::lineAnalysis;

namespace {

using Ds = std::vector<double>;
// Pitch classes of C major, passed as a vocabulary or set as a key.
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

// Linear search of the melody table by id; an unknown id throws so the test fails at once.
const RecipeFn& melody(const std::string& id)
{
    for (const auto& [name, fn] : melodyRecipes())
        if (name == id)
            return fn;
    throw std::runtime_error("no recipe " + id);
}

// Passes an empty corpus; the rng comes from c, so c.draws counts what the recipe took.
std::optional<Recipe> run(const std::string& id, const Analysis& a, CountingRng& c, double amount, const Ds& vocab,
                          Keep keep = {})
{
    Rng rng = c.fn();
    return melody(id)(a, rng, amount, vocab, {}, keep);
}

// Dereferences events, so the recipe must have produced an events list.
Ds pitchesOf(const Recipe& r)
{
    Ds out;
    for (const Ev& e : *r.events)
        out.push_back(e.p);
    return out;
}

TEST(MelodyRecipes, TheTableFollowsTheCatalogue)
{
    // Other tests reach recipes by position in melodyRecipes(), so the table must list the
    // catalogue's ids in the same order.
    const auto& names = algoNames("melody");
    ASSERT_EQ(melodyRecipes().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(melodyRecipes()[i].first, names[i].first);
}

TEST(Respace, DrawsThreePerDistinctPitchAndKeepsTheOrder)
{
    CountingRng once;
    // Three equal pitches leave nothing to re-space, and the recipe returns before drawing.
    EXPECT_FALSE(run("respace", lineAnalysis({60, 60, 60}), once, 1, kCMajor));
    EXPECT_EQ(once.draws, 0u);

    std::mt19937 gen(37108);
    for (int round = 0; round < 500; ++round) {
        std::vector<double> draws(9);
        for (double& d : draws)
            d = std::uniform_real_distribution<double>(0, 1)(gen);
        const double amount = std::uniform_real_distribution<double>(0, 1)(gen);
        // Every third round uses an empty vocabulary.
        const Ds vocab = round % 3 == 0 ? Ds{} : kCMajor;
        CountingRng c(draws);
        // Two distinct pitches: one ladder step; four: three steps.
        const auto two = run("respace", lineAnalysis({60, 64, 60, 64}), c, amount, vocab);
        ASSERT_TRUE(two);
        // Two distinct pitches give one step between them, three draws.
        EXPECT_EQ(c.draws, 3u);
        const Ds p2 = pitchesOf(*two);
        // The low pitch stays below the high one, and equal inputs stay equal.
        EXPECT_LT(p2[0], p2[1]);
        EXPECT_EQ(p2[0], p2[2]);
        CountingRng c4(draws);
        const auto four = run("respace", lineAnalysis({67, 60, 64, 62, 60}), c4, amount, vocab);
        // Four distinct pitches (60, 62, 64, 67) give three steps, nine draws.
        EXPECT_EQ(c4.draws, 9u);
        const Ds p4 = pitchesOf(*four);
        // The sorted order of the input, 60 < 62 < 64 < 67, must survive in the positions of those
        // pitches.
        EXPECT_LT(p4[1], p4[3]);
        EXPECT_LT(p4[3], p4[2]);
        EXPECT_LT(p4[2], p4[0]);
        EXPECT_EQ(p4[1], p4[4]);
    }
    CountingRng c;
    EXPECT_EQ(run("respace", lineAnalysis({60, 64, 67}), c, 0.5, kCMajor)->sentence,
              "Rhythm and contour kept; the distances between your notes re-spaced.");
}

TEST(Colour, PassesDrawsAndSentences)
{
    Analysis a = lineAnalysis({60, 64, 67, 60});
    // With root 9 the line's classes 0, 4 and 7 are all in the pool.
    a.key.root = 9; // no pitch class of the line is the root: all three are in the pool
    Keep keepPitch;
    keepPitch.pitch = true;
    CountingRng none;
    // KEEP PITCH leaves colour nothing to do, and it draws nothing.
    EXPECT_FALSE(run("colour", a, none, 1, {}, keepPitch));
    EXPECT_EQ(none.draws, 0u);

    // C chosen (first of three), direction down: B, so the C notes move down a semitone.
    CountingRng c({0.0, 0.9});
    auto r = run("colour", a, c, 0.5, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(c.draws, 2u);
    EXPECT_EQ(pitchesOf(*r), (Ds{59, 64, 67, 59}));
    EXPECT_EQ(r->sentence, "Rhythm and contour kept; C \xE2\x86\x92 B \xE2\x80\x94 a new colour on your line.");

    // At 0.8 two passes, four draws: C -> B then G -> A-flat (G+1).
    CountingRng two({0.0, 0.9, 0.9, 0.1});
    r = run("colour", a, two, 0.8, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(two.draws, 4u);
    EXPECT_EQ(pitchesOf(*r), (Ds{59, 64, 68, 59}));
    EXPECT_EQ(r->sentence, "Rhythm and contour kept; C \xE2\x86\x92 B, G \xE2\x86\x92 A\xE2\x99\xAD \xE2\x80\x94 a new colour on your line.");

    // Keyed, F has no free neighbour in the key, so it takes the nearest key tone E and
    // the line's rise 64 -> 65 becomes a repeat: the contour is not kept.
    Analysis keyed = lineAnalysis({64, 65, 62, 67});
    keyed.key.root = 0;
    keyed.key.pcs = kCMajor;
    keyed.keyFirm = true;
    // Draw 0.3 picks F from the pool, and 0.9 sends it down.
    CountingRng down({0.3, 0.9});
    r = run("colour", keyed, down, 0.5, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(pitchesOf(*r), (Ds{64, 64, 62, 67}));
    EXPECT_EQ(r->sentence, "Rhythm kept; F \xE2\x86\x92 E \xE2\x80\x94 a new colour on your line.");

    // Only the root: nothing to colour.
    Analysis root = lineAnalysis({60, 72, 60});
    root.key.root = 0;
    CountingRng c2;
    // The line's only class is the root, so the pool is empty and nothing is returned.
    EXPECT_FALSE(run("colour", root, c2, 1, {}));
}

TEST(Colour, NeverMapsTwoClassesOntoOneTargetAndMovesAtMostSix)
{
    std::mt19937 gen(37109);
    for (int round = 0; round < 2000; ++round) {
        Ds pitches;
        // Six pitches from 48 to 71.
        for (int i = 0; i < 6; ++i)
            pitches.push_back(48 + static_cast<double>(gen() % 24));
        Analysis a = lineAnalysis(pitches);
        // Rounds alternate between a firm and a loose key.
        a.keyFirm = round % 2 == 0;
        a.key.pcs = kCMajor;
        std::vector<double> draws(4);
        for (double& d : draws)
            d = std::uniform_real_distribution<double>(0, 1)(gen);
        CountingRng c(draws);
        const auto r = run("colour", a, c, 0.9, {});
        if (!r)
            continue;
        std::set<double> targets;
        std::map<double, double> moves;
        for (std::size_t i = 0; i < pitches.size(); ++i) {
            const double q = (*r->events)[i].p;
            // No note may move more than six semitones.
            EXPECT_LE(std::fabs(q - pitches[i]), 6) << round;
            if (q != pitches[i])
                moves[pitchClass(pitches[i])] = pitchClass(q);
        }
        // Each target class may be taken by only one source class.
        for (const auto& [from, to] : moves)
            EXPECT_TRUE(targets.insert(to).second) << "round " << round << ": two classes onto " << to;
        // More than one non-root class in the pool gives two passes and four draws; otherwise one
        // pass and two draws.
        EXPECT_EQ(c.draws, a.pcs.size() - (std::count(a.pcs.begin(), a.pcs.end(), a.key.root) ? 1 : 0) > 1 ? 4u : 2u);
    }
}

TEST(IntervalRecipes, SentencesAndOneDraw)
{
    const auto three = lineAnalysis({60, 64, 62});
    Keep contour;
    contour.contour = true;
    struct Case {
        const char* name;
        const char* id;
        Analysis a;
        double amount;
        double draw;
        Keep keep;
        std::string sentence;
    };
    // Each case feeds one draw value, and the sentence must report what that draw chose.
    const Case cases[] = {
        {"mirror at 0.3: the last interval", "mirror", three, 0.3, 0.5, {},
         "Rhythm kept; your intervals mirrored towards the end (an answer upside down)."},
        {"mirror at 1: every interval", "mirror", three, 1, 0.5, {},
         "Rhythm kept; your intervals mirrored (every interval upside down)."},
        {"widen at 0.5 with f = 2", "widen", lineAnalysis({60, 62, 64}), 0.5, 0.1, {},
         "Rhythm kept; your intervals widened \xC3\x97" "1.5."},
        {"widen that changes nothing shows the drawn factor", "widen", lineAnalysis({60, 60, 60}), 0.5, 0.9, {},
         "Rhythm kept; your intervals widened \xC3\x97" "1.5."},
        {"scale narrowed", "scale", lineAnalysis({60, 64, 68}), 0.5, 0.6, {},
         "Rhythm kept; your intervals narrowed \xC3\x97" "0.75."},
    };
    for (const auto& c : cases) {
        CountingRng rng({c.draw});
        const auto r = run(c.id, c.a, rng, c.amount, {}, c.keep);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->sentence, c.sentence) << c.name;
        // Every interval recipe takes exactly one draw.
        EXPECT_EQ(rng.draws, 1u) << c.name;
    }
    CountingRng rng;
    // Mirroring always reverses contour, so KEEP CONTOUR leaves it nothing to return.
    EXPECT_FALSE(run("mirror", three, rng, 1, {}, contour));
    // Mirrored at 1 with an empty vocab: 60, 64, 62 -> steps of an octave the other way.
    CountingRng r1;
    // The rising third and falling step come out as a falling minor third and a rising step: 60,
    // 57, 59.
    EXPECT_EQ(pitchesOf(*run("mirror", three, r1, 1, kCMajor)), (Ds{60, 57, 59}));
}

TEST(IntervalRecipes, ScaleUnderKeepContourNeverMirrorsAndStepsNeverCollapse)
{
    Keep contour;
    contour.contour = true;
    std::mt19937 gen(37110);
    for (int round = 0; round < 2000; ++round) {
        Ds pitches;
        for (int i = 0; i < 5; ++i)
            pitches.push_back(50 + static_cast<double>(gen() % 20));
        const auto a = lineAnalysis(pitches);
        CountingRng c({std::uniform_real_distribution<double>(0, 1)(gen)});
        const double amount = std::uniform_real_distribution<double>(0, 1)(gen);
        // Rounds alternate between C major and an empty vocabulary.
        const auto r = run("scale", a, c, amount, round % 2 ? kCMajor : Ds{}, contour);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->sentence.find("mirrored"), std::string::npos);
        // A step never becomes a repeat unless the fold into the bounds moved it.
        const Ds p = pitchesOf(*r);
        // The bounds are the line's range widened by round(12 x amount) on each side, for example
        // 6 at amount 0.5.
        const double lowB = a.lo - std::floor(12 * amount + 0.5), highB = a.hi + std::floor(12 * amount + 0.5);
        for (std::size_t i = 1; i < p.size(); ++i) {
            // A note within an octave of either bound may have been folded, so a repeat there is
            // allowed.
            const bool foldable = p[i] + 12 > highB || p[i] - 12 < lowB;
            EXPECT_FALSE(a.intervals[i - 1] != 0 && p[i] == p[i - 1] && !foldable)
                << "round " << round << ": step " << i << " collapsed";
        }
    }
}

TEST(Neighbour, LeavesEndsAndBeatsAndDrawsTwoPerSwap)
{
    // Onsets 0, 2, 4, 6, 8, 10, 12, 13: the interior off-beat events are 1, 3 and 5.
    const Ds onsets = {0, 2, 4, 6, 8, 10, 12, 13};
    const auto a = lineAnalysis({60, 62, 64, 65, 67, 69, 71, 72}, onsets);
    for (double amount : {0.0, 0.3, 0.6, 1.0}) {
        // The same four draws serve up to three swaps of two draws each; unused draws are never
        // taken.
        CountingRng c({0.3, 0.2, 0.7, 0.8});
        const auto r = run("neighbour", a, c, amount, kCMajor);
        ASSERT_TRUE(r);
        // The number of swaps is round(3 x amount) with a minimum of 1: 1, 1, 2 and 3 for the four
        // amounts.
        const double count = std::max(1.0, std::floor(amount * 3 + 0.5));
        EXPECT_EQ(c.draws, static_cast<std::size_t>(2 * count)) << amount;
        // The first and last events and those at onsets 4, 8 and 12 never change.
        for (int i : {0, 2, 4, 6, 7})
            EXPECT_EQ((*r->events)[static_cast<std::size_t>(i)].p, a.pitch[static_cast<std::size_t>(i)]) << amount;
        EXPECT_EQ(r->sentence, plural(count) + " off the beat swapped for the neighbouring note.");
    }
    CountingRng c;
    // Onsets 0, 4, 8 leave no interior off-beat event, and a two-event line has no interior event.
    EXPECT_FALSE(run("neighbour", lineAnalysis({60, 62, 64}, {0, 4, 8}), c, 1, kCMajor));
    EXPECT_FALSE(run("neighbour", lineAnalysis({60, 62}, {1, 3}), c, 1, kCMajor));
    // Neither refusal takes a draw.
    EXPECT_EQ(c.draws, 0u);
}

} // namespace
