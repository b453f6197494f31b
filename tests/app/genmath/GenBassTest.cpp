// Bass builders: new lines and developed lines bar by bar, with the draws they take, the
// cut of lenTo, and the arithmetic against node.
#include <gtest/gtest.h>

#include <cmath>

#include "app/genmath/GenBass.h"
#include "app/genmath/GenTestUtil.h"

namespace {

using namespace tv8::app::gen;

// An analysis of nBars bars of `len` steps, each one Seg of root 0 "maj" in C major,
// except where `roots` names another root for a bar.
struct BassRig {
    // Each bar is one Seg of quality maj over the whole bar. Its root comes from roots, which is
    // padded with 0 up to nBars. Every bar has kicks 0 and 8 and the base accent.
    Proj proj;
    Analysis a;

    explicit BassRig(int nBars, double len = 16, std::vector<double> roots = {})
    {
        proj.nBars = nBars;
        proj.len.fill(len);
        roots.resize(static_cast<std::size_t>(nBars), 0);
        for (int b = 0; b < nBars; ++b) {
            a.bars.push_back({Seg{0, len, roots[static_cast<std::size_t>(b)], "maj"}});
            a.kicks.push_back({0, 8});
        }
        a.accent = ACCENT_BASE;
    }

    std::vector<GLine> run(const std::string& t, std::vector<double> draws, std::size_t wantDraws,
                           const std::vector<GLine>* source = nullptr, double e = 0, double target = 0.8)
    {
        // Draws are served from the script, and the counter records how many were taken. A null
        // source builds new lines, and a source develops them. The mood's valence is 0 and its
        // energy is e.
        auto rng = tv8test::scripted(std::move(draws));
        GenRng fn = rng.fn();
        auto out = devBass(a, {0, e}, proj, source, fn, t, target);
        // The draw count must match exactly, so an extra or missing draw fails even when the notes
        // look right.
        EXPECT_EQ(*rng.draws, wantDraws) << t;
        EXPECT_EQ(out.size(), static_cast<std::size_t>(proj.nBars));
        return out;
    }
};

std::vector<double> starts(const GLine& l)
{
    std::vector<double> out;
    for (const auto& n : l)
        out.push_back(n.start);
    return out;
}

std::vector<double> pitches(const GLine& l)
{
    std::vector<double> out;
    for (const auto& n : l)
        out.push_back(n.pitch);
    return out;
}

} // namespace

TEST(GenBass, RootPitches)
{
    // Roots 0 to 8 give 36 + root. Roots 9 and 11 land an octave lower, so 9 gives 45 − 12 = 33.
    const std::pair<double, double> cases[] = {{9, 33}, {0, 36}, {11, 35}, {8, 44}, {5, 41}};
    for (const auto& [root, pitch] : cases)
        EXPECT_EQ(bassRootPitch(Seg{0, 16, root, "maj"}), pitch) << root;
}

