/*
 * Tests the drum evolution functions by recomputing their random decisions. Each expected hit
 * comes from calling xfHash with the same seed, step, lane and salt that the code under test is
 * held to, so a change to those inputs or to any threshold fails a case. kitOf builds kits from
 * 16-character rows, and row, hit and vel read them back. The earlier tests cover counting,
 * sameKit and ranked. Later ones cover step, which moves a running kit relative to a reference by
 * an amount, and play, which shapes one pattern by energy, groove and its position among the
 * patterns.
 */
#include "model/DrumEvolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/XfHash.h"

using tv8::seq::xfHash;
using namespace tv8::seq::drumevo;

namespace {

// A kit from lane rows of 16 characters: '.' no hit, 'x' a hit of velocity 0.8,
// a digit d a hit of velocity d / 10. Lanes not named are absent.
Kit kitOf(std::initializer_list<std::pair<int, const char*>> rows)
{
    // ensureDrumLane makes the lane present even when its row has no hits, so an all-dot row
    // differs from a lane left out.
    Kit kit;
    for (const auto& [lane, row] : rows) {
        auto& l = tv8::model::ensureDrumLane(kit, lane);
        // Each row must have at least 16 characters.
        for (std::size_t j = 0; j < 16; ++j) {
            const char c = row[j];
            if (c == '.')
                continue;
            l.pattern[j] = true;
            // A digit d gives d / 10, so '4' is 0.4. Steps without a hit keep the lane's default
            // velocity.
            l.velocity[j] = c == 'x' ? 0.8 : (c - '0') / 10.0;
        }
    }
    return kit;
}

// The hits of a lane as a row of 'x' and '.'; "absent" for an absent lane.
std::string row(const Kit& kit, int lane)
{
    // A present lane with no hits gives 16 dots, which keeps it distinct from an absent lane.
    const auto& l = kit[static_cast<std::size_t>(lane)];
    if (!l)
        return "absent";
    std::string out;
    for (bool hit : l->pattern)
        out += hit ? 'x' : '.';
    return out;
}

bool hit(const Kit& kit, int lane, int j)
{
    const auto& l = kit[static_cast<std::size_t>(lane)];
    // An absent lane counts as no hit at any step.
    return l && l->pattern[static_cast<std::size_t>(j)];
}

double vel(const Kit& kit, int lane, int j)
{
    // There is no presence check here: the lane must exist.
    return kit[static_cast<std::size_t>(lane)]->velocity[static_cast<std::size_t>(j)];
}

// Every lane name, for loops that must check the whole kit.
const int kAllLanes[] = {BD, SD, LT, MT, HT, RS, HC, CH, OH, CY, RD};

// A busy kit on every lane, used where the exact content does not matter.
Kit busyKit()
{
    // Every lane listed has at least one hit, and SD and OH carry some velocities other than 0.8.
    return kitOf({{BD, "x..x..x.x...x.x."},
                  {SD, "....x..4.4..x..3"},
                  {LT, "..........x....."},
                  {MT, "...........x...."},
                  {HT, ".....x......x..."},
                  {RS, ".x.....x........"},
                  {HC, "......x.......x."},
                  {CH, "x.x.x.x.x.x.x.x."},
                  {OH, "..7.......7....."},
                  {CY, "x..............."},
                  {RD, "x...x...x...x..."}});
}

} // namespace

