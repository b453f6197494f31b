// Candidate search: the similarity of two grids, the retry rule, the penalties, the order
// of the picks, the call budget and the base seed taken from one hub draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/TavrinTestUtil.h"
#include "app/gen/Gen.h"
#include "app/genmath/GenFrame.h"
#include "app/gen/GenIdeaTestUtil.h"
#include "app/genmath/GenSearch.h"

namespace {

using namespace tv8::app::gen;

struct SimCase {
    const char* name;
    Lanes a, b;
    double expect;
};

// A melodic idea: one note per bar over four bars in slot 1 ("bass"), ticks for bass only.
Proj bassIdea()
{
    Proj p;
    p.nBars = 4;
    for (const auto& c : G_CATS[0])
        p.cats[c] = GCat{};
    p.slots[1].role = "bass";
    p.cats["bass"].slot = 1;
    p.cats["bass"].has = true;
    for (int b = 0; b < 4; ++b)
        p.slots[1].notes[static_cast<std::size_t>(b)].push_back({0, 4, 36.0 + b, 0.8});
    return p;
}

// A candidate whose bass lanes are the idea's notes with `same` of the four bars kept.
std::shared_ptr<GenVariation> bassCandidate(int same, int i)
{
    auto v = std::make_shared<GenVariation>();
    for (auto& row : v->songs)
        row = tv8::model::freshSet();
    v->drums = tv8::model::freshSet();
    for (int b = 0; b < 4; ++b) {
        auto& part = v->songs[1][static_cast<std::size_t>(b)]->part;
        part.notes.push_back(std::make_shared<tv8::model::Note>(
            tv8::model::Note{b < same ? 0.0 : 8.0, 4, 36.0 + b, 0.8}));
    }
    v->bars = 4;
    v->target = T[static_cast<std::size_t>(i)];
    return v;
}

} // namespace