TEST(GenBass, NewLines)
{
    {
        BassRig r(1);
        const auto l = r.run("rootFifth", {}, 0)[0];
        // Root and fifth alternate every 4 steps. Their length is 4 × 0.92 = 3.68.
        EXPECT_EQ(starts(l), (std::vector<double>{0, 4, 8, 12}));
        EXPECT_EQ(pitches(l), (std::vector<double>{36, 43, 36, 43}));
        for (const auto& n : l) {
            EXPECT_EQ(n.velocity, 0.88);
            EXPECT_EQ(n.length, 3.68);
        }
    }
    {
        BassRig r(1, 4);
        const auto l = r.run("rootFifth", {}, 0)[0];
        // In a 4-step bar the same pattern starts at 0 and 2.
        EXPECT_EQ(starts(l), (std::vector<double>{0, 2}));
        EXPECT_EQ(pitches(l), (std::vector<double>{36, 43}));
    }
    {
        BassRig r(1);
        const auto l = r.run("octave", {}, 0)[0];
        EXPECT_EQ(starts(l), (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 14}));
        // Root and octave alternate every 2 steps, with length 2 × 0.92 = 1.84. Notes on multiples
        // of 4 get 0.88 and the rest get 0.78.
        EXPECT_EQ(pitches(l), (std::vector<double>{36, 48, 36, 48, 36, 48, 36, 48}));
        for (const auto& n : l) {
            EXPECT_EQ(n.velocity, std::fmod(n.start, 4) == 0 ? 0.88 : 0.78);
            EXPECT_EQ(n.length, 1.84);
        }
    }
    {
        BassRig r(1);
        r.a.kicks[0] = {4, 12};
        // Step 0 is always added before the kicks.
        EXPECT_EQ(starts(r.run("kick", {}, 0)[0]), (std::vector<double>{0, 4, 12}));
        r.a.kicks[0] = {12, 4, 20};
        // Unsorted kicks come out sorted, and the kick at 20 is dropped because it lies past the
        // 16-step bar.
        EXPECT_EQ(starts(r.run("kick", {}, 0)[0]), (std::vector<double>{0, 4, 12})) << "sorted by the cut";
    }
    {
        BassRig r(1);
        r.a.bars[0] = {Seg{0, 8, 0, "maj"}, Seg{8, 16, 5, "maj"}};
        const auto l = r.run("sustain", {}, 0)[0];
        EXPECT_EQ(starts(l), (std::vector<double>{0, 8}));
        EXPECT_EQ(pitches(l), (std::vector<double>{36, 41}));
        // Sustain plays one root per Seg, each 8 × 0.92 = 7.36 long.
        EXPECT_EQ(l[0].length, 7.36);
        EXPECT_EQ(l[1].length, 7.36);
    }
    {
        BassRig r(2, 16, {0, 7});
        const auto l = r.run("walk", {}, 0)[0];
        // With bar 1 on root 7, bar 0 walks 36, 38, 40, 41.
        EXPECT_EQ(pitches(l), (std::vector<double>{36, 38, 40, 41}));
    }
    {
        BassRig r(1, 16, {8});
        // Root 8 starts at 44, and its octave 56 is left above the 26..55 range used when fitting.
        EXPECT_EQ(pitches(r.run("octave", {}, 0)[0])[1], 56) << "new lines are not folded";
    }
    {
        BassRig r(1);
        const auto l = r.run("no such technique", {}, 0)[0];
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].pitch, 36);
        // An unknown technique gives one root note of 16 × 0.92 = 14.72.
        EXPECT_EQ(l[0].length, 14.72);
        // A develop name on an empty bar: "fit" adds nothing either.
        EXPECT_EQ(r.run("fit", {}, 0)[0].size(), 1u);
    }
}

TEST(GenBass, SyncCountsAndDraws)
{
    struct Case {
        double len, e;
        std::size_t notes;
    };
    // Sync takes one draw per candidate step after 0, which is len − 1, then one per note. A
    // 16-step bar at energy 0 takes 15 + 6 = 21 draws. A 1-step bar has no candidates and one
    // note.
    const Case cases[] = {{1, 0, 1}, {16, 0, 6}, {16, -1, 3}, {16, 1, 8}, {3, 0, 3}};
    for (const auto& c : cases) {
        BassRig r(1, c.len);
        const std::size_t candidates = c.len > 1 ? static_cast<std::size_t>(c.len) - 1 : 0;
        const auto l = r.run("sync", {}, candidates + c.notes, nullptr, c.e)[0];
        EXPECT_EQ(l.size(), c.notes) << c.len << " " << c.e;
    }
    // A note draw below 0.2 lifts that note an octave: the first note is drawn after the
    // 15 candidates.
    BassRig r(1);
    std::vector<double> draws(15, 0.5);
    draws.push_back(0.1);
    const auto l = r.run("sync", draws, 21)[0];
    EXPECT_EQ(l[0].pitch, 48);
    EXPECT_EQ(l[1].pitch, 36);
}

TEST(GenBass, SyncCandidatesSortStablyLikeNode)
{
    int rows = 0;
    for (const auto& row : tv8test::genRows("bass_chords_vectors.txt")) {
        if (row[0] != "sync")
            continue;
        ++rows;
        const double count = std::stod(row[1]);
        BassRig r(1);
        for (std::size_t k = 0; k < 16; ++k)
            r.a.accent[k] = tv8test::fromHex(row[2 + k]);
        std::vector<double> draws;
        for (std::size_t k = 0; k < 15; ++k)
            draws.push_back(tv8test::fromHex(row[18 + k]));
        std::vector<double> want = {0};
        for (std::size_t k = 34; k < row.size(); ++k)
            want.push_back(std::stod(row[k]));
        // Choose the energy whose sync count is `count`.
        double e = -1;
        // Steps energy up from -1 by 0.05 until syncCount gives the row's note count.
        while (syncCount(e) != count)
            e += 0.05;
        // The row holds the count, then 16 accents from index 2 and 15 draws from index 18.
        // Expected starts follow from index 34, after a leading 0.
        const auto l = r.run("sync", draws, 15 + want.size(), nullptr, e)[0];
        EXPECT_EQ(starts(l), want) << "row " << rows;
    }
    EXPECT_GT(rows, 50);
}

