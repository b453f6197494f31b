// The built-in pad maps: the store's lookups, and each map cell for cell.

#include "sounds/FactoryData.h"
#include "sounds/PadMap.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <gtest/gtest.h>

using namespace tv8::synths;

namespace {

// kMirror sets the direction's first member to true with an empty assignment list. kNone is the
// value-initialised direction.
const PadDirection kMirror{true, {}};
const PadDirection kNone{};

// Hand-written copy of each built-in map: four pads, each with four directions. Any engine other
// than vudid and brown gets the third table, which is what ulvara uses.
PadMap expectedMap(const std::string& engine)
{
    using D = PadDirection;
    PadMap m;
    m.engine = engine;
    if (engine == "vudid") {
        m.cells[0] = {D{false, {{"vcf_freq", 0.3}, {"vcf_env", 0.1}}}, kMirror,
                      D{false, {{"vcf_res", 0.3}, {"vcf_env", 0.15}, {"dco_sub", -0.2}}}, kMirror};
        m.cells[1] = {D{false, {{"chorus_on", 1}, {"dly_on", 1}, {"dly_mix", 0.3}}}, kMirror,
                      D{false, {{"chorus_mode", 0.67}, {"dly_stereo", 0.6}, {"unison_detune", 0.2}}},
                      kMirror};
        m.cells[2] = {D{false, {{"vcf_lfo", 0.35}, {"dco_lfo", 0.08}, {"dco_pwm", 0.3}}}, kMirror,
                      D{false, {{"lfo_rate", 0.3}}}, kMirror};
        m.cells[3] = {D{false, {{"env_d", 0.3}, {"env_r", 0.3}}}, kMirror,
                      D{false, {{"env_a", -0.3}}}, kMirror};
    } else if (engine == "brown") {
        m.cells[0] = {D{false, {{"vcf_cutoff", 0.3}, {"vcf_env", 0.1}}}, kMirror,
                      D{false, {{"vcf_res", 0.3}, {"distortion", 0.35}, {"vcf_env", 0.1},
                                {"fm_intensity", 0.2}}},
                      kMirror};
        // Brown's second pad has no directions at all. Because of this, a later test finds
        // padActive false for it and sees that moving it changes nothing.
        m.cells[1] = {kNone, kNone, kNone, kNone};
        m.cells[2] = {D{false, {{"vcf_mod", 0.35}, {"dco_lfo", 0.06}, {"dco_pwm", 0.4}}}, kMirror,
                      D{false, {{"lfo_rate", 0.3}}}, kMirror};
        // Brown's fourth direction on the last pad has its own assignments rather than kMirror.
        // Moving pad 3 to (0, -1) selects it, and the later test expects env_a and porta_amount to
        // each rise by 0.3.
        m.cells[3] = {D{false, {{"env_d", 0.3}, {"env_r", 0.3}}}, kMirror,
                      D{false, {{"env_a", -0.3}}},
                      D{false, {{"env_a", 0.3}, {"porta_amount", 0.3}, {"porta_mode", 0.5}}}};
    } else {
        m.cells[0] = {D{false, {{"vcf_cutoff", 0.3}}}, kMirror,
                      D{false, {{"vcf_res", 0.3}, {"vcf_moddepth", 0.15}}}, kMirror};
        m.cells[1] = {D{false, {{"dly_on", 1}, {"dly_mix", 0.35}}}, kMirror,
                      D{false, {{"uni_voices", 0.67}, {"uni_spread", 0.4}, {"dly_stereo", 0.6}}},
                      kMirror};
        m.cells[2] = {D{false, {{"vib_amount", 0.25}}}, kMirror,
                      D{false, {{"vib_rate", 0.3}, {"lfo_rate", 0.3}}}, kMirror};
        m.cells[3] = {D{false, {{"env1_d", 0.25}, {"env2_d", 0.25}}}, kMirror,
                      D{false, {{"env1_a", -0.3}, {"env2_a", -0.3}}}, kMirror};
    }
    return m;
}

} // namespace

// For each built-in map, parsing gives the table above and toJson reproduces the stored text byte
// for byte. Every parameter named in an assignment must also resolve to an index in that engine.
TEST(FactoryPadMaps, EachMapEqualsItsTableAndNamesOnlyRealParameters)
{
    EXPECT_EQ(tv8::padmaps::names(), (std::vector<std::string>{"vudid", "brown", "ulvara"}));
    for (const std::string& id : tv8::padmaps::names()) {
        SCOPED_TRACE(id);
        const std::string text = tv8::padmaps::get(id.c_str());
        PadMap map;
        std::string error;
        ASSERT_TRUE(fromJson(text, map, &error)) << error;
        EXPECT_EQ(map, expectedMap(id));
        EXPECT_EQ(toJson(map), text);
        EXPECT_NE(text.find("\"version\": 1,"), std::string::npos);

        auto engine = makeEngine(id);
        for (const auto& pad : map.cells)
            for (const PadDirection& cell : pad)
                for (const PadAssign& a : cell.assign)
                    EXPECT_GE(engine->indexOf(a.param), 0) << a.param;
    }
}

TEST(FactoryPadMaps, LookupsOfOtherNamesGiveTheEmptyText)
{
    // Lookups match the name exactly: case, a trailing space, another engine's name and a sound's
    // name all give the empty text, as does nullptr.
    for (const char* name : {"", "VUDID", "vudid ", "chip", "Bass/Amber Bassline"})
        EXPECT_EQ(tv8::padmaps::get(name), "") << name;
    EXPECT_EQ(tv8::padmaps::get(nullptr), "");
    // The map is filled first so the test can show that a failed parse leaves it unchanged. The
    // empty text fails with "not JSON: unexpected end".
    PadMap map = expectedMap("brown");
    std::string error;
    EXPECT_FALSE(fromJson(tv8::padmaps::get("other"), map, &error));
    EXPECT_EQ(error, "not JSON: unexpected end");
    EXPECT_EQ(map, expectedMap("brown"));
}

TEST(FactoryPadMaps, BrownShapeDownIsItsOwnCellAndSpaceMovesNothing)
{
    PadMap map;
    ASSERT_TRUE(fromJson(tv8::padmaps::get("brown"), map, nullptr));
    auto engine = makeEngine("brown");
    PadPositions pads{};
    // Pad 1 is moved fully on both axes. Since that pad has no directions, the resulting state
    // equals the base snapshot.
    pads[1] = {1, 1};
    const std::map<std::string, double> base = snapshot(*engine);
    EXPECT_EQ(padState(*engine, base, map, {}, pads), base);
    EXPECT_FALSE(padActive(map, {}, 1));
    pads = {};
    // Pad 3 moved straight down applies its fourth direction, whose offsets are added to the base
    // values, for example env_a becomes base env_a + 0.3.
    pads[3] = {0, -1};
    const auto down = padState(*engine, base, map, {}, pads);
    EXPECT_NEAR(down.at("env_a"), base.at("env_a") + 0.3, 1e-12);
    EXPECT_NEAR(down.at("porta_amount"), base.at("porta_amount") + 0.3, 1e-12);
}
