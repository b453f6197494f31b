// Key and chord analysis: the key of an empty idea, chords of windows and bars, the
// fallback progressions, and the accent grid with its kicks and snares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/genmath/GenAnalysis.h"
#include "app/genmath/GenTestUtil.h"
#include "chaos/ChNote.h"
#include "chaos/ChRand.h"

namespace {

using namespace tv8::app::gen;

// A Proj of nBars bars of 16 steps with the given slot roles and nothing in it.
Proj idea(int nBars, const char* r0 = "bass", const char* r1 = "chords", const char* r2 = "melody",
          const char* r3 = "pad")
{
    // Builds four slots with indices 0 to 3 and the given roles. len.fill sets every bar length to
    // 16, including lengths past nBars.
    Proj p;
    const char* roles[4] = {r0, r1, r2, r3};
    for (int k = 0; k < 4; ++k) {
        p.slots[static_cast<std::size_t>(k)].index = k;
        p.slots[static_cast<std::size_t>(k)].role = roles[k];
    }
    p.nBars = nBars;
    p.len.fill(16);
    return p;
}

void note(Proj& p, int slot, int bar, double start, double length, double pitch)
{
    // Notes are start, length, pitch and a fixed velocity of 0.8, appended to the slot's list for
    // that bar.
    p.slots[static_cast<std::size_t>(slot)].notes[static_cast<std::size_t>(bar)].push_back({start, length, pitch, 0.8});
}

void hit(Proj& p, int bar, const char* lane, int step)
{
    // Sets the on flag for one step of the named lane in one bar.
    p.drums[static_cast<std::size_t>(bar)][static_cast<std::size_t>(tv8::model::drumKeyIndex(lane))].on[static_cast<std::size_t>(step)] = true;
}

double fallbackDraw(int nBars, double key)
{
    // Repeats the first draw of the generator seeded from nBars, the key and 7. The tests pick the
    // first progression of a pair when it is below 0.5 and the second otherwise.
    return tv8::chaos::chRand(tv8::chaos::chSeedOf(nBars, key, 7))();
}

// The triad names of the bars' first Segs, as "root quality".
std::vector<std::string> chords(const Analysis& a)
{
    std::vector<std::string> out;
    for (const auto& bar : a.bars)
        out.push_back(tv8::json::jsNumber(bar.front().root) + " " + bar.front().quality);
    return out;
}

std::string degreeChord(double key, bool minor, int d)
{
    const auto& scale = minor ? MIN : MAJ;
    // The root is the key plus the scale degree, wrapped into 0..11 by fmod. The quality comes
    // from degreeQuality.
    return tv8::json::jsNumber(std::fmod(key + scale[static_cast<std::size_t>(d)], 12)) + " " +
           degreeQuality(d, minor);
}

} // namespace

TEST(GenAnalysis, AnIdeaWithoutNotesTakesTheKeyFromTheMoodAndTheFallbackProgression)
{
    struct Case {
        double valence;
        double key;
        bool minor;
        std::array<std::array<int, 4>, 2> progs;
    };
    // Slightly negative valence gives key 9 minor and progression pair 0. Zero or positive valence
    // gives key 0 major and pair 2.
    const Case cases[] = {
        {-0.01, 9, true, FALLBACK_PROGS[0]},
        {0, 0, false, FALLBACK_PROGS[2]},
        {0.5, 0, false, FALLBACK_PROGS[2]},
    };
    for (const auto& c : cases)
        for (int nBars : {1, 5, 6, 9}) {
            SCOPED_TRACE(testing::Message() << "valence " << c.valence << " bars " << nBars);
            Proj p = idea(nBars);
            // One CH hit in the last bar gives the idea drums but no notes. The key must still
            // come from the mood.
            hit(p, nBars - 1, "CH", 2);
            const Analysis a = genAnalyze(p, {c.valence, 0});
            EXPECT_EQ(a.key, c.key);
            EXPECT_EQ(a.minor, c.minor);
            EXPECT_EQ(a.modeMinor, c.minor);
            EXPECT_FALSE(a.flipped);
            // The expected progression is chosen with the same draw the analysis makes.
            const auto& prog = c.progs[fallbackDraw(nBars, c.key) < 0.5 ? 0 : 1];
            ASSERT_EQ(a.bars.size(), static_cast<std::size_t>(nBars));
            for (int b = 0; b < nBars; ++b) {
                ASSERT_EQ(a.bars[static_cast<std::size_t>(b)].size(), 1u);
                EXPECT_EQ(chords(a)[static_cast<std::size_t>(b)],
                          degreeChord(c.key, c.minor, prog[static_cast<std::size_t>(b % 4)]))
                    << "bar " << b;
                // Every fallback bar is one Seg covering the whole 16 steps.
                EXPECT_EQ(a.bars[static_cast<std::size_t>(b)][0].end, 16);
            }
        }
}

