// Golden generation runs: three fixed ideas read from a hub, every part ticked, two moods
// each, with a scripted hub draw. A digest of everything a run keeps (each variation's
// patterns and drum lanes, words, mood, flags, score, toIdea, maxSim) must come out the same
// from every compiler and optimisation level. TV8_WRITE_GOLDENS=1 writes the digests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/TavrinTestUtil.h"
#include "app/gen/Gen.h"
#include "app/gen/GenIdeaTestUtil.h"
#include "model/Json.h"
#include "model/PatternJson.h"

namespace {

using tv8::app::Tavrin;

const char* const kFile = TV8_TEST_DATA_DIR "/gen/search_goldens.txt";

// A 4-bar idea: bass on slot 1 (BASS), chords on slot 2 (CHORDS), drums on every bar.
void band(Tavrin& hub)
{
    const double roots[4] = {48, 53, 55, 48};
    for (int b = 0; b < 4; ++b) {
        const double r = roots[b];
        for (double s : {0.0, 6.0, 10.0})
            tv8test::addNote(hub, 0, b, s, s == 0 ? 3 : 2, r - 12, 0.9);
        for (double p : {r + 12, r + 16, r + 19})
            tv8test::addNote(hub, 1, b, 0, 8, p, 0.6);
        tv8test::addNote(hub, 1, b, 8, 4, r + 12, 0.55);
        for (int s : {0, 8})
            tv8test::addHit(hub, b, "BD", s);
        tv8test::addHit(hub, b, "SD", 4, 0.8);
        tv8test::addHit(hub, b, "SD", 12, 0.8);
        for (int s = 0; s < 16; s += 2)
            tv8test::addHit(hub, b, "CH", s, 0.5);
    }
}

// A 2-bar A minor melody alone, on slot 3 (LEAD).
void minorMelody(Tavrin& hub)
{
    const double line[2][6] = {{69, 72, 76, 74, 72, 71}, {69, 67, 65, 64, 62, 57}};
    const double at[6] = {0, 2, 4, 7, 10, 12};
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 6; ++i)
            tv8test::addNote(hub, 2, b, at[i], i == 5 ? 4 : 1.5, line[b][i], 0.7 + 0.05 * i);
}

// One bar of drums only.
void drumsOnly(Tavrin& hub)
{
    for (int s : {0, 3, 8, 11})
        tv8test::addHit(hub, 0, "BD", s);
    for (int s : {4, 12})
        tv8test::addHit(hub, 0, "SD", s, 0.9);
    for (int s = 0; s < 16; ++s)
        tv8test::addHit(hub, 0, "CH", s, s % 2 ? 0.4 : 0.7);
    tv8test::addHit(hub, 0, "OH", 14, 0.6);
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Everything the run keeps, as text.
std::string dump(const Tavrin& hub)
{
    using tv8::json::jsNumber;
    std::ostringstream out;
    for (const auto& pick : hub.gen().vars()) {
        const auto& v = *pick.variation;
        out << "score " << jsNumber(pick.score) << " toIdea " << (pick.toIdea ? jsNumber(*pick.toIdea) : "none")
            << " maxSim " << jsNumber(pick.maxSim) << " mood " << jsNumber(v.valence) << " " << jsNumber(v.energy)
            << " flipped " << v.flipped << " minor " << v.minor << " bars " << v.bars << " target "
            << jsNumber(v.target) << "\n";
        for (const auto& w : v.words)
            out << w << "\n";
        for (const auto& song : v.songs)
            for (const auto& p : song)
                out << tv8::json::stringify(tv8::model::toJson(*p, false), 0) << "\n";
        for (const auto& p : v.drums)
            out << tv8::json::stringify(tv8::model::toJson(*p, false), 0) << "\n";
    }
    return out.str();
}

} // namespace

TEST(GenGoldens, ThreeIdeasTwoMoodsEach)
{
    struct Idea {
        const char* name;
        std::function<void(Tavrin&)> build;
        double draw; // the hub's one draw: the run's base seed
    };
    const Idea ideas[] = {
        {"band4", band, 0.3141},
        {"minor2", minorMelody, 0.7071},
        {"drums1", drumsOnly, 0.5772},
    };
    const double moods[2][2] = {{0.6, 0.4}, {-0.7, -0.3}};
    std::ostringstream lines;
    for (const auto& idea : ideas)
        for (const auto& mood : moods) {
            tv8test::HubRig rig;
            const double draw = idea.draw;
            rig.hub = std::make_unique<Tavrin>(rig.port, rig.loop, rig.store, &rig.hooks, [draw] { return draw; });
            Tavrin& hub = *rig.hub;
            tv8test::clearIdea(hub);
            idea.build(hub);
            hub.gen().genEnsure();
            hub.gen().putDev({{"bass", true}, {"chords", true}, {"pad", true},
                             {"melody", true}, {"drums", true}, {"perc", true}});
            hub.gen().putVal(mood[0]);
            hub.gen().putEn(mood[1]);
            hub.gen().putProj(hub.gen().genReadImpl());
            hub.gen().genAllImpl();
            ASSERT_EQ(hub.gen().vars().size(), 8u) << idea.name;
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(dump(hub))));
            lines << idea.name << " " << tv8::json::jsNumber(mood[0]) << " " << tv8::json::jsNumber(mood[1]) << " "
                  << hex << "\n";
        }
    if (std::getenv("TV8_WRITE_GOLDENS")) {
        std::ofstream(kFile) << lines.str();
        GTEST_SKIP() << "written";
    }
    std::ifstream in(kFile);
    ASSERT_TRUE(in.good());
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(lines.str(), want.str());
}