TEST(DrumEvolve, HitsCountAndSameKitIgnoresWhatDoesNotPlay)
{
    // Hits count pattern steps, so the SD lane with none and the absent OH lane both give 0. The
    // total is 4 + 0 + 16 = 20.
    const Kit kit = kitOf({{BD, "x...x...x...x..."}, {SD, "................"}, {CH, "xxxxxxxxxxxxxxxx"}});
    EXPECT_EQ(hits(kit, BD), 4);
    EXPECT_EQ(hits(kit, SD), 0);
    EXPECT_EQ(hits(kit, OH), 0);
    EXPECT_EQ(totalHits(kit), 20);

    const Kit base = kitOf({{BD, "x...x..........."}});
    Kit emptyLane = base;
    tv8::model::ensureDrumLane(emptyLane, SD);
    Kit offHitVelocity = base;
    // Step 2 has no hit, so its velocity is not part of the comparison.
    offHitVelocity[BD]->velocity[2] = 0.1;
    Kit nearVelocity = base;
    // A gap of 5e-7 still counts as the same kit while 2e-6 does not, which places sameKit's
    // tolerance between the two.
    nearVelocity[BD]->velocity[4] += 5e-7;
    Kit farVelocity = base;
    farVelocity[BD]->velocity[4] += 2e-6;
    Kit moved = kitOf({{BD, "x....x.........."}});
    Kit extraLane = kitOf({{BD, "x...x..........."}, {CY, "x..............."}});
    Kit velocityLeftBehind = kitOf({{BD, "x...x...x......."}});
    // Step 8 keeps velocity 0.8 with its hit switched off, and this must not matter.
    velocityLeftBehind[BD]->pattern[8] = false;

    // A present lane with no hits matches an absent lane, in either argument order.
    EXPECT_TRUE(sameKit(base, emptyLane));
    EXPECT_TRUE(sameKit(emptyLane, base));
    EXPECT_TRUE(sameKit(base, offHitVelocity));
    EXPECT_TRUE(sameKit(base, nearVelocity));
    EXPECT_TRUE(sameKit(base, velocityLeftBehind));
    EXPECT_FALSE(sameKit(base, farVelocity));
    EXPECT_FALSE(sameKit(base, moved));
    // A lane with a hit differs from an absent lane, whichever kit comes first.
    EXPECT_FALSE(sameKit(base, extraLane));
    EXPECT_FALSE(sameKit(extraLane, base));
}

TEST(DrumEvolve, RankedOrdersByTheSaltedKey)
{
    const std::vector<int> candidates = {1, 3, 5, 7, 9, 11, 13, 15, 2, 6, 10, 14};
    for (double seed : {1.0, 2.0, 99.0})
        for (double salt : {14.0, 21.0}) {
            // The keys are xfHash(seed, step, 7, 53760 + salt). The strict order checked below
            // needs these candidates' keys to be distinct.
            const auto order = ranked(candidates, seed, 7, salt);
            ASSERT_TRUE(std::is_permutation(order.begin(), order.end(), candidates.begin(), candidates.end()));
            for (std::size_t i = 1; i < order.size(); ++i)
                EXPECT_LT(xfHash(seed, order[i - 1], 7, 53760 + salt), xfHash(seed, order[i], 7, 53760 + salt));
        }
    // Equal keys keep the smaller step first.
    EXPECT_EQ(ranked({9, 4, 9, 4}, 1, 0, 0), ranked({4, 9, 4, 9}, 1, 0, 0));
}

TEST(DrumEvolve, StepAddsHitsByTheLaneWeights)
{
    // Only BD has hits, all on quarter steps the reference has, so this
    // generation can only add. Add weight x 2.2 at amount 100, halved for lanes
    // the reference leaves empty (but never for BD and SD).
    struct Lane {
        int lane;
        double p;
        bool evenOnly;
    };
    // These are the probabilities at amount 100. For example, CH gets 0.05 x 2.2 / 2 = 0.055,
    // halved because the reference has no CH lane, while BD and SD keep the full weight. OH may
    // only gain hits on even steps.
    const Lane lanes[] = {
        {BD, 0.07 * 2.2, false},      {SD, 0.035 * 2.2, false},    {CH, 0.05 * 2.2 / 2, false},
        {OH, 0.025 * 2.2 / 2, true},  {RD, 0.02 * 2.2 / 2, false}, {LT, 0.02 * 2.2 / 2, false},
        {MT, 0.02 * 2.2 / 2, false},  {HT, 0.02 * 2.2 / 2, false}, {RS, 0.03 * 2.2 / 2, false},
        {HC, 0.02 * 2.2 / 2, false},
    };
    const Kit ref = kitOf({{BD, "x...x...x...x..."}});
    int added = 0;
    // Six seeds by four generations; n enters the draw as 17 x n + step.
    for (double seed = 1; seed <= 6; ++seed)
        for (int n = 1; n <= 4; ++n) {
            const Kit out = step(ref, ref, 100, seed, n);
            // CY is never added, so it stays absent.
            EXPECT_EQ(row(out, CY), "absent");
            for (const Lane& l : lanes)
                for (int j = 0; j < 16; ++j) {
                    // The reference's quarter hits on BD must survive; no draw is made for them.
                    if (l.lane == BD && j % 4 == 0) {
                        EXPECT_TRUE(hit(out, BD, j));
                        continue;
                    }
                    const bool expected = !(l.evenOnly && j % 2 == 1)
                                       && xfHash(seed, 17 * n + j, l.lane, 53761) < l.p;
                    ASSERT_EQ(hit(out, l.lane, j), expected) << l.lane << " step " << j << " seed " << seed << " n " << n;
                    if (!expected)
                        continue;
                    ++added;
                    // Expected velocity of a new hit: BD 0.85 and SD 0.75. CH, OH and RD go by
                    // position: 0.8 on quarters, 0.65 on other even steps and 0.5 on odd ones.
                    // Every other lane gets 0.6.
                    double v = 0.6;
                    if (l.lane == BD)
                        v = 0.85;
                    else if (l.lane == SD)
                        v = 0.75;
                    else if (l.lane == CH || l.lane == OH || l.lane == RD)
                        v = j % 4 == 0 ? 0.8 : j % 2 == 0 ? 0.65 : 0.5;
                    EXPECT_EQ(vel(out, l.lane, j), v);
                }
        }
    // Guards against a run in which the draws add nothing and the checks above pass trivially.
    EXPECT_GT(added, 10);
}