TEST(GenBass, DevelopedBars)
{
    struct Case {
        const char* name;
        const char* technique;
        GLine src;
        double e;
        std::vector<double> draws;
        std::size_t wantDraws;
        std::vector<double> starts;
    };
    // Every developed bar takes one draw, the 0.9 here, and approach takes a second. Kick adds
    // only 8, since 0 and 4 already have notes. Thin counts 8.004 as on a beat and drops 3.
    const Case cases[] = {
        {"kick adds only the kick far from every note", "kick", {{0, 4, 36, 0.8}, {4, 4, 36, 0.8}}, 0, {0.9}, 1,
         {0, 4, 8}},
        {"pulse fills every uncovered even step", "pulse", {{0, 4, 36, 0.8}}, 0, {0.9}, 1,
         {0, 4, 6, 8, 10, 12, 14}},
        {"thin keeps the notes on a beat", "thin", {{0, 2, 36, 0.8}, {3, 2, 38, 0.8}, {8.004, 2, 40, 0.8}}, 0, {0.9},
         1, {0, 8.004}},
        {"approach replaces the last step and draws once more", "approach",
         {{0, 4, 36, 0.8}, {8, 4, 36, 0.8}, {15, 1, 36, 0.8}}, 0, {0.9, 0.3}, 2, {0, 8, 15}},
        {"fit only fits and cuts", "fit", {{0, 4, 36, 0.8}, {8, 2, 43, 0.8}}, 0, {0.9}, 1, {0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BassRig r(2, 16, {0, 7});
        r.a.kicks[0] = {0, 4, 8};
        const std::vector<GLine> source = {c.src, {}};
        const auto out = r.run(c.technique, c.draws, c.wantDraws, &source, c.e);
        EXPECT_EQ(starts(out[0]), c.starts);
    }
}

TEST(GenBass, ApproachNoteDetails)
{
    BassRig r(2, 16, {0, 7});
    // The note at 15 is the one approach replaces. At e = 0.5 its velocity is round3(0.70 + 0.06)
    // = 0.76.
    const std::vector<GLine> source = {{{0, 4, 36, 0.8}, {8, 4, 36, 0.8}, {15, 1, 36, 0.8}}, {}};
    for (double draw : {0.3, 0.7}) {
        const auto out = r.run("approach", {0.9, draw}, 2, &source, 0.5);
        const GNote& n = out[0].back();
        EXPECT_EQ(n.start, 15);
        EXPECT_EQ(n.velocity, 0.76) << "round3(0.70 + 0.12e) off the beat";
        // 43 ± 1 before the fit; the fit puts it on the nearest C major tone in 26..55.
        EXPECT_EQ(n.pitch, draw < 0.5 ? 41 : 43) << draw;
        EXPECT_EQ(n.length, 0.77) << "the legato factor at e = 0.5";
    }
}

TEST(GenBass, KeptAndThinnedBars)
{
    BassRig r(1);
    const std::vector<GLine> source = {{{1, 3, 70, 0.33}, {5, 0.2, 61, 0.44}}};
    // Kept: starts, lengths and velocities stay, pitches fitted into 26..55.
    const auto kept = r.run("octave", {0.5}, 1, &source)[0];
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].length, 3);
    EXPECT_EQ(kept[1].length, 0.2);
    EXPECT_EQ(kept[0].velocity, 0.33);
    // The kept note at 70 lands at 45, inside 26..55.
    EXPECT_EQ(kept[0].pitch, 45);
    EXPECT_EQ(kept[1].pitch, 48) << "off the beat: 61 snaps to the scale tone 60, folded below 55";
    // Thin without a note on a beat leaves the root at 0 across the bar, cut.
    const auto thin = r.run("thin", {0.9}, 1, &source)[0];
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].start, 0);
    EXPECT_EQ(thin[0].pitch, 36);
    EXPECT_EQ(thin[0].velocity, 0.85);
    EXPECT_EQ(thin[0].length, 14.72);
    // Octave below e = -0.4 changes nothing but the cut.
    const auto calm = r.run("octave", {0.9}, 1, &source, -0.4)[0];
    // Below e = -0.4, octave yields the same pitches as fit.
    EXPECT_EQ(pitches(calm), pitches(r.run("fit", {0.9}, 1, &source, -0.4)[0]));
}

