/*
 * Checks chaosSurpriseOrder, which orders the rhythm, melody and motif families for a line by
 * weighted draws without replacement. It also checks chRoleBounds, which turns a role name and a
 * pitch range into a register. expectedOrder replays the same draw sequence from
 * chRand(chSeedOf(seed, 0, 23057)) with weights given by hand, so each case states the weights the
 * line and its Keep flags should produce. Keep flags remove a family or lower the melody weight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chaos/ChRand.h"
#include "chaos/Surprise.h"

using namespace tv8::chaos;

namespace {

using Names = std::vector<std::string>;

// Four notes, four steps apart, rising through 60, 62, 64, 65.
const std::vector<ChNote> kFour = {{0, 1, 60, 1}, {4, 1, 62, 1}, {8, 1, 64, 1}, {12, 1, 65, 1}};

// Weights rhythm 0.9, melody 0.5, motif 0.1 (see the Part): the order the first draw
// and the later draws of chRand(chSeedOf(seed, 0, 23057)) pick from them.
Names expectedOrder(double seed, std::vector<std::pair<std::string, double>> w)
{
    auto rng = chRand(chSeedOf(seed, 0, 23057));
    Names out;
    while (!w.empty()) {
        double total = 0;
        for (auto& c : w)
            total += c.second;
        // Scales one draw to the total weight left.
        double r = rng() * total;
        std::size_t i = 0;
        // Walks the list, subtracting each weight the draw reaches. For example, with weights 0.9,
        // 0.5, 0.1 and a draw of 0.7, r is 1.05; that passes rhythm, leaving 0.15, and lands on
        // melody. The i + 1 bound makes the last candidate take any remainder.
        while (i + 1 < w.size() && r >= w[i].second)
            r -= w[i++].second;
        out.push_back(w[i].first);
        // Removing the pick means each family appears once, so the order has as many names as
        // there are weights.
        w.erase(w.begin() + static_cast<long>(i));
    }
    return out;
}

TEST(ChaosSurpriseOrder, WeightsDecideTheDraws)
{
    Keep pitchAndContour;
    pitchAndContour.pitch = pitchAndContour.contour = true;
    Keep noRhythm;
    noRhythm.rhythm = true;
    Keep noMotif;
    noMotif.motif = true;
    struct Case {
        const char* name;
        std::vector<ChNote> notes;
        Keep keep;
        std::vector<std::pair<std::string, double>> weights;
    };
    const Case cases[] = {
        {"four even steps", kFour, {}, {{"rhythm", 0.9}, {"melody", 0.5}, {"motif", 0.1}}},
        {"KEEP PITCH and CONTOUR", kFour, pitchAndContour, {{"rhythm", 0.9}, {"melody", 0.3}, {"motif", 0.1}}},
        {"Keep rhythm leaves rhythm out", kFour, noRhythm, {{"melody", 0.5}, {"motif", 0.1}}},
        {"Keep motif leaves motif out", kFour, noMotif, {{"rhythm", 0.9}, {"melody", 0.5}}},
        {"empty list", {}, {}, {{"rhythm", 0.9}, {"melody", 0.7}, {"motif", 0.1}}},
    };
    // The same weights must match over several seeds, not just one lucky draw.
    for (const auto& c : cases)
        for (double seed : {1.0, 2.0, 77.0, 9999.0})
            EXPECT_EQ(chaosSurpriseOrder(c.notes, 16, c.keep, seed, 0), expectedOrder(seed, c.weights))
                << c.name << " seed " << seed;
}

// Over 10000 seeds, rhythm comes first in about 0.9 / 1.5 = 0.6 of them, within 0.02. The same
// seed always gives the same order.
TEST(ChaosSurpriseOrder, RhythmComesFirstInProportionToItsWeight)
{
    int first = 0;
    for (int seed = 1; seed <= 10000; ++seed) {
        const Names order = chaosSurpriseOrder(kFour, 16, {}, seed, 0);
        ASSERT_EQ(order.size(), 3u);
        first += order[0] == "rhythm" ? 1 : 0;
    }
    EXPECT_NEAR(first / 10000.0, 0.9 / 1.5, 0.02);
    EXPECT_EQ(chaosSurpriseOrder(kFour, 16, {}, 5, 0), chaosSurpriseOrder(kFour, 16, {}, 5, 0));
}

TEST(ChaosSurpriseOrder, RealMotifsAndUnevenRhythms)
{
    // A figure that repeats weighs 0.55; many off-beat onsets halve the rhythm weight.
    const std::vector<ChNote> motif = {{1, 1, 60, 1}, {3, 1, 62, 1}, {5, 1, 64, 1},
                                       {9, 1, 60, 1}, {11, 1, 62, 1}, {13, 1, 64, 1}};
    // offbeat 1 -> 0.35; IOIs 2,2,4,2,2,4 around 16/6: sd > 0.6 -> no bonus.
    // Intervals 2,2,-4,2,2: stepwise 0.8 -> 0.15; 3 classes -> 0.7.
    EXPECT_EQ(chaosSurpriseOrder(motif, 16, {}, 3, 0),
              expectedOrder(3, {{"rhythm", 0.35}, {"melody", 0.85}, {"motif", 0.55}}));
}

// Role matching ignores case but must be the whole name, so "Bass 2" falls back to 0..127. The
// range given widens the register: BASS with lo 20 keeps 20, and with hi 70 keeps 70.
TEST(ChRoleBounds, Registers)
{
    const double nan = std::nan("");
    struct Case {
        const char* role;
        double lo, hi, wantLo, wantHi;
    };
    const Case cases[] = {
        {"BASS", 40, 50, 24, 60}, {"bass", 40, 50, 24, 60}, {"Bass", 40, 50, 24, 60}, {"Bass 2", 40, 50, 0, 127},
        {"BASS", 20, 50, 20, 60}, {"LEAD", 60, 72, 48, 96}, {"chords", 30, 90, 30, 90}, {"Pad", 50, 60, 36, 84},
        {"", 50, 60, 0, 127}, {"BASS", 40, 70, 24, 70},
    };
    for (const auto& c : cases) {
        const auto b = chRoleBounds(c.role, c.lo, c.hi);
        EXPECT_EQ(b.first, c.wantLo) << c.role;
        EXPECT_EQ(b.second, c.wantHi) << c.role;
    }
    // A NaN bound comes back NaN on its own side.
    EXPECT_TRUE(std::isnan(chRoleBounds("BASS", nan, 50).first));
    EXPECT_TRUE(std::isnan(chRoleBounds("BASS", 30, nan).second));
}

} // namespace