TEST(DrumEvolve, StepRemovesHitsDownToTheKeep)
{
    // A full CH lane over a reference with 8 hats (keep 4): every step is a
    // removal candidate at 0.1 x 1.4, raised by 1.6 where the reference has no hat.
    const Kit ref = kitOf({{CH, "x.x.x.x.x.x.x.x."}});
    const Kit full = kitOf({{CH, "xxxxxxxxxxxxxxxx"}});
    int removed = 0;
    for (double seed = 1; seed <= 8; ++seed)
        for (const double amount : {100.0, 30.0}) {
            std::string expected(16, 'x');
            int count = 16;
            for (int j = 0; j < 16; ++j) {
                // At amount 30 an odd step gets 0.1 x 0.3 x 1.4 x 1.6 = 0.0672. Steps are drawn in
                // order, and removal stops once 4 hits are left.
                const double p = 0.1 * amount / 100 * 1.4 * (j % 2 == 0 ? 1 : 1.6);
                // n is 3 here, so the draw uses 17 x 3 + j.
                if (count > 4 && xfHash(seed, 17 * 3 + j, CH, 53761) < p) {
                    expected[static_cast<std::size_t>(j)] = '.';
                    --count;
                    ++removed;
                }
            }
            // Every step is already hit in the running kit, so step can only remove hits here.
            const Kit out = step(ref, full, amount, seed, 3);
            EXPECT_EQ(row(out, CH), expected) << seed << " " << amount;
            // A removed hit keeps its velocity.
            for (int j = 0; j < 16; ++j)
                EXPECT_EQ(vel(out, CH, j), 0.8);
        }
    EXPECT_GT(removed, 5);
}

TEST(DrumEvolve, StepClampsTheAmountAndIsDeterministic)
{
    const Kit ref = busyKit();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int n = 1; n <= 6; ++n) {
        // Amounts below 5 (0 and -40 here) act as 5, and amounts above 100, as well as NaN, act as
        // 100. Equal inputs give equal kits.
        EXPECT_TRUE(sameKit(step(ref, ref, 0, 3, n), step(ref, ref, 5, 3, n)));
        EXPECT_TRUE(sameKit(step(ref, ref, -40, 3, n), step(ref, ref, 5, 3, n)));
        EXPECT_TRUE(sameKit(step(ref, ref, 300, 3, n), step(ref, ref, 100, 3, n)));
        EXPECT_TRUE(sameKit(step(ref, ref, nan, 3, n), step(ref, ref, 100, 3, n)));
        EXPECT_TRUE(sameKit(step(ref, ref, 60, 3, n), step(ref, ref, 60, 3, n)));
    }
    int differentN = 0, differentAmount = 0;
    for (int n = 1; n <= 6; ++n) {
        // The generation number feeds the draws, so consecutive n should mostly differ, and the
        // amount should change the result at least once.
        differentN += !sameKit(step(ref, ref, 100, 3, n), step(ref, ref, 100, 3, n + 1));
        differentAmount += !sameKit(step(ref, ref, 100, 3, n), step(ref, ref, 5, 3, n));
    }
    EXPECT_GT(differentN, 3);
    EXPECT_GT(differentAmount, 0);
}