TEST(GenBass, LenToCutsToTheNextOnset)
{
    struct Case {
        const char* name;
        GLine line;
        double end, factor;
        std::vector<double> lengths; // in sorted order
    };
    const double nan = std::nan("");
    // Each length becomes the smaller of its own length and gap × factor, and the last note uses
    // the bar end as its gap. With factor 1 and starts 0, 8 and 8, the note at 0 gets 8. The first
    // note at 8 has a gap of 0 and keeps 99, and the last gets 16 − 8 = 8. A 0 length takes the
    // full 3.68, and a 0.25 gap is raised to 0.5.
    const Case cases[] = {
        {"equal starts: the first keeps its length", {{0, 3, 60, 1}, {0, 5, 64, 1}, {4, 1, 60, 1}}, 16, 0.92,
         {3, 3.68, 1}},
        {"a length of 0 before a 4-step gap", {{0, 0, 60, 1}, {4, 0.5, 60, 1}}, 16, 0.92, {3.68, 0.5}},
        {"a 0.25 gap still gives 0.5", {{0, 2, 60, 1}, {0.25, 2, 60, 1}}, 16, 0.92, {0.5, 2}},
        {"unset lengths are capped at 99", {{8, nan, 60, 1}}, 16, 0.92, {7.36}},
        {"a last note at or past the end keeps its length", {{16, 3, 60, 1}}, 16, 0.92, {3}},
        {"sorted stably by start", {{8, 99, 1, 1}, {0, 99, 2, 1}, {8, 99, 3, 1}}, 16, 1, {8, 99, 8}},
    };
    for (const auto& c : cases) {
        const GLine out = lenTo(c.line, c.end, c.factor);
        std::vector<double> lengths;
        for (const auto& n : out)
            lengths.push_back(n.length);
        EXPECT_EQ(lengths, c.lengths) << c.name;
    }
    const GLine sorted = lenTo({{8, 99, 1, 1}, {nan, 1, 9, 1}, {0, 99, 2, 1}, {8, 99, 3, 1}}, 16, 1);
    // Equal starts keep their input order, and a NaN start sorts after every other start.
    EXPECT_EQ(pitches(sorted), (std::vector<double>{2, 1, 3, 9})) << "NaN starts last";
}

TEST(GenBass, ArithmeticAgreesWithNode)
{
    using tv8test::bitsOf;
    using tv8test::fromHex;
    int rows = 0;
    for (const auto& r : tv8test::genRows("bass_chords_vectors.txt")) {
        if (r[0] != "bass")
            continue;
        ++rows;
        const double e = fromHex(r[1]);
        EXPECT_EQ(bitsOf(bassLegato(e)), bitsOf(fromHex(r[2]))) << e;
        EXPECT_EQ(bitsOf(syncCount(e)), bitsOf(fromHex(r[3]))) << e;
        // noteVel is checked at several bases plus 0.12e and at several steps. Every result must
        // match the reference bits exactly.
        EXPECT_EQ(bitsOf(noteVel(0.78 + 0.12 * e, 4)), bitsOf(fromHex(r[4]))) << e;
        EXPECT_EQ(bitsOf(noteVel(0.78 + 0.12 * e, 3)), bitsOf(fromHex(r[5]))) << e;
        EXPECT_EQ(bitsOf(noteVel(0.80 + 0.12 * e, 8)), bitsOf(fromHex(r[6]))) << e;
        EXPECT_EQ(bitsOf(noteVel(0.70 + 0.12 * e, 15)), bitsOf(fromHex(r[7]))) << e;
        EXPECT_EQ(bitsOf(noteVel(0.65 + 0.12 * e, 0)), bitsOf(fromHex(r[8]))) << e;
    }
    EXPECT_GT(rows, 40);
}
