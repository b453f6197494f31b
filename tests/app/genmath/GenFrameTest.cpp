// The variation frame: determinism, the mood, the flip, technique choice, which slots are
// written, the note conversion and the shared functions. Only what the frame itself
// decides is checked here, so the tests hold whatever the part builders draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "model/NotePitch.h"
#include "app/genmath/GenDrums.h"
#include "app/genmath/GenFrameTestUtil.h"
#include "app/genmath/GenTestUtil.h"
#include "model/PatternJson.h"

namespace {

using namespace tv8::app::gen;
using Ticks = std::map<std::string, bool>;

// Serialises a pattern to compact JSON, so equal strings mean every serialised field matches.
std::string text(const tv8::model::Pattern& p)
{
    return tv8::json::stringify(tv8::model::toJson(p, false), 0);
}

// Drums on four bars and a bass line: an idea with something of most kinds.
Proj drumsAndBass()
{
    // Each of four bars has BD on 0, SD on 4, CH on 2 and HC on 12. Slot 0 adds a 36 of length 4
    // on step 0 and a 43 of length 2 on step 8.
    tv8test::IdeaBuilder b;
    for (int bar = 0; bar < 4; ++bar) {
        b.hit(bar, "BD", 0).hit(bar, "SD", 4).hit(bar, "CH", 2).hit(bar, "HC", 12);
        b.note(0, bar, 0, 4, 36).note(0, bar, 8, 2, 43);
    }
    return b.done();
}

} // namespace

TEST(GenFrame, TheSameArgumentsGiveTheSameVariation)
{
    const Proj proj = drumsAndBass();
    const Analysis a = genAnalyze(proj, {0.2, 0.1});
    const Ticks ticks = {{"bass", true}, {"drums", true}, {"perc", true}, {"melody", true}};
    // The last two arguments are an index and a seed. Identical calls must produce identical
    // words, mood and every one of the 4 × 16 song patterns and 16 drum patterns.
    const auto x = genVariation(proj, a, ticks, 0.2, 0.1, 3, 4711);
    const auto y = genVariation(proj, a, ticks, 0.2, 0.1, 3, 4711);
    EXPECT_EQ(x->words, y->words);
    EXPECT_EQ(x->valence, y->valence);
    EXPECT_EQ(x->energy, y->energy);
    EXPECT_EQ(x->target, 0.55);
    EXPECT_EQ(x->bars, 4);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t b = 0; b < 16; ++b)
            EXPECT_EQ(text(*x->songs[k][b]), text(*y->songs[k][b]));
    for (std::size_t b = 0; b < 16; ++b)
        EXPECT_EQ(text(*x->drums[b]), text(*y->drums[b]));
    // Only the seed changes here, and the valence must move with it.
    const auto z = genVariation(proj, a, ticks, 0.2, 0.1, 3, 4712);
    bool differs = z->valence != x->valence;
    EXPECT_TRUE(differs) << "another seed, another mood";
}

// Over 300 seeds, valence and energy stay within 0.15 of the requested 0.3 and -0.4. The 1e-12
// margin absorbs floating-point rounding.
TEST(GenFrame, TheMoodMovesAtMostAQuarterOfAStep)
{
    const Proj proj = drumsAndBass();
    const Analysis a = genAnalyze(proj, {0, 0});
    double lo = 1, hi = -1;
    for (int seed = 1; seed <= 300; ++seed) {
        const auto v = genVariation(proj, a, {}, 0.3, -0.4, seed % 8, seed);
        ASSERT_LE(std::fabs(v->valence - 0.3), 0.15 + 1e-12);
        ASSERT_LE(std::fabs(v->energy + 0.4), 0.15 + 1e-12);
        lo = std::min(lo, v->valence - 0.3);
        hi = std::max(hi, v->valence - 0.3);
    }
    // Reaching beyond ±0.13 on both sides shows the whole range is used, not only a narrow band.
    EXPECT_LT(lo, -0.13);
    EXPECT_GT(hi, 0.13);
    // Asking for valence 1 and energy -1 must not push the mood past either bound.
    const auto clamped = genVariation(proj, a, {}, 1, -1, 0, 5);
    EXPECT_LE(clamped->valence, 1);
    EXPECT_GE(clamped->energy, -1);
}