TEST(GenAnalysis, EveryProgressionPairAndBothDrawsAreReached)
{
    // Bars 0..2 are silent, bar 3 holds a chord that fixes the key; the first three bars
    // take the fallback. nBars varies the seed until both draws of a pair have been seen.
    struct Case {
        const char* name;
        std::vector<double> chord; // pitches of bar 3
        double valence;
        int pair;
        double key;
        bool minor;
    };
    // A minor chord fixes key 9 minor and pair 0. With a C major chord the valence chooses the
    // pair: -0.21 gives pair 1, while -0.2 is not below the cut and gives pair 2.
    const Case cases[] = {
        {"minor key", {57, 60, 64, 69, 72}, 0, 0, 9, true},
        {"major, valence -0.21", {60, 64, 67, 72}, -0.21, 1, 0, false},
        {"major, valence -0.2 is not sad", {60, 64, 67, 72}, -0.2, 2, 0, false},
    };
    for (const auto& c : cases) {
        bool seen[2] = {false, false};
        // Each bar count gives a different seed. The loop runs from 4 to 16 so that both draws of
        // every pair occur at least once.
        for (int nBars = 4; nBars <= 16; ++nBars) {
            SCOPED_TRACE(testing::Message() << c.name << ", bars " << nBars);
            Proj p = idea(nBars);
            for (double pitch : c.chord)
                note(p, 1, 3, 0, 16, pitch);
            for (int b = 4; b < nBars; ++b)
                note(p, 1, b, 0, 16, c.chord[0]);
            const Analysis a = genAnalyze(p, {c.valence, 0});
            ASSERT_EQ(a.key, c.key);
            ASSERT_EQ(a.minor, c.minor);
            const int which = fallbackDraw(nBars, c.key) < 0.5 ? 0 : 1;
            seen[which] = true;
            const auto& prog = FALLBACK_PROGS[static_cast<std::size_t>(c.pair)][static_cast<std::size_t>(which)];
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(chords(a)[static_cast<std::size_t>(b)], degreeChord(c.key, c.minor, prog[static_cast<std::size_t>(b)]));
        }
        EXPECT_TRUE(seen[0] && seen[1]) << c.name;
    }
}

