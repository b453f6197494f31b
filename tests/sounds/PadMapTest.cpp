// Pad maps: resolving cells, parameter values from pad positions on the real
// "vudid" table, and the JSON forms with the pad map file.

#include "sounds/PadMap.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tv8::synths;

namespace {

// tone: right vcf_freq +0.3 and vcf_env +0.1, left mirrored, up vcf_res, down
// mirrored; space: a toggle right and a choice up; motion: right also moves
// vcf_freq (and an id vudid lacks), left mirrored.
PadMap testMap()
{
    PadMap m;
    m.engine = "vudid";
    // Each cell sits under [pad][direction] and holds a mirror flag and a list of (parameter,
    // amount) pairs.
    m.cells[0][kPadDirRight] = {false, {{"vcf_freq", 0.3}, {"vcf_env", 0.1}}};
    m.cells[0][kPadDirLeft] = {true, {{"vcf_res", 1.0}}}; // mirrored: its own list is unused
    m.cells[0][kPadDirUp] = {false, {{"vcf_res", 0.3}}};
    // Down mirrors up, so a downward push lowers vcf_res by 0.3 at full travel.
    m.cells[0][kPadDirDown] = {true, {}};
    m.cells[1][kPadDirRight] = {false, {{"chorus_on", 1.0}}};
    m.cells[1][kPadDirUp] = {false, {{"chorus_mode", 0.67}}};
    // "nope" is no vudid parameter, so padState leaves it out of its result.
    m.cells[2][kPadDirRight] = {false, {{"vcf_freq", 0.2}, {"nope", 0.5}}};
    m.cells[2][kPadDirLeft] = {true, {}};
    return m;
}

// Starting values for the cases below; chorus_on is the toggle and chorus_mode the choice that pad
// 1 moves.
const std::map<std::string, double> kBase = {
    {"vcf_freq", 0.5}, {"vcf_env", 0.4}, {"vcf_res", 0.5}, {"chorus_on", 0.0},
    {"chorus_mode", 1.0 / 3.0}};

// PadPositions{} value-initialises every pad to the centre (0, 0), so only the named pad is moved.
PadPositions at(int pad, double x, double y)
{
    PadPositions p{};
    p[pad] = {x, y};
    return p;
}

} // namespace