TEST(DrumEvolve, StepNeverTouchesTheAnchorsAndKeepsAFloor)
{
    // Over long runs at full amount: CY, odd OH steps and the reference's
    // quarter kicks and snares never change; RS (5 hits in the reference) never
    // drops below 2 and LT (8 hits) never below 4.
    const Kit ref = kitOf({{BD, "x...x..x..x.x..."},
                           {SD, "....x.......x..."},
                           {RS, "x.x.x.x.x......."},
                           {LT, "x.x.x.x.x.x.x.x."},
                           {OH, ".x.....x.7......"},
                           {CY, "x.......x......."}});
    int rsAtFloor = 0, ltAtFloor = 0;
    for (double seed = 1; seed <= 4; ++seed) {
        Kit k = ref;
        for (int n = 1; n <= 80; ++n) {
            // Each generation steps the previous result from the same reference, over 80
            // generations per seed.
            k = step(ref, k, 100, seed, n);
            ASSERT_EQ(row(k, CY), row(ref, CY));
            for (int j = 1; j < 16; j += 2)
                ASSERT_EQ(hit(k, OH, j), hit(ref, OH, j)) << j;
            for (int j : {0, 4, 8, 12}) {
                // A quarter hit the reference holds on BD or SD is never lost; quarters the
                // reference lacks may change.
                ASSERT_TRUE(!hit(ref, BD, j) || hit(k, BD, j));
                ASSERT_TRUE(!hit(ref, SD, j) || hit(k, SD, j));
            }
            // The floors follow the reference's counts: 5 RS hits give a floor of 2, and 8 LT hits
            // give a floor of 4.
            ASSERT_GE(hits(k, RS), 2);
            ASSERT_GE(hits(k, LT), 4);
            rsAtFloor += hits(k, RS) == 2;
            ltAtFloor += hits(k, LT) == 4;
        }
    }
    // Each floor must be reached at least once, or the checks above prove nothing about it.
    EXPECT_GT(rsAtFloor, 0);
    EXPECT_GT(ltAtFloor, 0);
}

TEST(DrumEvolve, PlayWithoutEnergyOrGrooveOnlyFillsAndCrashes)
{
    const Kit k = busyKit();
    for (double seed = 1; seed <= 10; ++seed)
        for (int n = 1; n <= 16; ++n) {
            // Energy 0 and groove 0, with n running from 1 to 16 of 16 patterns.
            const Kit out = play(k, k, 0, 0, seed, n, 16);
            for (int lane : kAllLanes)
                for (int j = 0; j < 16; ++j) {
                    // Fills may touch steps 10 to 15 in patterns just before a multiple of 4 and
                    // in the last pattern. Crashes touch only CY step 0, in patterns that are
                    // multiples of 4.
                    const bool fillStep = j >= 10 && ((n + 1) % 4 == 0 || n == 16);
                    const bool crashStep = lane == CY && j == 0 && n % 4 == 0;
                    if (fillStep || crashStep)
                        continue;
                    ASSERT_EQ(hit(out, lane, j), hit(k, lane, j)) << lane << " " << j << " n " << n;
                    if (hit(k, lane, j)) {
                        // Untouched hits must keep their exact velocity at energy 0.
                        ASSERT_EQ(vel(out, lane, j), vel(k, lane, j));
                    }
                }
            // Patterns 1, 2, 5, 6 and so on have neither fills nor crashes, and must match the
            // input in full.
            if (n % 4 != 3 && n != 16 && n % 4 != 0) {
                EXPECT_TRUE(sameKit(out, k)) << n;
            }
        }
}

TEST(DrumEvolve, EnergyUpAddsHatsOpenHatsAndRimShots)
{
    const Kit k = kitOf({{CH, "x.x.x.x.x.x.x.x."}, {SD, ".......x....x..."}});
    int changes = 0;
    for (double seed = 1; seed <= 8; ++seed) {
        // Energy 1 on pattern 1, where neither a fill nor a crash can occur.
        const Kit out = play(k, k, 1, 0, seed, 1, 16);
        for (int j = 0; j < 16; ++j) {
            bool ch = hit(k, CH, j), oh = false, rs = false;
            // An odd step gains a CH hit when its draw is below 0.8.
            if (j % 2 == 1 && xfHash(seed, j, 7, 53771) < 0.8)
                ch = true;
            // Steps 2, 6, 10 and 14 turn into OH, dropping their CH hit, when the draw is below
            // 0.6.
            if ((j == 2 || j == 6 || j == 10 || j == 14) && xfHash(seed, j, 8, 53772) < 0.6) {
                ch = false;
                oh = true;
            }
            // RS lands on odd steps where SD has no hit, when the draw is below 0.25.
            if (j % 2 == 1 && !hit(k, SD, j) && xfHash(seed, j, 5, 53773) < 0.25)
                rs = true;
            EXPECT_EQ(hit(out, CH, j), ch) << j << " seed " << seed;
            EXPECT_EQ(hit(out, OH, j), oh) << j << " seed " << seed;
            EXPECT_EQ(hit(out, RS, j), rs) << j << " seed " << seed;
            changes += oh + rs + (ch != hit(k, CH, j));
        }
    }
    EXPECT_GT(changes, 20);

    // Fewer than 3 closed hats: no hats, open hats or rim shots are added.
    const Kit sparse = kitOf({{CH, "x.......x......."}, {SD, "....x.......x..."}});
    for (double seed = 1; seed <= 20; ++seed) {
        const Kit out = play(sparse, sparse, 1, 0, seed, 1, 16);
        EXPECT_EQ(row(out, CH), row(sparse, CH));
        EXPECT_EQ(row(out, OH), "absent");
        EXPECT_EQ(row(out, RS), "absent");
    }
}