TEST(GenSim, LanesCompareAsTheRunSeesThem)
{
    const double same4 = (0.55 * 2 + 0.45 * 1) / 4;
    const SimCase cases[] = {
        {"onsets 0.12 apart match", {{{0, 60}}}, {{{0.12, 60}}}, 1},
        {"onsets 0.13 apart do not", {{{0, 60}}}, {{{0.13, 60}}}, 0},
        {"the first free entry within reach is taken, not the nearest",
         {{{1, 60}, {1.1, 62}}}, {{{1.1, 61}, {1, 60}}}, (0.55 * 2 + 0.45 * 0) / 2},
        {"lanes empty on both sides are left out", {{}, {{0, 60}}, {}}, {{}, {{0, 72}}}, 1},
        {"all left out gives 1", {{}, {}}, {}, 1},
        {"one empty side scores 0", {{{0, 60}}, {{0, 60}}}, {{{0, 60}}, {}}, 0.5},
        {"four against two matching", {{{0, 60}, {4, 62}, {8, 64}, {12, 65}}},
         {{{0, 60}, {4, 63}}}, same4},
        {"negative pitches fold into classes", {{{0, -1}}}, {{{0, 11}}}, 1},
        {"drum grids: same when the instrument is equal", {{{0, 0}, {4, 1}}},
         {{{0, 0}, {4, 2}}}, (0.55 * 2 + 0.45 * 1) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(sim(c.a, c.b), c.expect);
        // The first-free rule in list order pairs the same entries whichever side leads
        // (each entry takes its earliest partner that no earlier entry took), so swapping
        // the sides gives the same value, even where a nearer entry is passed over.
        EXPECT_DOUBLE_EQ(sim(c.b, c.a), c.expect) << "the other side as reference";
    }
}

TEST(GenSearch, RetriesPenaltiesOrderAndBudget)
{
    const Proj idea = bassIdea();
    const Analysis analysis{};
    struct Case {
        const char* name;
        std::map<std::string, bool> ticks;
        std::function<int(int, int)> sameBars; // bars kept per (i, k)
        std::vector<int> calls;                // candidates made per variation
        std::vector<int> order;                // the picks' variation indices
        bool sorted;
    };
    const std::map<std::string, bool> bass{{"bass", true}};
    const Case cases[] = {
        {"nothing ticked: one candidate each, in order", {}, [](int, int) { return 4; },
         {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {"ticked parts the idea lacks: no toIdea, no sorting", {{"pad", true}},
         [](int, int) { return 4; }, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7},
         false},
        // An identical candidate (toIdea 1) is retried; all bars moved (toIdea 0) is too far.
        {"identical and far candidates retry up to k = 5", bass,
         [](int i, int) { return i == 0 ? 4 : 0; }, {6, 6, 6, 6, 6, 6, 6, 6},
         {0, 1, 2, 3, 4, 5, 6, 7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> calls(8, 0);
        std::vector<double> seeds;
        auto make = [&](const Proj&, const Analysis&, const std::map<std::string, bool>&, double,
                        double, int i, double seed) {
            const int k = calls[static_cast<std::size_t>(i)]++;
            seeds.push_back(seed);
            return bassCandidate(c.sameBars(i, k), i);
        };
        const auto picks = genSearch(idea, analysis, c.ticks, 0, 0, 17, make);
        EXPECT_EQ(calls, c.calls);
        ASSERT_EQ(picks.size(), 8u);
        std::vector<int> order;
        for (const auto& p : picks)
            for (int i = 0; i < 8; ++i)
                if (std::fabs(p.variation->target - T[static_cast<std::size_t>(i)]) == 0)
                    order.push_back(i);
        if (!c.sorted) {
            EXPECT_EQ(order, c.order);
        }
        EXPECT_EQ(seeds[0], 17);
        if (seeds.size() > 1 && calls[0] > 1) {
            EXPECT_EQ(seeds[1], 17 + 7919);
        }
        if (c.ticks.empty())
            for (const auto& p : picks) {
                EXPECT_EQ(p.score, 0);
                EXPECT_FALSE(p.toIdea);
            }
    }
}

TEST(GenSearch, ScoresAndSortsByToIdea)
{
    const Proj idea = bassIdea();
    const std::map<std::string, bool> bass{{"bass", true}};
    // Variation i keeps 3 bars for even i and 2 for odd: toIdea 0.75 or 0.5, never retried
    // for closeness; later picks equal to earlier ones (maxSim 1) are retried to k = 5.
    std::vector<int> calls(8, 0);
    auto make = [&](const Proj&, const Analysis&, const std::map<std::string, bool>&, double,
                    double, int i, double) {
        ++calls[static_cast<std::size_t>(i)];
        return bassCandidate(i % 2 == 0 ? 3 : 2, i);
    };
    const auto picks = genSearch(idea, Analysis{}, bass, 0, 0, 1, make);
    int total = 0;
    for (int n : calls)
        total += n;
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);  // 0.5 alike to pick 0's grid: no retry
    EXPECT_EQ(calls[2], 6);  // identical to pick 0
    EXPECT_LE(total, 48);
    // All have a toIdea: highest first, ties in the order of i.
    std::vector<double> to;
    for (const auto& p : picks)
        to.push_back(*p.toIdea);
    EXPECT_EQ(to, (std::vector<double>{0.75, 0.75, 0.75, 0.75, 0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(picks[0].variation->target, T[0]);
    EXPECT_EQ(picks[1].variation->target, T[2]);
    EXPECT_EQ(picks[4].variation->target, T[1]);
    // Pick of variation 2: maxSim 1, score −3 × 0.12 − 0.5 × |0.75 − 0.62|.
    EXPECT_DOUBLE_EQ(picks[1].maxSim, 1);
    EXPECT_DOUBLE_EQ(picks[1].score, -3 * (1 - 0.88) - 0.5 * std::fabs(0.75 - 0.62));
}

TEST(GenSearch, BaseSeedIsOneHubDraw)
{
    for (const double r : {0.0, std::nextafter(1.0, 0.0), 0.5}) {
        SCOPED_TRACE(r);
        tv8test::HubRig rig;
        int draws = 0;
        rig.hub = std::make_unique<tv8::app::Tavrin>(rig.port, rig.loop, rig.store, &rig.hooks,
                                                     [&] {
                                                         ++draws;
                                                         return r;
                                                     });
        auto& hub = *rig.hub;
        tv8test::clearIdea(hub);
        tv8test::addNote(hub, 0, 0, 0, 4, 48);
        hub.gen().genEnsure();
        hub.gen().putDev({{"bass", true}, {"drums", true}});
        hub.gen().putProj(hub.gen().genReadImpl());
        draws = 0;
        hub.gen().genAllImpl();
        EXPECT_EQ(draws, 1);
        const double base = std::floor(r * 99991) + 1;
        EXPECT_EQ(base, r == 0 ? 1 : r > 0.9 ? 99991 : 49996);
        const auto expect = genSearch(*hub.gen().proj(), genAnalyze(*hub.gen().proj(), Mood{}),
                                      hub.gen().dev(), 0, 0, base, genVariation);
        ASSERT_EQ(hub.gen().vars().size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(hub.gen().vars()[i].score, expect[i].score);
            EXPECT_EQ(hub.gen().vars()[i].variation->target, expect[i].variation->target);
        }
        EXPECT_TRUE(hub.gen().keyKnown());
    }
}