TEST(PadMap, PositionsMoveParametersByTheirAmounts)
{
    auto engine = makeEngine("vudid");
    const PadMap map = testMap();
    PadPositions twoPads{};
    twoPads[0] = {1, 0};
    twoPads[2] = {-1, 0};

    // Each case moves parameters by position times amount from its base. Half right gives vcf_freq
    // 0.5 + 0.5 × 0.3 = 0.65 and vcf_env 0.4 + 0.5 × 0.1 = 0.45. Half left reads right's list
    // negated, giving 0.35 each, and left's own vcf_res entry never applies. Positions clamp to
    // -1..1 first, and negative y is down: -3 gives vcf_res 0.5 - 0.3 = 0.2. A toggle at 0.6 snaps
    // to 1 and at 0.4 to 0. The choice 1/3 + 0.3 × 0.67 ≈ 0.53 lands on 2/3.
    const struct {
        const char* name;
        PadPositions pads;
        std::map<std::string, double> base;
        std::map<std::string, double> expect;
    } cases[] = {
        {"half right", at(0, 0.5, 0), kBase, {{"vcf_freq", 0.65}, {"vcf_env", 0.45}}},
        {"half left mirrored", at(0, -0.5, 0), kBase, {{"vcf_freq", 0.35}, {"vcf_env", 0.35}, {"vcf_res", 0.5}}},
        {"clamped at 1", at(0, 1, 0), {{"vcf_freq", 0.9}}, {{"vcf_freq", 1.0}}},
        {"clamped at 0", at(0, -1, 0), {{"vcf_freq", 0.1}}, {{"vcf_freq", 0.0}}},
        {"1.7 acts as 1", at(0, 1.7, 0), kBase, {{"vcf_freq", 0.8}}},
        {"-3 acts as -1", at(0, 0, -3), kBase, {{"vcf_res", 0.2}}},
        // 0.9 + 0.3 - 0.2: a clamp before the second pad would give 0.8.
        {"two pads add before the clamp", twoPads, {{"vcf_freq", 0.9}}, {{"vcf_freq", 1.0}}},
        {"toggle snaps on", at(1, 0.6, 0), kBase, {{"chorus_on", 1.0}}},
        {"toggle snaps back off", at(1, 0.4, 0), kBase, {{"chorus_on", 0.0}}},
        {"choice to its nearest value", at(1, 0, 0.3), kBase, {{"chorus_mode", 2.0 / 3.0}}},
        {"choice past the top", at(1, 0, 1), kBase, {{"chorus_mode", 1.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // padState returns one value for every engine parameter: the base's value where given,
        // else the parameter's default, moved by the resolved cells of all pads.
        const auto state = padState(*engine, c.base, map, {}, c.pads);
        // Equal size shows that ids outside the engine, such as "nope", are dropped rather than
        // added.
        ASSERT_EQ(state.size(), engine->params.size());
        EXPECT_EQ(state.count("nope"), 0u);
        for (const auto& [id, value] : c.expect)
            EXPECT_NEAR(state.at(id), value, 1e-12) << id;
        // Untouched parameters keep their given value or default.
        EXPECT_EQ(state.at("env_a"), engine->params[engine->indexOf("env_a")].defaultValue);
    }
}

TEST(PadMap, CentredPadsReturnTheBaseUntouched)
{
    auto engine = makeEngine("vudid");
    PadOverrides overrides;
    // This override would move vcf_freq all the way, yet with every pad centred it adds nothing.
    overrides[{0, kPadDirRight}] = {false, {{"vcf_freq", 1.0}}};
    // Out of range on purpose: the base is passed through, not snapped.
    const std::map<std::string, double> base = {{"vcf_freq", 1.5}, {"not_vudid", 0.5}};
    const auto state = padState(*engine, base, testMap(), overrides, PadPositions{});
    EXPECT_EQ(state.at("vcf_freq"), 1.5);
    // Base ids the engine lacks are still dropped.
    EXPECT_EQ(state.count("not_vudid"), 0u);
    EXPECT_EQ(state.size(), engine->params.size());

    // applyPads writes the same result into the engine: 0.2 + 1 × 0.3 = 0.5.
    applyPads(*engine, {{"vcf_freq", 0.2}}, testMap(), {}, at(0, 1, 0));
    EXPECT_DOUBLE_EQ(engine->get("vcf_freq"), 0.5);
}

TEST(PadMap, OverridesReplaceCellsAndMirrorsReadThem)
{
    const PadMap map = testMap();
    PadOverrides overrides;
    // An override replaces the map's whole right cell, and the mirrored left cell reads that
    // override negated, so 0.1 becomes -0.1.
    overrides[{0, kPadDirRight}] = {false, {{"vcf_freq", 0.1}}};
    EXPECT_EQ(resolve(map, overrides, 0, kPadDirLeft), (std::vector<PadAssign>{{"vcf_freq", -0.1}}));
    EXPECT_EQ(resolve(map, {}, 0, kPadDirLeft),
              (std::vector<PadAssign>{{"vcf_freq", -0.3}, {"vcf_env", -0.1}}));

    // An override "right" written as a mirror is read as an empty cell.
    PadDirection cell{false, {{"x", 1}}};
    // A JSON null is refused.
    ASSERT_TRUE(directionFromJson(tv8::json::Value(), 0, cell) == false);
    tv8::json::Value v;
    ASSERT_TRUE(tv8::json::parse(R"({"mirror":true})", v, nullptr));
    // The reader replaces the whole cell, so the earlier "x" entry is gone as well.
    ASSERT_TRUE(directionFromJson(v, kPadDirRight, cell));
    EXPECT_EQ(cell, PadDirection{});
    overrides[{0, kPadDirRight}] = cell;
    EXPECT_TRUE(resolve(map, overrides, 0, kPadDirRight).empty());
    // Left mirrors the now empty right, so it resolves to nothing too.
    EXPECT_TRUE(resolve(map, overrides, 0, kPadDirLeft).empty());
    auto engine = makeEngine("vudid");
    // With both cells empty, a full push right leaves vcf_freq at its base.
    EXPECT_EQ(padState(*engine, kBase, map, overrides, at(0, 1, 0)).at("vcf_freq"), 0.5);

    // A mirror flag on "up" does nothing; out-of-range cells resolve to nothing.
    overrides[{0, kPadDirUp}] = {true, {{"a", 0.5}}};
    EXPECT_EQ(resolve(map, overrides, 0, kPadDirUp), (std::vector<PadAssign>{{"a", 0.5}}));
    // Down still mirrors up through the map's own flag, so it reads the overridden up negated.
    EXPECT_EQ(resolve(map, overrides, 0, kPadDirDown), (std::vector<PadAssign>{{"a", -0.5}}));
    // Pad 4 and direction -1 are out of range and give an empty list.
    EXPECT_TRUE(resolve(map, overrides, 4, 0).empty());
    EXPECT_TRUE(resolve(map, overrides, 0, -1).empty());
}

TEST(PadMap, PadActiveWhenAnyDirectionResolvesToSomething)
{
    PadMap map;
    EXPECT_FALSE(padActive(map, {}, 0));
    map.cells[1][kPadDirUp] = {false, {{"a", 0.1}}};
    EXPECT_TRUE(padActive(map, {}, 1));
    map.cells[2][kPadDirLeft] = {true, {}}; // mirrors an empty "right"
    EXPECT_FALSE(padActive(map, {}, 2));
    PadOverrides overrides;
    overrides[{2, kPadDirRight}] = {false, {{"a", 0.1}}};
    EXPECT_TRUE(padActive(map, overrides, 2));
    // An empty override still replaces the map's up cell, which makes pad 1 inactive.
    overrides[{1, kPadDirUp}] = {};
    EXPECT_FALSE(padActive(map, overrides, 1));
    EXPECT_FALSE(padActive(emptyPadMap(), {}, 3));
    // emptyPadMap hands back the same object on every call.
    EXPECT_EQ(&emptyPadMap(), &emptyPadMap());
}

TEST(PadMap, PadPositionReader)
{
    // Each pad needs a two-element array. Fewer or more elements, an object, or a non-object top
    // level leave it centred. True reads as 1, a non-number as 0, and numbers clamp to -1..1, as
    // -7 on shape (pad 3) shows.
    const struct {
        const char* text;
        PadPositions expect;
    } cases[] = {
        {R"({"tone":[0.5]})", PadPositions{}},
        {R"({"tone":[0.5,true]})", at(0, 0.5, 1)},
        {R"({"shape":[-7,"x"]})", at(3, -1, 0)},
        {R"({"motion":[0.25,-0.75,0]})", PadPositions{}},
        {R"({"space":{"x":1}})", PadPositions{}},
        {R"([[1,1]])", PadPositions{}},
        {"null", PadPositions{}},
    };
    for (const auto& c : cases) {
        tv8::json::Value v;
        ASSERT_TRUE(tv8::json::parse(c.text, v, nullptr));
        PadPositions pads;
        pads.fill({0.3, 0.3}); // the reader centres first
        padsFromJson(v, pads);
        EXPECT_EQ(pads, c.expect) << c.text;
    }
}

TEST(PadMap, FileRoundTripAndForgivingCells)
{
    PadMap map = testMap();
    map.cells[3][kPadDirRight].mirror = true; // not written: mirror means nothing on "right"
    PadMap back;
    // toJson writes the map and fromJson reads it back; the two edits below turn the expectation
    // into what the file keeps.
    ASSERT_TRUE(fromJson(toJson(map), back, nullptr));
    map.cells[3][kPadDirRight].mirror = false;
    map.cells[0][kPadDirLeft].assign.clear(); // a mirrored cell is written without its list
    EXPECT_EQ(back, map);

    // Past the header the reader forgives. Version true and an unknown engine name pass. An amount
    // clamps to at most 1 (4 gives 1), a missing amount reads 0 and true reads 1. An entry without
    // a param is dropped. Mirror on right and a non-boolean mirror are ignored, while a mirrored
    // left keeps its listed entries on reading. Cells and pads of the wrong type stay empty.
    ASSERT_TRUE(fromJson(R"({"format":"tavrin8.padmap","version":true,"engine":"other",
        "pads":{"tone":{"right":{"mirror":true,"assign":[{"param":"a","amount":4},{"amount":1},
                                  {"param":"b"},{"param":"c","amount":true}]},
                        "left":{"mirror":true,"assign":[{"param":"d","amount":-0.5}]},
                        "down":{"mirror":1},"up":[]},
                "space":[1],"motion":{"up":{}}}})",
                         back, nullptr));
    PadMap expect;
    expect.engine = "other";
    expect.cells[0][kPadDirRight] = {false, {{"a", 1.0}, {"b", 0.0}, {"c", 1.0}}};
    expect.cells[0][kPadDirLeft] = {true, {{"d", -0.5}}};
    EXPECT_EQ(back, expect);
}

TEST(PadMap, FileReaderRefusesBadHeadersWithItsMessages)
{
    // Checks run in order: a JSON object, then format, then version, then engine. A missing
    // version gets the same message as a newer one, and a string version passes here while a
    // non-string engine counts as missing.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "not JSON: unexpected end"},
        {"[]", "not JSON: "},
        {R"({"format":"tavrin8.sound","version":1,"engine":"x"})", "not a Tavrin 8 pad map"},
        {R"({"format":"tavrin8.padmap","version":2,"engine":"x"})", "a pad map from a newer Tavrin"},
        {R"({"format":"tavrin8.padmap","engine":"x"})", "a pad map from a newer Tavrin"},
        {R"({"format":"tavrin8.padmap","version":1})", "engine: missing"},
        {R"({"format":"tavrin8.padmap","version":"9","engine":1})", "engine: missing"},
    };
    for (const auto& c : cases) {
        PadMap map = testMap();
        std::string error;
        // Each refusal sets the message and leaves the map exactly as it was.
        EXPECT_FALSE(fromJson(c.text, map, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_EQ(map, testMap()) << c.text;
    }
}
