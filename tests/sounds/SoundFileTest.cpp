// The "tavrin8.sound" text: writer against node, the reader's header messages,
// its forgiving reads, the round trip, and file names.

#include "sounds/SoundPreset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tv8::synths;

namespace {

// The texts node writes for the sounds below (tests/data/sounds/gen_sound_texts.mjs).
std::vector<std::string> nodeTexts()
{
    // Each "====" line ends one text, and every line gets its newline back. Text after the last
    // separator is not returned, and an unreadable file gives no texts.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/sounds/sound_texts.txt", std::ios::binary);
    std::vector<std::string> out;
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line == "====") {
            out.push_back(text);
            text.clear();
        } else {
            text += line + "\n";
        }
    }
    return out;
}

std::string wrap(const std::string& members)
{
    // A header the reader accepts, with brown as a known engine; the members passed in must start
    // with a comma.
    return "{\"format\":\"tavrin8.sound\",\"version\":1,\"name\":\"n\",\"engine\":\"brown\"" +
           members + "}";
}

SoundPreset read(const std::string& text)
{
    SoundPreset s;
    std::string error;
    // A failed read reports its error and the text, but still returns the preset.
    EXPECT_TRUE(fromJson(text, s, &error)) << error << "\n" << text;
    return s;
}

} // namespace

TEST(SoundFile, WrittenTextsEqualNodesOwnLayout)
{
    // Edge cases of number text: a tiny value, 0.1 + 0.2 off its decimal, negative zero, and 1e21,
    // where JavaScript turns to exponent form.
    const double a[] = {1e-7, 0.1 + 0.2, -0.0, 1e21};
    SoundPreset plain;
    plain.name = "Odd numbers";
    plain.engine = "ulvara";
    plain.tags = {"lead", "bright"};
    plain.params = {{"a", a[0]}, {"b", a[1]}, {"c", a[2]}, {"d", a[3]}};
    // Macro value 1e-7 and one target on a, with at0 -0 and at1 0.1 + 0.2.
    plain.macros = {{"Bright", a[0], {{"a", a[2], a[1]}}}};
    plain.pads[2] = {-0.0, 0.0}; // -0 is still the centre

    SoundPreset moved;
    moved.name = "";
    moved.engine = "brown";
    // A tiny move on one pad axis and a full one on another; the other pads stay centred.
    moved.pads[0].x = 1e-7;
    moved.pads[2].y = -1;

    SoundPreset overridden;
    overridden.name = "Lead: A/B";
    overridden.tags = {"keys"};
    overridden.params = {{"trim", 0.5}};
    // A mirrored override, one with a negative amount and an empty one, each of which must be
    // written.
    overridden.padOverrides[{0, kPadDirLeft}] = {true, {}};
    overridden.padOverrides[{2, kPadDirRight}] = {false, {{"x", -a[1]}}};
    overridden.padOverrides[{2, kPadDirDown}] = {};

    const std::vector<std::string> expected = nodeTexts();
    // The fixture must hold exactly these three texts, in this order.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(toJson(plain), expected[0]);
    EXPECT_EQ(toJson(moved), expected[1]);
    EXPECT_EQ(toJson(overridden), expected[2]);
}