TEST(DrumEvolve, EnergyDownThinsAndQuietens)
{
    const Kit k = busyKit();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double seed = 1; seed <= 10; ++seed) {
        // Energy -1, NaN and -7 give the same kit, so NaN and values below -1 act as -1 here,
        // whereas step treats NaN as 100.
        const Kit out = play(k, k, -1, 0, seed, 1, 16);
        EXPECT_TRUE(sameKit(out, play(k, k, nan, 0, seed, 1, 16)));
        EXPECT_TRUE(sameKit(out, play(k, k, -7, 0, seed, 1, 16)));
        // RS, HC, LT, MT and HT all lose every hit, and so does OH.
        for (int lane : {RS, HC, LT, MT, HT})
            EXPECT_EQ(hits(out, lane), 0) << lane;
        EXPECT_EQ(hits(out, OH), 0);
        // Open hats close on their own steps; of 8 closed hats at least 4 stay,
        // the budget allowing only 4 removals.
        for (int j : {2, 10})
            EXPECT_TRUE(hit(out, CH, j));
        // A closed hat takes the open hat's velocity 0.7, then the shaping:
        // (0.7 + 0.025) x 0.875 at energy -0.5.
        const Kit half = play(k, k, -0.5, 0, seed, 1, 16);
        EXPECT_EQ(hits(half, OH), 0);
        // (0.7 + 0.025) x 0.875 is 0.634375. The expected 0.634, like the shaping cases below,
        // shows that results are rounded to three decimals.
        EXPECT_DOUBLE_EQ(vel(half, CH, 2), 0.634);
        EXPECT_DOUBLE_EQ(vel(half, CH, 10), 0.634);
        EXPECT_GE(hits(out, CH), 4);
        for (int j = 0; j < 16; ++j)
            if (hit(out, BD, j)) {
                // At energy -1 every remaining BD hit is quieter than before.
                EXPECT_LT(vel(out, BD, j), vel(k, BD, j));
            }
    }
    // The budget: c = 8 hats keep max(3, 4) = 4, so at most 4 go, each by its draw.
    const Kit hats = kitOf({{CH, "x.x.x.x.x.x.x.x."}});
    for (double seed = 1; seed <= 20; ++seed) {
        const Kit out = play(hats, hats, -0.5, 0, seed, 1, 16);
        int budget = 4;
        std::string expected(16, '.');
        for (int j = 0; j < 16; j += 2)
            expected[static_cast<std::size_t>(j)] = 'x';
        // Candidates are walked in ranked order with lane 7 and salt 14. Odd steps are not hits
        // here and are skipped, and quarters are not candidates at all. Each even candidate goes
        // when its draw is below 0.3, while the budget lasts.
        for (int s : ranked({1, 3, 5, 7, 9, 11, 13, 15, 2, 6, 10, 14}, seed, 7, 14))
            if (budget > 0 && expected[static_cast<std::size_t>(s)] == 'x' && xfHash(seed, s, 7, 53775) < 0.3) {
                expected[static_cast<std::size_t>(s)] = '.';
                --budget;
            }
        EXPECT_EQ(row(out, CH), expected) << seed;
    }
}

