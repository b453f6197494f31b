/*
 * Runs each motif recipe from motifRecipes() on a small analysed line and checks its pitches,
 * onsets, lengths, sentence and how many random draws it used. run() finds a recipe by id, makes
 * an Rng from a CountingRng and passes the amount and a pitch-class vocabulary. pitchesOf() reads
 * the resulting pitches back. The cases cover the table order, figures too short to vary, scale
 * steps, inversion, retrograde, fragments, shifts, stretches, reversal, note naming and NaN
 * amounts.
 */
#include <gtest/gtest.h>

#include <cmath>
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
// Pitch classes of the C major scale. This is the default vocabulary, so scale steps in these
// tests are C major degrees.
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

// Searches the table by name and throws when the id is missing. A misspelt id therefore fails the
// test, and it cannot be mistaken for a recipe that declined with nullopt. The draws are counted
// on c, which the tests read afterwards as c.draws.
std::optional<Recipe> run(const std::string& id, const Analysis& a, CountingRng& c, double amount,
                          const Ds& vocab = kCMajor)
{
    for (const auto& [name, fn] : motifRecipes()) {
        if (name == id) {
            Rng rng = c.fn();
            return fn(a, rng, amount, vocab, {}, {});
        }
    }
    throw std::runtime_error("no recipe " + id);
}

// Dereferences r.events, so call it only on a recipe that returned events.
Ds pitchesOf(const Recipe& r)
{
    Ds out;
    for (const Ev& e : *r.events)
        out.push_back(e.p);
    return out;
}