TEST(GenAnalysis, WindowChords)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<int, double, double, double>> notes; // slot, start, length, pitch
        double key;
        bool minor;
        double from, to;
        bool found;
        double root;
        const char* quality;
        double score; // checked when not NaN
    };
    const double nan = std::nan("");
    // Scores add root weight, 0.85 × third and 0.6 × fifth, subtract 0.3 × out-of-chord weight,
    // and add 0.08 × the total. For C E G each note weighs 1, so 1 + 0.85 + 0.6 + 0.24 gives 2.69.
    // In the window 0..2 the three 4-step chords are cut to 2 each, for a total of 6. The note
    // starting at 2 adds nothing.
    const Case cases[] = {
        {"C E G in C major", {{1, 0, 1, 60}, {1, 0, 1, 64}, {1, 0, 1, 67}}, 0, false, 0, 16, true, 0, "maj",
         1 + 0.85 * 1 + 0.6 * 1 - 0.3 * 0 + 0.08 * 3},
        {"E G B in C major", {{1, 0, 1, 64}, {1, 0, 1, 67}, {1, 0, 1, 71}}, 0, false, 0, 16, true, 4, "min", nan},
        {"a pitch that is not whole adds to the total only",
         {{1, 0, 1, 60}, {1, 0, 1, 64}, {1, 0, 1, 67}, {1, 0, 1, 61.5}}, 0, false, 0, 16, true, 0, "maj",
         1 + 0.85 * 1 + 0.6 * 1 - 0.3 * 0 + 0.08 * 4},
        {"a melody step weighs 0.35: no chord", {{2, 0, 1, 60}}, 0, false, 0, 16, false, 0, "", nan},
        {"an unnamed role is not heard", {{3, 0, 16, 60}}, 0, false, 0, 16, false, 0, "", nan},
        {"a diminished seventh ties four roots: the lowest wins", {{1, 0, 1, 60}, {1, 0, 1, 63}, {1, 0, 1, 66}, {1, 0, 1, 69}},
         2, false, 0, 16, true, 0, "dim", 1 + 0.85 * 1 + 0.6 * 1 - 0.3 * 1 - 0.1 * 4},
        {"maj before min on one root", {{1, 0, 1, 60}}, 2, false, 0, 16, true, 0, "maj", 1.0},
        {"notes are cut to the window", {{1, 0, 4, 60}, {1, 0, 4, 64}, {1, 0, 4, 67}, {1, 2, 2, 70}}, 0, false, 0, 2,
         true, 0, "maj", 2 + 0.85 * 2 + 0.6 * 2 + 0.08 * 6},
    };
    for (const auto& c : cases) {
        // The fourth role is empty, so slot 3 is the unnamed role the cases treat as not heard.
        Proj p = idea(1, "bass", "chords", "melody", "");
        for (const auto& [slot, s, l, pitch] : c.notes)
            note(p, slot, 0, s, l, pitch);
        // The arguments are key, mode, bar 0 and the step window from..to.
        const auto w = windowChord(p, c.key, c.minor, 0, c.from, c.to);
        ASSERT_EQ(w.has_value(), c.found) << c.name;
        if (!w)
            continue;
        EXPECT_EQ(w->root, c.root) << c.name;
        EXPECT_EQ(w->quality, c.quality) << c.name;
        if (!std::isnan(c.score)) {
            EXPECT_EQ(w->score, c.score) << c.name;
        }
    }
}

TEST(GenAnalysis, OnlyTheEarliestBassNoteAddsTheRootBonus)
{
    // Chords play A C E (A minor); the bass holds C from before the window, then plays A.
    Proj p = idea(1);
    for (double pitch : {57.0, 60.0, 64.0})
        note(p, 1, 0, 0, 16, pitch);
    note(p, 0, 0, 8, 4, 33); // A inside the window, later
    note(p, 0, 0, 2, 8, 36); // C from before the window: the held bass note
    const auto w = windowChord(p, 0, false, 0, 8, 16);
    ASSERT_TRUE(w);
    // hist: A = 8 + 4 * 1.3, C = 8 + 2 * 1.3, E = 8; total 29.8.
    const double a = 8 + 4 * 1.3, c = 8 + 2 * 1.3, e = 8, total = a + c + e;
    const double cMajor = c + 0.85 * 0 + 0.6 * 0 - 0.3 * (a + e) + 0.35 * total + 0.08 * total;
    const double aMinor = a + 0.85 * c + 0.6 * e - 0.3 * 0 + 0.08 * total;
    // The expected root comes from comparing the two worked scores, not from a fixed value. The
    // held C, not the later A, carries the 0.35 × total bonus.
    EXPECT_EQ(w->root, aMinor > cMajor ? 9 : 0);
    // Without the earlier C, A is the held note and A minor gains the bonus.
    Proj q = idea(1);
    for (double pitch : {57.0, 60.0, 64.0})
        note(q, 1, 0, 0, 16, pitch);
    note(q, 0, 0, 8, 4, 33);
    const auto v = windowChord(q, 0, false, 0, 8, 16);
    ASSERT_TRUE(v);
    const double a2 = 8 + 4 * 1.3, t2 = a2 + 8 + 8;
    EXPECT_EQ(v->root, 9);
    EXPECT_EQ(v->quality, "min");
    // Here the total is 5.2 + 8 + 8 = 21.2, and A minor receives both the bass bonus and the 0.08
    // term.
    EXPECT_EQ(v->score, a2 + 0.85 * 8 + 0.6 * 8 - 0.3 * 0 + 0.35 * t2 + 0.08 * t2);
}