TEST(DrumEvolve, GhostSnaresNeedASnareAndGoOnOddSteps)
{
    const Kit k = kitOf({{SD, "....x.......x..."}});
    for (double seed = 1; seed <= 10; ++seed)
        for (const auto& [g, m] : {std::pair{1.0, 6}, std::pair{0.5, 3}, std::pair{0.05, 0}}) {
            const Kit out = play(k, k, 0, g, seed, 1, 16);
            // The ghosts fill the first m steps of this odd-step order, ranked with lane 1 and
            // salt 21.
            const auto order = ranked({3, 5, 11, 13, 7, 9, 15, 1}, seed, 1, 21);
            for (std::size_t i = 0; i < order.size(); ++i) {
                const int s = order[i];
                ASSERT_EQ(hit(out, SD, s), static_cast<int>(i) < m) << s << " G " << g;
                if (hit(out, SD, s)) {
                    // A ghost's velocity lies in [0.2, 0.32).
                    EXPECT_GE(vel(out, SD, s), 0.2);
                    EXPECT_LT(vel(out, SD, s), 0.32);
                }
            }
            // The two existing hits stay, plus the m ghosts.
            EXPECT_EQ(hits(out, SD), 2 + m);
        }
    // Existing odd snares are passed over and do not count.
    const Kit odd = kitOf({{SD, ".x.x.x.x.x.x.x.x"}});
    EXPECT_EQ(row(play(odd, odd, 0, 1, 4, 1, 16), SD), row(odd, SD));
    // No snare, no ghosts.
    const Kit none = kitOf({{SD, "................"}, {BD, "x...x...x...x..."}});
    EXPECT_EQ(hits(play(none, none, 0, 1, 4, 1, 16), SD), 0);
    // An empty SD lane stays empty, and an absent one stays absent.
    EXPECT_EQ(row(play(kitOf({}), kitOf({}), 0, 1, 4, 1, 16), SD), "absent");
}

TEST(DrumEvolve, KickPickUpsTakeOnePassOverTheCandidates)
{
    struct Case {
        const char* name;
        const char* kick; // nullptr: no BD lane
        double groove;
        const char* expected;
    };
    // Groove 1 adds up to three pick-ups, groove 0.6 adds one, and groove 0.45 adds none. A
    // refused choice is not retried later in the pass.
    const Case cases[] = {
        {"a kick on 0: 7, 11 and 3", "x...............", 1, "x..x...x...x...."},
        {"no kick lane: 15, 7 and 11", nullptr, 1, ".......x...x...x"},
        {"8 taken: 15, 11 and 3", "........x.......", 1, "...x....x..x...x"},
        // Every first choice refused: only 6 and 14 are left, and the walk ends.
        {"four on the floor", "x...x...x...x...", 1, "x...x.x.x...x.x."},
        {"every candidate already hit", "...x...x...x...x", 1, "...x...x...x...x"},
        {"refused and 6, 14 taken", "x...x.x.x...x.x.", 1, "x...x.x.x...x.x."},
        {"groove 0.6 adds one", "x...............", 0.6, "x......x........"},
        {"groove 0.45 adds none", "x...............", 0.45, "x..............."},
        {"groove 0.45 ensures no lane", nullptr, 0.45, "absent"},
    };
    for (const Case& c : cases) {
        const Kit k = c.kick ? kitOf({{BD, c.kick}}) : kitOf({});
        // Every case runs with seed 1 on pattern 1, so the picks named in the cases are fixed
        // draws.
        const Kit out = play(k, k, 0, c.groove, 1, 1, 16);
        EXPECT_EQ(row(out, BD), c.expected) << c.name;
        for (int j = 0; j < 16; ++j)
            if (hit(out, BD, j) && !hit(k, BD, j)) {
                // New pick-ups get velocity 0.8.
                EXPECT_EQ(vel(out, BD, j), 0.8) << c.name;
            }
    }
}

TEST(DrumEvolve, HatAccentsAboveGroove06)
{
    const Kit k = kitOf({{CH, "..5.5.........5."}, {OH, "......9........."}});
    // Groove 1 raises CH on steps 2 and 14 from 0.5 to 0.62 and OH on step 6 from 0.9 to 1.0, and
    // leaves the quarter step 4 as it was.
    const Kit up = play(k, k, 0, 1, 1, 1, 16);
    EXPECT_NEAR(vel(up, CH, 2), 0.62, 1e-12);
    EXPECT_NEAR(vel(up, CH, 14), 0.62, 1e-12);
    EXPECT_EQ(vel(up, CH, 4), 0.5);
    EXPECT_EQ(vel(up, OH, 6), 1.0);
    // At groove 0.6 nothing is accented, so the accent threshold lies above 0.6.
    const Kit mild = play(k, k, 0, 0.6, 1, 1, 16);
    EXPECT_EQ(vel(mild, CH, 2), 0.5);
    EXPECT_EQ(vel(mild, OH, 6), 0.9);
}