TEST(SoundFile, ReaderRefusesBadHeadersWithItsMessages)
{
    // A missing version reads as 0 and is refused, and so are 2.5, 3 and 1e21, while 2, -4, a
    // string or true pass. The version prints as JavaScript prints it (1e+21). The name must be a
    // string but may be empty, and the engine name is case-sensitive and quoted as given.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "not JSON: unexpected end"},
        {"{\"format\":", "not JSON: unexpected end"},
        {"[1]", "not JSON: "},
        {"\"tavrin8.sound\"", "not JSON: "},
        {"{}", "not a Tavrin 8 sound preset"},
        {"{\"format\":\"tavrin8.padmap\",\"version\":1}", "not a Tavrin 8 sound preset"},
        {"{\"format\":[\"tavrin8.sound\"],\"version\":1}", "not a Tavrin 8 sound preset"},
        {"{\"format\":\"tavrin8.sound\"}", "a preset from a newer Tavrin (format version 0)"},
        {"{\"format\":\"tavrin8.sound\",\"version\":3}",
         "a preset from a newer Tavrin (format version 3)"},
        {"{\"format\":\"tavrin8.sound\",\"version\":2.5}",
         "a preset from a newer Tavrin (format version 2.5)"},
        {"{\"format\":\"tavrin8.sound\",\"version\":1e21}",
         "a preset from a newer Tavrin (format version 1e+21)"},
        {"{\"format\":\"tavrin8.sound\",\"version\":\"7\"}", "name: missing"},
        {"{\"format\":\"tavrin8.sound\",\"version\":true,\"name\":3}", "name: missing"},
        {"{\"format\":\"tavrin8.sound\",\"version\":2,\"name\":\"\"}", "engine: missing"},
        {"{\"format\":\"tavrin8.sound\",\"version\":2,\"name\":\"x\",\"engine\":null}",
         "engine: missing"},
        {"{\"format\":\"tavrin8.sound\",\"version\":2,\"name\":\"x\",\"engine\":\"VUDID\"}",
         "engine: unknown \"VUDID\""},
        {"{\"format\":\"tavrin8.sound\",\"version\":-4,\"name\":\"x\",\"engine\":\"a\\\"b\"}",
         "engine: unknown \"a\"b\""},
    };
    for (const auto& c : cases) {
        SoundPreset s;
        s.name = "Untouched";
        s.params["x"] = 0.25;
        const SoundPreset before = s;
        // A marker value, so every case shows that the reader writes its own message.
        std::string error = "(none)";
        EXPECT_FALSE(fromJson(c.text, s, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        // A refused read leaves the preset untouched.
        EXPECT_EQ(s, before) << c.text;
        // A null error pointer is allowed and gives the same refusal.
        EXPECT_FALSE(fromJson(c.text, s, nullptr)) << c.text;
    }
}

TEST(SoundFile, ReaderIsForgivingPastTheHeader)
{
    // Tags keep only strings, with their case and duplicates. Params drop non-numbers and clamp to
    // 0..1. Macros drop non-objects and names already seen in any case. A missing or string value
    // reads 0.5, false reads 0 and -1 clamps to 0. Targets need a string param and clamp at0 and
    // at1, reading true as 1 and a missing one as 0. Width is not kept.
    SoundPreset s = read(wrap(R"(,"tags":["bass",3,null,"BASS","bass"],
        "params":{"a":1.7,"b":-0.2,"c":true,"d":"0.5","e":0.25,"a":0.5,"f":null},
        "macros":[
          {"name":"Bright","targets":[{"param":"a","at0":0.2},{"at0":1},{"param":7},
                                      {"param":"b","at0":true,"at1":2}]},
          {"name":"Bright","value":0.1},
          {"name":"bright","value":0.1},
          5,
          {"name":"Punch","value":-1},
          {"name":"Move","value":false},
          {"name":"Grit","value":"x","targets":{"param":"a"}},
          {"name":"Width","value":1}
        ])"));
    EXPECT_EQ(s.tags, (std::vector<std::string>{"bass", "BASS", "bass"}));
    // The parser keeps the later "a" in the place of the first.
    EXPECT_EQ(s.params, (std::map<std::string, double>{{"a", 0.5}, {"b", 0.0}, {"e", 0.25}}));
    ASSERT_EQ(s.macros.size(), 4u);
    EXPECT_EQ(s.macros[0], (Macro{"Bright", 0.5, {{"a", 0.2, 0.0}, {"b", 1.0, 1.0}}}));
    EXPECT_EQ(s.macros[1], (Macro{"Punch", 0.0, {}}));
    EXPECT_EQ(s.macros[2], (Macro{"Move", 0.0, {}}));
    EXPECT_EQ(s.macros[3], (Macro{"Grit", 0.5, {}}));
    // With no pads section every pad stays centred.
    EXPECT_TRUE(atCentre(s.pads));

    // Clamping of single parameters, and wrong-typed sections ignored.
    s = read(wrap(R"(,"params":{"a":1.7,"b":-0.2},"tags":"lead","macros":{},"pads":null)"));
    EXPECT_EQ(s.params, (std::map<std::string, double>{{"a", 1.0}, {"b", 0.0}}));
    EXPECT_TRUE(s.tags.empty());
    EXPECT_TRUE(s.macros.empty());

    // Version is not a switch: version 1 still reads pads and overrides.
    s = read(wrap(R"(,"pads":{"tone":[0.5,true],"space":[2]},
        "padOverrides":{"tone":{"right":{"mirror":true},"left":{"mirror":true},"up":3}})"));
    EXPECT_EQ(s.pads[0], (PadPos{0.5, 1.0}));
    // A one-element array leaves the pad centred, while true above reads as 1.
    EXPECT_EQ(s.pads[1], (PadPos{}));
    // The right cell written as a mirror still counts as an override, read as an empty cell, and
    // the non-object up is dropped.
    EXPECT_EQ(s.padOverrides.size(), 2u);
    EXPECT_EQ(s.padOverrides.at({0, kPadDirRight}), (PadDirection{}));
    EXPECT_EQ(s.padOverrides.at({0, kPadDirLeft}), (PadDirection{true, {}}));
}

TEST(SoundFile, WritingThenReadingGivesAnEqualSound)
{
    SoundPreset s;
    // Escaped and multi-byte text in the name and in a parameter id, duplicate and empty tags, and
    // duplicate macro targets must all survive.
    s.name = "Glass \xE2\x80\x94 \"Keys\"\n";
    s.engine = "ulvara";
    s.tags = {"Pad", "warm", "warm", ""};
    s.params = {{"a", 0.0}, {"b", 1.0}, {"\xC3\xA9", 0.1 + 0.2}, {"uni_voices", 1e-300}};
    s.macros = {{"Width", 1.0, {{"a", 0.0, 1.0}, {"a", 0.3, 0.3}}},
                {"Bright", 0.0, {}},
                {"Chaos", 0.123456789, {{"zz", 1.0, 0.0}}},
                {"Length", 0.5, {{"b", 0.5, 1e-7}}}};
    s.pads = {PadPos{-1, 1}, PadPos{0, 0}, PadPos{1e-9, -0.5}, PadPos{0.25, 0}};
    // The overrides include a mirrored cell, duplicate entries and an empty cell.
    s.padOverrides[{3, kPadDirDown}] = {true, {}};
    s.padOverrides[{3, kPadDirUp}] = {false, {{"b", -1.0}, {"b", 1.0}, {"c", 0.0}}};
    s.padOverrides[{1, kPadDirRight}] = {};

    // The same sound, then without overrides, then also with every pad centred.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 1)
            s.padOverrides.clear();
        if (variant == 2)
            s.pads = {};
        SoundPreset back;
        // A stale tag shows that the reader replaces the list instead of adding to it.
        back.tags = {"left over"};
        ASSERT_TRUE(fromJson(toJson(s), back, nullptr));
        EXPECT_EQ(back, s);
    }
}

TEST(SoundFile, FileNames)
{
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"Lead: A/B", "Lead_ A_B.json"},
        {"", ".json"},
        {"/\\:*?\"<>|", "_________.json"},
        {std::string("a\x01\tb\x1f\x7f", 6) + " c", "a__b_\x7f c.json"},
        {std::string("x\0y", 3), "x_y.json"},
        {"  Caf\xC3\xA9 \xE2\x99\xAF  ", "  Caf\xC3\xA9 \xE2\x99\xAF  .json"},
        {"name.json", "name.json.json"},
    };
    for (const auto& c : cases) {
        SoundPreset s;
        s.name = c.name;
        EXPECT_EQ(fileNameFor(s), c.file) << c.name;
    }
}
