// Sweeps over seeded random ideas, ordinary and with non-finite and huge note values:
// every stage of the generator keeps its invariants and never hangs. Run clean under
// UBSan (a build with -fsanitize=undefined).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/genmath/GenAnalysis.h"
#include "app/genmath/GenFrame.h"
#include "app/genmath/GenSearch.h"
#include "app/genmath/GenSweepTestUtil.h"

// Sweeps 400 seeds, with bad numbers on every even one, and checks the summarised idea and
// genAnalyze's result. SCOPED_TRACE puts the seed on every failure, so sweepIdea can rebuild the
// idea that failed.
TEST(GenSweep, AnalysisOfRandomIdeasKeepsItsInvariants)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        const bool bad = seed % 2 == 0;
        const auto proj = tv8test::sweepIdea(seed, bad);
        ASSERT_GE(proj.nBars, 0);
        ASSERT_LE(proj.nBars, 16);
        // sweepIdea draws about a third of the lengths from -2..24 or the bad values, so this
        // checks that the summary brings them back into 1..16. A NaN fails here too, since every
        // comparison with NaN is false.
        for (double l : proj.len)
            ASSERT_TRUE(l >= 1 && l <= 16) << l;
        // A category's bar span must be ordered and lie inside 0..nBars. The key is streamed so a
        // failure names the category.
        for (const auto& [key, c] : proj.cats)
            ASSERT_TRUE(c.first >= 0 && c.first <= c.last && c.last <= proj.nBars) << key;
        // The first value of the second argument follows the seed's parity: -0.5 with bad numbers,
        // 0.5 without, so both signs are swept.
        const auto a = tv8::app::gen::genAnalyze(proj, {bad ? -0.5 : 0.5, 0});
        // The key must be a whole number from 0 to 11. NaN fails all three tests, and the floor
        // test rejects fractions.
        ASSERT_TRUE(a.key >= 0 && a.key < 12 && a.key == std::floor(a.key));
        ASSERT_EQ(a.bars.size(), static_cast<std::size_t>(proj.nBars));
        for (std::size_t b = 0; b < a.bars.size(); ++b) {
            // Each bar holds one or two entries, each with a whole root from 0 to 11, and at least
            // one kick, each kick in 0..16 with 16 excluded.
            ASSERT_FALSE(a.bars[b].empty());
            ASSERT_LE(a.bars[b].size(), 2u);
            for (const auto& s : a.bars[b])
                ASSERT_TRUE(s.root >= 0 && s.root < 12 && s.root == std::floor(s.root));
            ASSERT_FALSE(a.kicks[b].empty());
            for (double k : a.kicks[b])
                ASSERT_TRUE(k >= 0 && k < 16);
        }
        // The 1e-12 slack lets an accent that reaches 1 through rounding pass.
        for (double x : a.accent)
            ASSERT_TRUE(x >= 0 && x <= 1.0 + 1e-12) << x;
    }
    // Elapsed time is only printed, not asserted.
    std::printf("analysis sweep: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

// Each of 300 seeds builds two variations: one with only drums and perc ticked, and one with all
// six roles.
TEST(GenSweep, VariationsOfRandomIdeasKeepTheirInvariants)
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::map<std::string, bool> drumsOnly = {{"drums", true}, {"perc", true}};
    const std::map<std::string, bool> all = {{"bass", true}, {"chords", true}, {"pad", true},
                                             {"melody", true}, {"drums", true}, {"perc", true}};
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const bool bad = seed % 2 == 0;
        const auto proj = tv8test::sweepIdea(seed, bad);
        const auto a = tv8::app::gen::genAnalyze(proj, {0, 0});
        // seed % 21 is 0..20, so mood runs from -1 to 1 in tenths. For example, seed 7 gives 0.7 -
        // 1 = -0.3, and the call also gets -mood = 0.3.
        const double mood = static_cast<double>(seed % 21) / 10 - 1;
        const int i = static_cast<int>(seed % 8);
        for (const auto* ticks : {&drumsOnly, &all}) {
            const auto v = tv8::app::gen::genVariation(proj, a, *ticks, mood, -mood, i, static_cast<double>(seed));
            ASSERT_TRUE(v);
            for (const auto& song : v->songs)
                ASSERT_EQ(song.size(), 16u);
            ASSERT_EQ(v->drums.size(), 16u);
            // Each of the 16 drum entries keeps every lane, and each step that hits has a velocity
            // in 0.2..1, even where the idea's drum velocities were NaN or huge.
            for (const auto& p : v->drums)
                for (const auto& lane : p->drums) {
                    ASSERT_TRUE(lane.has_value());
                    for (std::size_t st = 0; st < 16; ++st)
                        if (lane->pattern[st]) {
                            ASSERT_TRUE(lane->velocity[st] >= 0.2 && lane->velocity[st] <= 1) << lane->velocity[st];
                        }
                }
        }
    }
    std::printf("variation sweep: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

// Runs genSearch on 200 seeds with every role ticked. Its builder is wrapped so the test can count
// how many variations a search builds.
TEST(GenSweep, SearchesOverRandomIdeasKeepTheirInvariants)
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::map<std::string, bool> all = {{"bass", true}, {"chords", true}, {"pad", true},
                                             {"melody", true}, {"drums", true}, {"perc", true}};
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        const bool bad = seed % 2 == 0;
        const auto proj = tv8test::sweepIdea(seed, bad);
        const auto a = tv8::app::gen::genAnalyze(proj, {0, 0});
        int calls = 0;
        // The lambda forwards its arguments unchanged to genVariation and only counts calls. This
        // lets the test require at most 48 builds for the 8 picks.
        auto make = [&calls](const auto& p, const auto& an, const auto& t, double v, double e,
                             int i, double s) {
            ++calls;
            return tv8::app::gen::genVariation(p, an, t, v, e, i, s);
        };
        const auto picks = tv8::app::gen::genSearch(proj, a, all, 0, 0,
                                                    static_cast<double>(seed * 37 % 99991 + 1), make);
        ASSERT_EQ(picks.size(), 8u);
        ASSERT_LE(calls, 48);
        for (const auto& pick : picks) {
            const auto& v = *pick.variation;
            for (const auto& song : v.songs) {
                ASSERT_EQ(song.size(), 16u);
                // Also for ideas with bad numbers: what a builder keeps of them is written
                // only where it can play. A kept velocity stays as the idea gave it (the
                // players limit it), so only an idea of ordinary numbers keeps to 0..1.
                for (const auto& p : song)
                    for (const auto& n : p->part.notes) {
                        // Each note starts inside its pattern's length and lasts at least 0.25.
                        // Its sounding pitch, the stored pitch plus the part's noteOffset, stays
                        // within 12..108.
                        ASSERT_TRUE(n->s >= 0 && n->s < p->length) << n->s << " in " << p->length;
                        ASSERT_GE(n->l, 0.25);
                        const double sounding = n->p + p->part.noteOffset;
                        ASSERT_TRUE(sounding >= 12 && sounding <= 108) << sounding;
                        // NaN is ruled out for every idea. The 0..1 range is checked only where
                        // the idea had ordinary numbers.
                        ASSERT_FALSE(std::isnan(n->v));
                        if (!bad) {
                            ASSERT_TRUE(n->v >= 0 && n->v <= 1) << n->v;
                        }
                    }
            }
            ASSERT_EQ(v.drums.size(), 16u);
            for (const auto& p : v.drums)
                for (const auto& lane : p->drums) {
                    ASSERT_TRUE(lane.has_value());
                    for (std::size_t st = 0; st < 16; ++st)
                        if (lane->pattern[st]) {
                            ASSERT_TRUE(lane->velocity[st] >= 0.2 && lane->velocity[st] <= 1);
                        }
                }
            // A pick's score must be finite, which rules out both NaN and the infinities.
            ASSERT_TRUE(std::isfinite(pick.score)) << pick.score;
        }
    }
    std::printf("search sweep (200 ideas, half with bad numbers): %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}