TEST(DrumEvolve, GrooveDownDropsGhostSnaresAndOffbeatKicks)
{
    // SD has velocities 0.4, 0.4, 0.3, 0.5, 0.4 and 0.8 on steps 0, 4, 7, 10, 12 and 15. Those of
    // 0.4 and below go, except step 4, which the reference holds. The line between quiet and loud
    // therefore lies above 0.4 and at or below 0.5.
    const Kit k = kitOf({{BD, "x.x.x..xx.x.x..x"}, {SD, "4...4..3..5.4..x"}});
    const Kit ref = kitOf({{SD, "....x..........."}});
    int removed = 0;
    for (double seed = 1; seed <= 10; ++seed) {
        const Kit out = play(k, ref, 0, -1, seed, 1, 16);
        for (int j = 0; j < 16; ++j) {
            bool bd = hit(k, BD, j);
            // BD hits off the quarters go when the draw is below 0.8; quarter hits stay.
            if (bd && j % 4 != 0 && xfHash(seed, j, 0, 53784) < 0.8)
                bd = false;
            EXPECT_EQ(hit(out, BD, j), bd) << j;
            removed += bd != hit(k, BD, j);
        }
        // Quiet snares go (the draw is below 1), except the quarter the reference
        // holds; loud ones stay.
        EXPECT_EQ(row(out, SD), "....x.....x....x") << seed;
    }
    EXPECT_GT(removed, 10);
}

TEST(DrumEvolve, VelocityShapingLeansOnTheQuarters)
{
    struct Case {
        double energy;
        int lane, step;
        double in, out;
    };
    // At energy 0.5, quarter steps gain 0.05 and other steps lose 0.025 before a factor of 1.125.
    // At -0.5 the signs are reversed and the factor is 0.875. The -1 case comes to 0 and is raised
    // to 0.1, and results are rounded to three decimals.
    const Case cases[] = {
        {0.5, BD, 0, 0.8, 0.956},   // (0.8 + 0.05) x 1.125
        {0.5, BD, 2, 0.8, 0.872},   // (0.8 - 0.025) x 1.125
        {0.5, SD, 6, 0.3, 0.3},     // ghost snares are left alone
        {0.5, SD, 10, 0.4, 0.422},  // (0.4 - 0.025) x 1.125 = 0.421875
        {1, BD, 4, 1, 1},           // clamped
        {-1, BD, 8, 0.1, 0.1},      // 0 clamped up
        {-0.5, SD, 12, 0.9, 0.744}, // (0.9 - 0.05) x 0.875 = 0.74375
        {0, BD, 2, 0.777, 0.777},
    };
    for (const Case& c : cases) {
        Kit k;
        auto& l = tv8::model::ensureDrumLane(k, c.lane);
        l.pattern[static_cast<std::size_t>(c.step)] = true;
        l.velocity[static_cast<std::size_t>(c.step)] = c.in;
        // Single-hit kits on pattern 1 with groove 0, so only energy shaping applies.
        const Kit out = play(k, k, c.energy, 0, 1, 1, 16);
        EXPECT_DOUBLE_EQ(vel(out, c.lane, c.step), c.out) << c.energy << " " << c.lane << " " << c.step;
    }
}