TEST(GenAnalysis, BarsSplitOnlyWhenTheirHalvesDisagree)
{
    Proj p = idea(3);
    // Bar 0: C major then F major. Bar 1: C major throughout. Bar 2: C major, then a weak
    // second half (one melody step) that names no chord.
    for (double pitch : {60.0, 64.0, 67.0})
        note(p, 1, 0, 0, 8, pitch);
    for (double pitch : {65.0, 69.0, 72.0})
        note(p, 1, 0, 8, 8, pitch);
    for (double pitch : {60.0, 64.0, 67.0})
        note(p, 1, 1, 0, 16, pitch);
    for (double pitch : {60.0, 64.0, 67.0})
        note(p, 1, 2, 0, 8, pitch);
    note(p, 2, 2, 8, 1, 71);
    // Bar 2 is only 12 steps long, so its single Seg must end at 12, not 16.
    p.len[2] = 12;
    const Analysis a = genAnalyze(p, {0, 0});
    // Bar 0's halves name C then F, so it splits, and its second Seg has root 5 and starts at step
    // 8.
    ASSERT_EQ(a.bars[0].size(), 2u);
    EXPECT_EQ(a.bars[0][0].end, 8);
    EXPECT_EQ(a.bars[0][1].root, 5);
    EXPECT_EQ(a.bars[0][1].start, 8);
    ASSERT_EQ(a.bars[1].size(), 1u);
    EXPECT_EQ(a.bars[1][0].end, 16);
    // Bar 2's weak second half names no chord, so the bar stays one Seg of C major.
    ASSERT_EQ(a.bars[2].size(), 1u);
    EXPECT_EQ(a.bars[2][0].end, 12);
    EXPECT_EQ(a.bars[2][0].quality, "maj");
}

TEST(GenAnalysis, ABarWithoutAChordHoldsThePreviousOne)
{
    Proj p = idea(3);
    for (double pitch : {57.0, 60.0, 64.0})
        note(p, 1, 0, 0, 8, pitch);
    for (double pitch : {62.0, 65.0, 69.0})
        note(p, 1, 0, 8, 8, pitch);
    // Bar 1 has only this weak melody step, and bar 2 is empty. Both must repeat bar 0's last Seg,
    // the D minor of its second half.
    note(p, 2, 1, 0, 1, 72); // below 0.5: held
    const Analysis a = genAnalyze(p, {0, 0});
    for (std::size_t b : {1u, 2u}) {
        ASSERT_EQ(a.bars[b].size(), 1u);
        EXPECT_EQ(a.bars[b][0].root, a.bars[0].back().root);
        EXPECT_EQ(a.bars[b][0].quality, a.bars[0].back().quality);
    }
}

TEST(GenAnalysis, AccentKicksAndSnaresFromTheDrums)
{
    Proj p = idea(2);
    // An 8-step bar with no BD hit keeps only the default kick below its length. The default 8
    // falls outside.
    p.len[1] = 8;
    hit(p, 0, "BD", 0);
    hit(p, 0, "BD", 8);
    hit(p, 0, "HC", 4);
    hit(p, 0, "SD", 12);
    hit(p, 0, "SD", 4);
    hit(p, 1, "CH", 2);
    note(p, 0, 0, 3, 1, 36); // notes do not stand in while there are drums
    const Analysis a = genAnalyze(p, {0, 0});
    // Kicks are the BD steps of the bar in step order.
    EXPECT_EQ(a.kicks[0], (std::vector<double>{0, 8}));
    // The SD steps in step order come before the HC step, and the repeated step 4 is kept rather
    // than merged.
    EXPECT_EQ(a.snares[0], (std::vector<double>{4, 12, 4}));
    EXPECT_EQ(a.kicks[1], (std::vector<double>{0})) << "a bar of 8 steps gets only kick 0";
    EXPECT_TRUE(a.snares[1].empty());
    // Step 4 carries two hits whose weights sum to 1.6, the largest of any step. Every step's drum
    // weight is divided by it, then scaled by 0.7 and added to ACCENT_BASE.
    const double m = 0.9 + 0.7; // step 4
    EXPECT_EQ(a.accent[4], 0.7 * (0.9 + 0.7) / m + ACCENT_BASE[4]);
    EXPECT_EQ(a.accent[0], 0.7 * 1.0 / m + ACCENT_BASE[0]);
    EXPECT_EQ(a.accent[2], 0.7 * 0.35 / m + ACCENT_BASE[2]);
    // Step 3 has only a bass note, and drums are present, so it keeps the base accent.
    EXPECT_EQ(a.accent[3], ACCENT_BASE[3]);
}