// Notes in bars 0 and 2 make three bars. Bar 2 has length 12 and its own next and rec flag, so the
// test can see that they are replaced.
TEST(GenFrame, NothingTickedClonesTheIdea)
{
    tv8test::IdeaBuilder b;
    b.note(1, 0, 0, 4, 60).note(1, 2, 2, 1, 64).length(2, 12);
    b.proj.slots[1].patterns[2]->next = 9;
    b.proj.slots[1].patterns[2]->part.notes[0]->rec = true;
    const Proj proj = b.done();
    const auto v = genVariation(proj, genAnalyze(proj, {0, 0}), {}, 0, 0, 0, 1);
    EXPECT_TRUE(v->words.empty());
    EXPECT_EQ(v->bars, 3);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t bar = 0; bar < 16; ++bar) {
            const auto& p = *v->songs[k][bar];
            // Each pattern's next is its bar index plus one, even in the cloned bars, where the
            // idea had 9.
            EXPECT_EQ(p.next, static_cast<double>(bar + 1));
            if (bar >= 3) {
                // Bars from 3 on match a default sequence for that index field for field.
                EXPECT_EQ(text(p), text(*tv8::model::makeDefaultSequence(static_cast<int>(bar))));
            } else {
                EXPECT_NE(&p, proj.slots[k].patterns[bar].get()) << "a clone, not the idea's own";
                EXPECT_EQ(p.part.notes.size(), proj.slots[k].patterns[bar]->part.notes.size());
                EXPECT_TRUE(p.part.usesNotes);
            }
        }
    // The clone clears the rec flag that the idea's note carried.
    EXPECT_FALSE(v->songs[1][2]->part.notes[0]->rec);
    EXPECT_EQ(v->drums[2]->length, 12);
}

// An empty idea gives zero bars. Every pattern is then a default sequence, even with parts ticked.
TEST(GenFrame, NoBarsGiveOnlyDefaults)
{
    const Proj proj = tv8test::IdeaBuilder().done();
    const auto v = genVariation(proj, genAnalyze(proj, {0, 0}), {{"bass", true}, {"drums", true}}, 0, 0, 2, 9);
    EXPECT_EQ(v->bars, 0);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t bar = 0; bar < 16; ++bar)
            EXPECT_EQ(text(*v->songs[k][bar]), text(*tv8::model::makeDefaultSequence(static_cast<int>(bar))));
}

// The valence is pulled toward the mode the idea does not have. A flip only happens when no
// melodic part is kept from the idea.
TEST(GenFrame, TheModeFlipsOnlyWhenNoMelodicPartIsKept)
{
    // A major idea with drums only: "bass" ticked and valence -0.9 always goes minor.
    tv8test::IdeaBuilder drums;
    drums.hit(0, "BD", 0).hit(1, "SD", 4);
    const Proj d = drums.done();
    const Analysis ad = genAnalyze(d, {0.5, 0});
    ASSERT_FALSE(ad.minor);
    for (int seed = 1; seed <= 50; ++seed) {
        const auto v = genVariation(d, ad, {{"bass", true}}, -0.9, 0, seed % 8, seed);
        ASSERT_TRUE(v->minor);
        ASSERT_TRUE(v->flipped);
        // The mood may move up to 0.15 from -0.9, so -0.75 is the highest valence it can reach.
        ASSERT_LE(v->valence, -0.75);
    }
    // A melody that exists but is not ticked: never flips.
    tv8test::IdeaBuilder mel;
    mel.note(2, 0, 0, 2, 72).note(2, 0, 4, 2, 76).hit(0, "BD", 0);
    const Proj m = mel.done();
    const Analysis am = genAnalyze(m, {0, 0});
    for (int seed = 1; seed <= 50; ++seed) {
        // The valence is always set against the analysed mode, so a flip would be wanted. Leaving
        // the melody unticked must still prevent it.
        const auto v = genVariation(m, am, {{"bass", true}, {"melody", false}}, am.minor ? 0.9 : -0.9, 0, 0, seed);
        ASSERT_FALSE(v->flipped);
        ASSERT_EQ(v->minor, am.minor);
    }
}