TEST(DrumEvolve, FillsAtPhraseEndsAndCrashesAtPhraseStarts)
{
    const Kit k = kitOf({{BD, "x...x...x...x..."}, {CH, "xxxxxxxxxxxxxxxx"}, {RD, "..............xx"}});
    // A long fill plays step 12 only when the reference has no kick or snare there.
    const Kit openRef = kitOf({{BD, "x...x...x......."}, {SD, "....x..........."}});
    int fills = 0, longFills = 0, crashes = 0, twelves = 0;
    for (double seed = 1; seed <= 30; ++seed)
        for (int n = 1; n <= 12; ++n) {
            // Seeds 1 to 15 run at energy 0 and seeds 16 to 30 at energy 1. e01 maps energy from
            // -1..1 onto 0..1.
            const double energy = seed <= 15 ? 0 : 1;
            const double e01 = (1 + energy) / 2;
            // Even seeds use openRef, which leaves step 12 free so a fill can reach it. Odd seeds
            // use k, whose BD hit on step 12 blocks it.
            const Kit& ref = static_cast<int>(seed) % 2 == 0 ? openRef : k;
            const Kit out = play(k, ref, energy, 0, seed, n, 12);
            // The fill weight is 1 in the last pattern and where n + 1 is a multiple of 8, and 0.5
            // where it is only a multiple of 4. At energy 0 with weight 0.5 the chance is (0.25 +
            // 0.3) x 0.5 x 1.1 = 0.3025, and the cap is 0.95.
            const double f = n == 12 || (n + 1) % 8 == 0 ? 1 : (n + 1) % 4 == 0 ? 0.5 : 0;
            const bool fill = f > 0 && xfHash(seed, n, 0, 53791) < std::min((0.5 * e01 + 0.3) * f * 1.1, 0.95);
            // Long fills need weight 1 and e01 above 0.5, so only the energy 1 seeds have them.
            const bool isLong = fill && f == 1 && e01 > 0.5;
            const double q = 0.4 * e01 + 0.5;
            for (int s = 10; s < 16; ++s) {
                // Long fills cover steps 10 to 15 and short ones steps 13 to 15. Each step hits
                // with chance q, which is 0.7 at energy 0.
                const bool inWindow = fill && s >= (isLong ? 10 : 13);
                const bool blocked = s == 12 && (hit(ref, BD, 12) || hit(ref, SD, 12));
                const bool hits = inWindow && !blocked && xfHash(seed, 31 * n + s, 1, 53792) < q;
                twelves += hits && s == 12;
                // A hit is SD when the draw is below 0.35, and otherwise a tom chosen by step: HT
                // up to 12, MT at 13 and 14, LT at 15.
                const bool snare = hits && xfHash(seed, 37 * n + s, 2, 53793) < 0.35;
                const int tom = s <= 12 ? HT : s <= 14 ? MT : LT;
                ASSERT_EQ(hit(out, SD, s), snare) << "seed " << seed << " n " << n << " step " << s;
                ASSERT_EQ(hit(out, tom, s), hits && !snare) << "seed " << seed << " n " << n << " step " << s;
                if (hits) {
                    // Velocity ramps across the window: a short fill gives 0.55 + 0.4 / 3 at step
                    // 13 and 0.95 at step 15.
                    const double x = isLong ? (s - 9) / 6.0 : (s - 12) / 3.0;
                    EXPECT_NEAR(vel(out, snare ? SD : tom, s), 0.55 + 0.4 * x, 1e-12);
                    // A fill hit clears CH, OH and RD on its step.
                    EXPECT_FALSE(hit(out, CH, s) || hit(out, OH, s) || hit(out, RD, s));
                }
            }
            fills += fill;
            longFills += isLong;

            // Crashes come only in patterns that are multiples of 4, with weight 0.6 on multiples
            // of 8 and 0.3 otherwise. Energy 1 on pattern 8 gives 1.6 x 0.6 = 0.96, which is
            // capped at 0.95.
            const bool crash = n % 4 == 0
                            && xfHash(seed, n, 3, 53794) < std::min((1.2 * e01 + 0.4) * (n % 8 == 0 ? 0.6 : 0.3), 0.95);
            ASSERT_EQ(hit(out, CY, 0), crash) << "seed " << seed << " n " << n;
            if (crash) {
                EXPECT_EQ(vel(out, CY, 0), 0.9);
            }
            crashes += crash;
        }
    // These lower bounds make sure each branch actually occurred across the 360 runs.
    EXPECT_GT(fills, 20);
    EXPECT_GT(longFills, 5);
    EXPECT_GT(crashes, 10);
    EXPECT_GT(twelves, 0);
}

TEST(DrumEvolve, AChainIsReproducible)
{
    // The caller's loop: the running kit steps from the reference and each
    // pattern plays it through its curve values.
    const Kit ref = busyKit();
    auto run = [&](double seed) {
        std::vector<Kit> kits;
        Kit k = ref;
        for (int n = 1; n <= 15; ++n) {
            // Each generation uses amount 40 and builds on the previous kit, while play always
            // gets the fixed reference.
            k = step(ref, k, 40, seed, n);
            // The curves lie in [-1, 1): pattern 1 gives energy (7 - 50) / 50 = -0.86 and groove
            // (13 - 50) / 50 = -0.74.
            const double e = (n * 7 % 100 - 50) / 50.0;
            const double g = (n * 13 % 100 - 50) / 50.0;
            kits.push_back(play(k, ref, e, g, seed, n, 15));
        }
        return kits;
    };
    const auto a = run(12);
    const auto b = run(12);
    // A different seed should change more than 5 of the 15 patterns.
    const auto c = run(13);
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(sameKit(a[i], b[i])) << i;
        differ += !sameKit(a[i], c[i]);
    }
    EXPECT_GT(differ, 5);
}