// C-D-E four times, with one different block: motif len 3 at 0, 3, 6, 9.
Analysis repeated()
{
    // Onsets run 0..11, one per event. A shifted block can therefore be checked by adding its
    // offset to its own indices.
    return lineAnalysis({60, 62, 64, 60, 62, 64, 65, 67, 69, 60, 62, 64}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

// Checks that the table's ids follow algoNames("motif") in order. It also checks the exact draw
// count per recipe, so adding or removing a draw fails here.
TEST(MotifRecipes, TheTableFollowsTheCatalogueAndDrawCounts)
{
    const auto& names = algoNames("motif");
    ASSERT_EQ(motifRecipes().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(motifRecipes()[i].first, names[i].first);
    struct Case {
        const char* id;
        double amount;
        std::size_t draws;
    };
    // Shift draws nothing at 0.3 but once at 0.5. The amount alone decides whether its draw
    // happens.
    const Case cases[] = {{"sequence", 0.3, 1}, {"invert", 1, 0}, {"retro", 1, 0}, {"fragment", 1, 0},
                          {"shift", 0.3, 0}, {"shift", 0.5, 1}, {"stretch", 0.3, 1}, {"reverse", 1, 0}};
    for (const auto& c : cases) {
        // Fed the value 0.2 for its draws.
        CountingRng rng({0.2});
        ASSERT_TRUE(run(c.id, repeated(), rng, c.amount)) << c.id;
        EXPECT_EQ(rng.draws, c.draws) << c.id << " at " << c.amount;
    }
}

// When the only figure ends the line, sequence, invert and retro return nullopt. Once the figure
// repeats, invert and retro have a second copy to work on.
TEST(MotifRecipes, AFigureThatEndsTheLine)
{
    const auto once = lineAnalysis({60, 64, 67}); // a fallback figure of all three events
    const auto twice = lineAnalysis({60, 64, 67, 60, 64, 67});
    for (const char* id : {"sequence", "invert", "retro"}) {
        CountingRng rng;
        EXPECT_FALSE(run(id, once, rng, 1)) << id;
    }
    CountingRng rng;
    EXPECT_TRUE(run("invert", twice, rng, 1));
    EXPECT_TRUE(run("retro", twice, rng, 1));
}

TEST(Sequence, BlocksStepsAndRange)
{
    const auto a = repeated();
    CountingRng up({0.1});
    auto r = run("sequence", a, up, 0.3); // three blocks, reps round(0.9) = 1, one scale step up
    // Only the block at event 3 moves: 60, 62, 64 go up one C major degree to 62, 64, 65. The
    // other blocks keep their pitches.
    EXPECT_EQ(pitchesOf(*r), (Ds{60, 62, 64, 62, 64, 65, 65, 67, 69, 60, 62, 64}));
    // The motif's note names are joined with the same separator that chNames uses.
    EXPECT_EQ(r->sentence, "Motif C\xE2\x80\x93" "D\xE2\x80\x93" "E repeated as a sequence, a step up each time.");
    CountingRng up2({0.1});
    r = run("sequence", a, up2, 0.5); // reps 2, two scale steps; the second block steps from the first
    EXPECT_EQ(pitchesOf(*r), (Ds{60, 62, 64, 64, 65, 67, 67, 69, 71, 60, 62, 64}));
    // A draw of 0.9 turns the direction down, while 0.1 kept it up.
    CountingRng down({0.9});
    EXPECT_EQ(run("sequence", a, down, 0.3)->sentence,
              "Motif C\xE2\x80\x93" "D\xE2\x80\x93" "E repeated as a sequence, a step down each time.");
    // With an empty vocabulary a step is an octave, outside lo - 7 .. hi + 7: nothing changes.
    const auto small = lineAnalysis({60, 62, 64, 60, 62, 64});
    CountingRng octave({0.1});
    r = run("sequence", small, octave, 1, {});
    // Every pitch is unchanged.
    EXPECT_EQ(pitchesOf(*r), small.pitch);
    // A sentence is still returned even though no pitch moved.
    EXPECT_FALSE(r->sentence.empty());
}

TEST(Invert, AndBackwards)
{
    CountingRng rng;
    const auto ceg = lineAnalysis({60, 64, 67, 60, 64, 67});
    // The returning copy is mirrored in C major degrees around its first pitch, 60. 64 is two
    // degrees up, so it becomes 57; 67 is four degrees up, so it becomes 53.
    EXPECT_EQ(pitchesOf(*run("invert", ceg, rng, 1)), (Ds{60, 64, 67, 60, 57, 53}));
    // With one return the sentence has no count. repeated() returns three times and gets "(3
    // times)".
    EXPECT_EQ(run("invert", ceg, rng, 1)->sentence, "The motif turned upside down where it comes back.");
    EXPECT_EQ(run("invert", repeated(), rng, 1)->sentence,
              "The motif turned upside down where it comes back (3 times).");

    // The returning copy is played in reverse order: 67, 64, 60.
    EXPECT_EQ(pitchesOf(*run("retro", ceg, rng, 1)), (Ds{60, 64, 67, 67, 64, 60}));
    // Once only: the next block takes the reversed steps from its own first pitch, 62.
    const auto once = lineAnalysis({60, 64, 67, 71, 62, 61, 72, 50});
    // The figure found is the length-4 fallback, so the retro case below has exactly one later
    // block.
    ASSERT_TRUE(once.motif && once.motif->fallback && once.motif->len == 4);
    const auto r = run("retro", once, rng, 1);
    // The figure rises two C major degrees per note. Reversed, each step falls two degrees from
    // 62, giving 59, 55, 52.
    EXPECT_EQ(pitchesOf(*r), (Ds{60, 64, 67, 71, 62, 59, 55, 52}));
    EXPECT_EQ(r->sentence, "The motif played backwards where it comes back.");
}

TEST(Fragment, TwoEventsAtLeastAndAllAtOne)
{
    const auto once = lineAnalysis({60, 64, 67, 71, 62, 61, 72, 50});
    CountingRng rng;
    // At 0.1 only the two notes after the figure become its first two pitches, 60 and 64. The last
    // two notes, 72 and 50, stay.
    EXPECT_EQ(pitchesOf(*run("fragment", once, rng, 0.1)), (Ds{60, 64, 67, 71, 60, 64, 72, 50}));
    const auto all = run("fragment", once, rng, 1);
    // At 1 every note after the figure cycles through the two-note head.
    EXPECT_EQ(pitchesOf(*all), (Ds{60, 64, 67, 71, 60, 64, 60, 64}));
    EXPECT_EQ(all->sentence, "The first two notes of the motif (C\xE2\x80\x93" "E) turned into an ostinato.");
    // A line holding only the figure leaves nothing after it to replace, so the recipe returns
    // nullopt.
    EXPECT_FALSE(run("fragment", lineAnalysis({60, 64, 67, 71}), rng, 1));
}

TEST(ShiftAndStretch, SentencesAndLengths)
{
    const auto a = repeated(); // the second occurrence starts at event 3
    struct Case {
        double amount, draw;
        double d;
        const char* sentence;
    };
    // Each case pairs an amount and a draw with the offset d expected on the occurrence at events
    // 3..5.
    const Case cases[] = {
        {0.3, 0.9, 1, "The motif moved 1 sixteenth later, off its beat."},
        {0.5, 0.2, 2, "The motif moved 2 sixteenths later, off its beat."},
        {1, 0.7, -1, "The motif moved a sixteenth earlier, off its beat."},
    };
    for (const auto& c : cases) {
        CountingRng rng({c.draw});
        const auto r = run("shift", a, rng, c.amount);
        EXPECT_EQ(r->sentence, c.sentence);
        // Only events 3..5 move by d; every other onset is kept.
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ((*r->events)[i].s, a.onsets[i] + (i >= 3 && i < 6 ? c.d : 0)) << c.sentence << " " << i;
    }

    // Two copies of one figure with lengths 1, 0.25 and 3. The second copy at events 3..5 is the
    // one stretched.
    std::vector<ChNote> notes = {{0, 1, 60, 1}, {1, 0.25, 62, 1}, {2, 3, 64, 1}, {4, 1, 60, 1}, {5, 0.25, 62, 1}, {6, 3, 64, 1}};
    const auto b = chAnalyze(notes, 16);
    CountingRng longer({0.2}), shorter({0.8});
    const auto l = run("stretch", b, longer, 1);
    const auto s = run("stretch", b, shorter, 1);
    EXPECT_EQ(l->sentence, "The motif\xE2\x80\x99s notes held longer.");
    EXPECT_EQ(s->sentence, "The motif\xE2\x80\x99s notes cut shorter.");
    Ds ll, ss;
    for (std::size_t i = 3; i < 6; ++i) {
        ll.push_back((*l->events)[i].l);
        ss.push_back((*s->events)[i].l);
    }
    // A draw of 0.2 doubles the second copy's lengths, so 1, 0.25, 3 become 2, 0.5, 6.
    EXPECT_EQ(ll, (Ds{2, 0.5, 6}));
    // A draw of 0.8 halves them, but 0.25 stays 0.25 rather than dropping to 0.125.
    EXPECT_EQ(ss, (Ds{0.5, 0.25, 1.5}));
}

TEST(Reverse, EndOrWholeLine)
{
    const auto a = lineAnalysis({60, 62, 64, 65, 67, 69, 71, 72});
    CountingRng rng;
    const auto all = run("reverse", a, rng, 1);
    // At amount 1 the whole line is reversed while the onsets stay.
    EXPECT_EQ(pitchesOf(*all), (Ds{72, 71, 69, 67, 65, 64, 62, 60}));
    EXPECT_EQ(all->sentence, "Rhythm kept; your notes played in reverse order.");
    const auto end = run("reverse", a, rng, 0.3); // k = round(2.4) = 2
    EXPECT_EQ(pitchesOf(*end), (Ds{60, 62, 64, 65, 67, 69, 72, 71}));
    EXPECT_EQ(end->sentence, "Rhythm kept; the end of your line in reverse order.");
    // A single note leaves nothing to reverse, so the recipe returns nullopt.
    EXPECT_FALSE(run("reverse", lineAnalysis({60}), rng, 1));
}

TEST(ChNames, Spelling)
{
    // An empty list gives an empty string, and a non-integer pitch is named "undefined".
    EXPECT_EQ(chNames({}), "");
    EXPECT_EQ(chNames({60.5}), "undefined");
    EXPECT_EQ(chNames({60, 64, 67}), "C\xE2\x80\x93" "E\xE2\x80\x93" "G");
    // -1 is named B because the negative remainder is brought into 0..11. 61 and 70 take the names
    // kPitchClassNames[1] and [10].
    EXPECT_EQ(chNames({-1, 61, 70}), "B\xE2\x80\x93" "C\xE2\x99\xAF\xE2\x80\x93" "B\xE2\x99\xAD"); // sign-keeping remainder
}

// With a NaN amount, every recipe that returns events keeps one event per input event.
TEST(MotifRecipes, NonFiniteAmountsChangeNothingOrEverything)
{
    const double nan = std::nan("");
    const auto a = repeated();
    for (const auto& [id, fn] : motifRecipes()) {
        CountingRng rng;
        Rng r = rng.fn();
        const auto out = fn(a, r, nan, kCMajor, {}, {});
        if (out && out->events) {
            EXPECT_EQ(out->events->size(), a.ev.size()) << id;
        }
    }
    CountingRng rng;
    // A NaN amount leaves sequence's pitches unchanged.
    EXPECT_EQ(pitchesOf(*run("sequence", a, rng, nan)), a.pitch);
    // A NaN amount makes reverse reverse the whole line, so the first pitch is the old last one.
    EXPECT_EQ(pitchesOf(*run("reverse", a, rng, nan))[0], a.pitch.back());
}

} // namespace