// fitLine(analysis, bar, line, lo, hi). The flipped copy marks both modeMinor and the Seg's
// quality as minor.
TEST(GenFrame, TheFlipSwapsMajorAndMinorInTheWorkingCopy)
{
    // Seen by a builder through fitLine: a note on the beat snaps to the chord of the copy.
    tv8test::IdeaBuilder b;
    b.hit(0, "BD", 0);
    const Proj proj = b.done();
    Analysis a = genAnalyze(proj, {0.5, 0});
    a.bars[0] = {Seg{0, 16, 0, "maj"}};
    Analysis flipped = a;
    flipped.modeMinor = true;
    flipped.bars[0][0].quality = "min";
    // E (64) on the beat: stays in C major, moves to Eb (63) in C minor... snapped to 63 or 64.
    EXPECT_EQ(fitLine(a, 0, {{0, 1, 64, 1}}, 0, 127)[0].pitch, 64);
    EXPECT_EQ(fitLine(flipped, 0, {{0, 1, 64, 1}}, 0, 127)[0].pitch, 63);
    // And genVariation does it: with bass ticked at valence -0.9 the variation is minor.
    const auto v = genVariation(proj, a, {{"bass", true}}, -0.9, 0, 0, 1);
    EXPECT_TRUE(v->flipped);
    // genVariation works on its own copy, so the caller's flag and Seg stay as they were.
    EXPECT_FALSE(a.flipped) << "the caller's analysis is not changed";
    EXPECT_EQ(a.bars[0][0].quality, "maj");
}