TEST(GenAnalysis, WithoutDrumsBassAndChordsOnsetsStandIn)
{
    const double inf = std::numeric_limits<double>::infinity();
    Proj p = idea(3);
    note(p, 0, 0, 4.5, 1, 36);  // bass: step 4, a kick
    note(p, 0, 0, 4.9, 1, 36);  // again step 4
    note(p, 1, 0, 10, 1, 60);   // chords: accent only
    note(p, 2, 0, 6, 1, 72);    // melody: nothing
    note(p, 0, 1, -0.5, 1, 36); // before the grid: nothing
    note(p, 0, 1, std::nan(""), 1, 36);
    note(p, 0, 1, inf, 1, 36);
    note(p, 0, 1, -inf, 1, 36);
    note(p, 0, 1, 17, 1, 36);
    const Analysis a = genAnalyze(p, {0, 0});
    // Onsets are floored to steps, so 4.5 and 4.9 both give step 4, and the duplicate kick is
    // kept.
    EXPECT_EQ(a.kicks[0], (std::vector<double>{4, 4}));
    // Bar 1's onsets are all unusable: negative, NaN, infinite or past the 16 steps. It falls back
    // to kicks 0 and 8, as does the empty bar 2.
    EXPECT_EQ(a.kicks[1], (std::vector<double>{0, 8})) << "no usable bass onset: 0 and 8";
    EXPECT_EQ(a.kicks[2], (std::vector<double>{0, 8}));
    for (const auto& s : a.snares)
        EXPECT_TRUE(s.empty());
    // The bass onset at step 4 reaches the top weight of 1.2 and so adds 0.7. The chord onset at
    // step 10 weighs 0.6, half of that, and adds 0.35. Melody adds nothing.
    EXPECT_EQ(a.accent[4], 0.7 * 1.2 / 1.2 + ACCENT_BASE[4]);
    EXPECT_EQ(a.accent[10], 0.7 * 0.6 / 1.2 + ACCENT_BASE[10]);
    EXPECT_EQ(a.accent[6], ACCENT_BASE[6]);

    const Analysis empty = genAnalyze(idea(2), {0, 0});
    // With no drums and no notes, every step keeps exactly its base accent.
    EXPECT_EQ(empty.accent, ACCENT_BASE);
}

TEST(GenAnalysis, ChordPitchClasses)
{
    struct Case {
        double root;
        const char* quality;
        std::vector<double> pcs;
    };
    // Pitch classes are the root plus the quality's intervals, wrapped into 0..11. For example dim
    // on 11 gives 11, 14 → 2 and 17 → 5.
    const Case cases[] = {{11, "dim", {11, 2, 5}}, {0, "maj", {0, 4, 7}}, {9, "min", {9, 0, 4}},
                          {7, "sus", {7, 10, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(chordPcs({0, 16, c.root, c.quality}), c.pcs) << c.root << " " << c.quality;
    EXPECT_EQ(degreeQuality(6, false), "dim");
    EXPECT_EQ(degreeQuality(1, true), "dim");
}

TEST(GenAnalysis, PitchClassesAgreeWithNode)
{
    // pitchClass results are compared bit for bit with the reference vectors, which include
    // awkward inputs.
    const auto rows = tv8test::genRows("pitchclass_vectors.txt");
    ASSERT_GT(rows.size(), 200u) << "reference data missing";
    for (const auto& r : rows) {
        const double x = tv8test::fromHex(r[0]);
        EXPECT_EQ(tv8test::bitsOf(tv8::chaos::pitchClass(x)), tv8test::bitsOf(tv8test::fromHex(r[1]))) << x;
    }
}

TEST(GenAnalysis, BadNumbersAnalyseWithoutACrash)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {std::nan(""), inf, -inf, 1e300, -1e300, -3};
    Proj p = idea(2);
    // Each bad value goes into a start, a length and a pitch in every slot. Well-formed notes are
    // mixed in alongside them.
    for (double x : bad)
        for (int slot = 0; slot < 4; ++slot) {
            note(p, slot, 0, x, 1, 60);
            note(p, slot, 0, 1, x, 60);
            note(p, slot, 1, 1, 1, x);
            note(p, slot, 1, 2, 1, 62);
        }
    const Analysis a = genAnalyze(p, {0, 0});
    // Every bar still gets at least one Seg, and every accent stays finite.
    for (const auto& bar : a.bars)
        EXPECT_FALSE(bar.empty());
    for (double x : a.accent)
        EXPECT_TRUE(std::isfinite(x));
}