// Across 200 seeds, a new chords part at index 0 yields exactly one of the two technique lines,
// and both appear.
TEST(GenFrame, ANewChordsPartAtIndexZeroIsStabsOrOffbeat)
{
    const Proj proj = drumsAndBass();
    const Analysis a = genAnalyze(proj, {0, 0});
    std::set<std::string> seen;
    for (int seed = 1; seed <= 200; ++seed) {
        const auto v = genVariation(proj, a, {{"chords", true}}, 0, 0, 0, seed);
        ASSERT_EQ(v->words.size(), 1u);
        seen.insert(v->words[0]);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Chords: stabs on the groove", "Chords: offbeat"}));
}

TEST(GenFrame, APartInTwoSlotsIsBuiltInBothWithOneLineOfWords)
{
    tv8test::IdeaBuilder b;
    // Giving slot 3 the bass role puts bass in slots 0 and 3. Direction 1 on every first pattern
    // shows which ones were rebuilt.
    b.proj.slots[3].role = "bass";
    b.note(0, 0, 0, 4, 36).note(3, 0, 0, 4, 31);
    b.proj.slots[0].patterns[0]->direction = 1;
    b.proj.slots[3].patterns[0]->direction = 1;
    b.proj.slots[1].patterns[0]->direction = 1;
    const Proj proj = b.done();
    ASSERT_EQ(proj.cats.at("bass").slots, (std::vector<int>{0, 3}));
    const auto v = genVariation(proj, genAnalyze(proj, {0, 0}), {{"bass", true}, {"pad", true}}, 0, 0, 1, 3);
    EXPECT_EQ(v->songs[0][0]->direction, 3) << "developed";
    EXPECT_EQ(v->songs[3][0]->direction, 3) << "developed";
    // Slot 1 is not part of any ticked category that has content, so it stays a clone with
    // direction 1.
    EXPECT_EQ(v->songs[1][0]->direction, 1) << "a clone";
    ASSERT_EQ(v->words.size(), 1u) << "a pad with neither slot nor content adds nothing";
    EXPECT_EQ(v->words[0].rfind("Bass: ", 0), 0u);
}

TEST(GenFrame, NotesBecomePatternNotes)
{
    // The pattern has its own noteOffset of 2, a next, an xf, a start, a direction and a drum
    // lane, so the test can see which of them the developed pattern drops.
    tv8::model::Pattern own = *tv8::model::makeDefaultSequence(4);
    own.part.noteOffset = 2;
    own.part.scale = 0;
    own.next = 11;
    own.xf.emplace();
    own.tv8Filled = true;
    own.direction = 1;
    own.start = 3;
    tv8::model::ensureDrumLane(own.drums, 0).pattern[0] = true;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // From these inputs the start rounds to 1.235, length 0.1 rises to 0.25 and NaN velocity
    // becomes 1. Pitch 62.5 rounds to 63, and pitches below 12, above 108 or infinite clamp into
    // 12..108. The offset of 2 is then subtracted.
    const GLine notes = {{1.23456, 0.1, 7.6, nan}, {0, 99, 62.5, 0.5}, {2, 1, inf, 0.7}, {3, 1, -1e300, 0.7}};
    const auto p = developedPattern(own, 4, 12, notes);
    ASSERT_EQ(p->part.notes.size(), 4u);
    const auto& n = p->part.notes;
    EXPECT_EQ(n[0]->s, 1.235);
    EXPECT_EQ(n[0]->l, 0.25);
    EXPECT_EQ(n[0]->p, 12 - 2);
    EXPECT_EQ(n[0]->v, 1);
    EXPECT_EQ(n[1]->p, 63 - 2);
    // A length of 99 passes through even though it runs far past the 12-step pattern.
    EXPECT_EQ(n[1]->l, 99);
    EXPECT_EQ(n[2]->p, 108 - 2);
    EXPECT_EQ(n[3]->p, 12 - 2);
    EXPECT_FALSE(p->xf);
    EXPECT_FALSE(p->tv8Filled);
    EXPECT_EQ(p->start, 1);
    EXPECT_EQ(p->direction, 3);
    EXPECT_EQ(p->length, 12);
    // next is the index plus one (4 + 1).
    EXPECT_EQ(p->next, 5) << "its own next, not the idea's";
    EXPECT_FALSE(p->drums[0]) << "its own (empty) drum lanes";
    EXPECT_TRUE(p->part.usesNotes);
}

// Idea notes kept by a builder arrive as the idea held them, also from a damaged file.
TEST(GenFrame, KeptNotesThatCouldNeverPlayAreLeftOutAndVelocitiesStayAsTheyCame)
{
    const tv8::model::Pattern own = *tv8::model::makeDefaultSequence(0);
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double len;
        GNote in;
        bool kept;
        double s, l, v;
    };
    // A start is dropped when it is negative, NaN, infinite or, after rounding to three places,
    // not below the length: 3.9996 becomes 4.000 and meets the 4-step end. A NaN length becomes
    // 0.25, and an infinite one is cut to 12 − 2.5 = 9.5.
    const Case cases[] = {
        {"a start past a one-step pattern", 1, {9.3, 1, 60, 0.8}, false, 0, 0, 0},
        {"a start that rounds onto the end", 4, {3.9996, 1, 60, 0.8}, false, 0, 0, 0},
        {"a negative start", 16, {-0.5, 1, 60, 0.8}, false, 0, 0, 0},
        {"no start", 16, {nan, 1, 60, 0.8}, false, 0, 0, 0},
        {"an infinite start", 16, {inf, 1, 60, 0.8}, false, 0, 0, 0},
        {"no pitch", 16, {2, 1, nan, 0.8}, false, 0, 0, 0},
        {"a quiet idea note", 16, {2, 1, 60, 0.02}, true, 2, 1, 0.02},
        {"a silent idea note", 16, {2, 1, 60, 0}, true, 2, 1, 0},
        {"a velocity above full", 16, {2, 1, 60, 1.5}, true, 2, 1, 1.5},
        {"a velocity of minus infinity", 16, {2, 1, 60, -inf}, true, 2, 1, -inf},
        {"no length", 16, {2, nan, 60, 0.8}, true, 2, 0.25, 0.8},
        {"an endless note is held to the end", 12, {2.5, inf, 60, 0.8}, true, 2.5, 9.5, 0.8},
        {"the last moment of the pattern", 1, {0.9994, 1, 60, 0.8}, true, 0.999, 1, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = developedPattern(own, 0, c.len, {c.in});
        ASSERT_EQ(p->part.notes.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        const auto& n = *p->part.notes[0];
        EXPECT_EQ(n.s, c.s);
        EXPECT_EQ(n.l, c.l);
        EXPECT_EQ(n.v, c.v);
        EXPECT_EQ(n.p, 60);
    }
}

// Soft bass notes stay as soft whether the builder keeps their bar as it was or develops it.
TEST(GenFrame, SoftIdeaNotesKeepTheirVelocity)
{
    const Ticks bassOnly = {{"bass", true}};
    {
        SCOPED_TRACE("a kept bar");
        tv8test::IdeaBuilder b;
        // IdeaBuilder's sixth note argument is the velocity.
        b.note(0, 0, 0, 4, 36, 0.1);
        const Proj proj = b.done();
        const auto v = genVariation(proj, genAnalyze(proj, {0, 0}), bassOnly, 0, 0, 0, 1);
        ASSERT_EQ(v->words, (std::vector<std::string>{"Bass: on the kick"}));
        const auto& notes = v->songs[0][0]->part.notes;
        // A developed bar would add the kick on step 8, so one note here means the bar was kept as
        // it was.
        ASSERT_EQ(notes.size(), 1u) << "kept, not developed (that adds the kick on step 8)";
        EXPECT_EQ(notes[0]->v, 0.1);
    }
    {
        SCOPED_TRACE("an approached bar");
        tv8test::IdeaBuilder b;
        b.note(0, 0, 0, 4, 36, 0.05).note(0, 0, 8, 4, 43, 0);
        const Proj proj = b.done();
        const Analysis a = genAnalyze(proj, {0, 0});
        // The first candidate whose bar was developed with an approach note on the last step.
        bool found = false;
        // Searches seeds 1–200 at indices 2 and 3 for a variation that reports approach notes and
        // has three notes. The outer condition stops the search once found.
        for (int seed = 1; seed <= 200 && !found; ++seed)
            for (int i : {2, 3}) {
                const auto v = genVariation(proj, a, bassOnly, 0, 0, i, seed);
                const auto& notes = v->songs[0][0]->part.notes;
                if (v->words.empty() || v->words[0] != "Bass: approach notes" || notes.size() != 3)
                    continue;
                found = true;
                EXPECT_EQ(notes[0]->s, 0);
                EXPECT_EQ(notes[0]->v, 0.05);
                EXPECT_EQ(notes[1]->s, 8);
                EXPECT_EQ(notes[1]->v, 0);
                // Steps 0 and 8 are the idea's notes with velocities 0.05 and 0. The third note is
                // the approach on step 15.
                EXPECT_EQ(notes[2]->s, 15);
                break;
            }
        EXPECT_TRUE(found);
    }
}

TEST(GenFrame, AScaleThatWouldBendANoteIsDropped)
{
    tv8::model::Pattern own = *tv8::model::makeDefaultSequence(0);
    own.part.scale = 1;
    // In the scale: kept.
    const double inScale = tv8::model::tv8ScaleQ(60, 1);
    ASSERT_EQ(inScale, 60);
    // Every note already fits scale 1 (60 stays 60), so the pattern keeps that scale.
    EXPECT_EQ(developedPattern(own, 0, 16, {{0, 1, 60, 1}, {1, 1, 62, 1}})->part.scale, 1);
    // One note the scale would move: dropped.
    ASSERT_NE(tv8::model::tv8ScaleQ(61, 1), 61);
    // 61 would be moved by scale 1, so the developed pattern sets the scale to 0 and leaves the
    // pitches unchanged.
    EXPECT_EQ(developedPattern(own, 0, 16, {{0, 1, 60, 1}, {1, 1, 61, 1}})->part.scale, 0);
}

TEST(GenFrame, SharedFunctions)
{
    // gWord names techniques per part. Pad and chords share "held", and an unknown technique
    // passes through unchanged.
    EXPECT_EQ(gWord("pad", "sustain"), "held");
    EXPECT_EQ(gWord("chords", "sustain"), "held");
    EXPECT_EQ(gWord("bass", "sustain"), "sustain");
    EXPECT_EQ(gWord("drums", "open"), "open hats");
    EXPECT_EQ(gWord("pad", "open"), "open voicing");
    EXPECT_EQ(gWord("bass", "unknown"), "unknown");
    EXPECT_EQ(gWord("bass", "rootFifth"), "root\u2013fifth");
    EXPECT_EQ(gLabel("perc"), "Perc");
    // Any label other than "perc" becomes "Drums".
    EXPECT_EQ(gLabel("anything"), "Drums");
    EXPECT_EQ(dk("HC"), 6);
    // dk is case-sensitive: "HC" is lane 6 and "hc" is -1.
    EXPECT_EQ(dk("hc"), -1);

    struct Snap {
        double pitch;
        std::vector<double> pcs;
        double want;
    };
    // 61 lies 1 from both 60 and 62 and snaps to the lower. 66 lies 6 from 60 and from 72 and also
    // goes lower. With an empty set, or a non-integer pitch, the pitch is unchanged. -1 already
    // has pitch class 11. -3 moves up 3 to 0 rather than down 9 to -12.
    const Snap snaps[] = {{61, {0, 2}, 60}, {61, {}, 61}, {61.5, {0}, 61.5}, {66, {0}, 60}, {-1, {11}, -1},
                          {-3, {0}, 0}};
    for (const auto& s : snaps)
        EXPECT_EQ(snapTo(s.pitch, s.pcs), s.want) << s.pitch;
}

TEST(GenFrame, FitLineSnapsAndFolds)
{
    Analysis a;
    a.key = 0;
    a.minor = a.modeMinor = false;
    a.bars = {{Seg{0, 16, 0, "maj"}}};
    const double inf = std::numeric_limits<double>::infinity();
    const GLine line = {{4, 1, 70, 0.6}, {2, 1, 70, 0.6}, {0, 1, inf, 1}, {0, 1, -inf, 1}, {0, 1, 1e300, 1},
                        {0, 1, std::nan(""), 1}, {0, 1, -999996, 1}};
    // Notes are held between 26 and 55. The 70 on step 4 ends at 48, the same 70 on step 2 ends at
    // 45, and velocity is unchanged.
    const GLine out = fitLine(a, 0, line, 26, 55);
    EXPECT_EQ(out[0].pitch, 48);
    EXPECT_EQ(out[0].velocity, 0.6);
    EXPECT_EQ(out[1].pitch, 45);
    EXPECT_EQ(out[2].pitch, inf) << "passed through: the folds would never end";
    EXPECT_EQ(out[3].pitch, -inf);
    EXPECT_EQ(out[4].pitch, 1e300);
    EXPECT_TRUE(std::isnan(out[5].pitch));
    EXPECT_EQ(out[6].pitch, 36) << "within 1e6: folded all the way";
    // Two Segs: a note after the first Seg's end takes the second.
    a.bars = {{Seg{0, 8, 0, "maj"}, Seg{8, 16, 7, "maj"}}};
    // Step 8 is not before the first Seg's end, so the note takes the G major Seg and 61 becomes
    // 62.
    EXPECT_EQ(fitLine(a, 0, {{8, 1, 61, 1}}, 0, 127)[0].pitch, 62);
    EXPECT_EQ(fitLine(a, 0, {{20, 1, 61, 1}}, 0, 127)[0].pitch, 62) << "past the end: the last Seg";
}

TEST(GenFrame, DrumPatternsCarryAllElevenLanes)
{
    // Only drums are ticked, so percussion comes from the idea.
    const Proj proj = drumsAndBass();
    const Analysis a = genAnalyze(proj, {0, 0});
    // Drums ticked, percussion not: the idea's percussion lanes stay.
    const auto v = genVariation(proj, a, {{"drums", true}}, 0, 0.6, 4, 17);
    ASSERT_EQ(v->drums.size(), 16u);
    for (std::size_t b = 0; b < 16; ++b) {
        const auto& p = *v->drums[b];
        for (const auto& lane : p.drums)
            ASSERT_TRUE(lane.has_value());
        // Each drum pattern copies its length and start from slot 0's pattern in the same bar.
        EXPECT_EQ(p.length, v->songs[0][b]->length);
        EXPECT_EQ(p.start, v->songs[0][b]->start);
        EXPECT_EQ(p.direction, 3);
        const auto& hc = *p.drums[static_cast<std::size_t>(dk("HC"))];
        // The idea's clap on step 12 remains in its four bars and is absent from the defaulted
        // bars 4–15.
        EXPECT_EQ(hc.pattern[12], b < 4) << b;
    }
    // Developed drums produce exactly one word line, and it starts with "Drums: ".
    ASSERT_EQ(v->words.size(), 1u);
    EXPECT_EQ(v->words[0].rfind("Drums: ", 0), 0u);
}
