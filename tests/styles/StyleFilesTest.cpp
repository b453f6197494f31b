// Style files: the factory styles, the folder listing, the reader's forgiving reads and the
// writer's bytes against node's JSON.stringify.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "StyleTestUtil.h"
#include "sounds/DrumSettings.h"
#include "sounds/SlotSound.h"

namespace styles = tv8::gui::styles;
using tv8test::ScratchFolder;
using tv8test::styleText;

namespace {

// The " F" and " O" suffixes mark the factory and overridden flags, so one vector comparison
// checks both order and flags.
std::vector<std::string> namesOf(const std::vector<styles::Style>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.name.toStdString() + (s.factory ? " F" : "") + (s.overridden ? " O" : ""));
    return out;
}

// The file is read in binary so the CR LF bytes arrive untranslated. A missing file yields an
// empty string, which the caller rejects.
std::string committed(const std::string& name)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/styles/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(StyleFiles, TheFactoryStylesFindAllTheirSoundsAndOnlyStyleSixHasNoBeat)
{
    const auto& list = styles::factory();
    // There must be exactly eight styles. Each has four sounds and no chip states, and only index
    // 5 (style 6) has no beat.
    ASSERT_EQ(list.size(), 8u);
    const char* bass[] = {"Swirling Bass", "Groovy Bass", "Honey Thump", "Rough Low End",
                          "Giant Groove", "Pulse Sub",   "House Sub",   "Velvet Low End"};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& s = list[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.name, "Tavrin8 Style " + juce::String(int(i) + 1));
        EXPECT_EQ(s.hasSound, (std::array<bool, 4>{true, true, true, true}));
        EXPECT_EQ(s.sounds[0].name, bass[i]);
        for (const auto& c : s.chips)
            EXPECT_FALSE(c.has_value());
        EXPECT_FALSE(s.drumChip.has_value());
        EXPECT_EQ(s.beatStyle.isEmpty(), i == 5);
        EXPECT_FALSE(s.factory); // only the listing sets the flags
        EXPECT_EQ(styles::factoryNamed(s.name), &s);
    }
    EXPECT_EQ(list[0].sounds[3].name, "Sparkly Haze");
    EXPECT_EQ(list[6].beatStyle, "Drum & Bass");
    EXPECT_EQ(list[6].beatName, "Two-Step");
    // Lookup by name is case-sensitive.
    EXPECT_EQ(styles::factoryNamed("tavrin8 style 1"), nullptr);
    EXPECT_EQ(&styles::factory(), &list);
}

TEST(StyleFiles, TheListingPutsUserStylesInPlaceOfFactoryOnesThenTheRestByPathIgnoringCase)
{
    ScratchFolder f;
    // Both files use a factory style's name. The first one in case-insensitive path order takes
    // the factory entry's place, and the other is listed among the user styles.
    f.put("b.json", styleText(R"("name":"Tavrin8 Style 3","bpm":99)"));
    f.put("B2.json", styleText(R"("name":"Tavrin8 Style 3","bpm":98)")); // second of that name
    f.put("a.json", styleText(R"("name":"Zed")"));
    // An empty name falls back to the file name without its extension.
    f.put("C.json", styleText(R"("name":"")"));                  // takes the file name
    // Every file from here on is left out of the list: one with the wrong format, text that is not
    // JSON, a top-level array, a wrong extension and a file in a sub-folder.
    f.put("d.json", R"({"format":"tavrin8-sound","name":"Not a style"})");
    f.put("e.json", "not json at all");
    f.put("f.json", "[1,2]");
    f.put("g.txt", styleText(R"("name":"Wrong extension")"));
    f.put("sub/h.json", styleText(R"("name":"In a sub-folder")"));

    // The user styles come in path order ignoring case: a, b, B2, C.
    EXPECT_EQ(namesOf(styles::user(f.dir)), (std::vector<std::string>{"Zed", "Tavrin8 Style 3", "Tavrin8 Style 3", "C"}));
    const auto listed = styles::all(f.dir);
    // The factory style 3 entry is replaced by b.json and flagged both F and O. The user styles
    // that did not replace anything follow the eight factory entries.
    EXPECT_EQ(namesOf(listed),
              (std::vector<std::string>{"Tavrin8 Style 1 F", "Tavrin8 Style 2 F", "Tavrin8 Style 3 F O",
                                        "Tavrin8 Style 4 F", "Tavrin8 Style 5 F", "Tavrin8 Style 6 F",
                                        "Tavrin8 Style 7 F", "Tavrin8 Style 8 F", "Zed", "Tavrin8 Style 3", "C"}));
    // A bpm of 99 identifies b.json as the replacement, and 98 identifies B2.json as the leftover.
    EXPECT_EQ(listed[2].bpm, 99); // b.json sorts before B2.json
    EXPECT_EQ(listed[9].bpm, 98);
    EXPECT_EQ(listed[0].sounds[0].name, "Swirling Bass");

    // A folder that does not exist lists the factory styles alone.
    EXPECT_EQ(styles::all(f.dir.getChildFile("missing")).size(), 8u);
}

TEST(StyleFiles, FileForTrimsTheNameBeforeMakingItLegal)
{
    // Only paths are built here; nothing is created on disk.
    const juce::File dir("/tmp/styles");
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"My Style", "My Style.json"},
        {"  My Style \t", "My Style.json"},
        {"a/b:c?", "abc.json"},
        {" \"x\" ", "x.json"},
    };
    // The name is trimmed first, and then characters a file name cannot hold, such as / : ? and ",
    // are removed.
    for (const auto& c : cases)
        EXPECT_EQ(styles::fileFor(dir, c.name).getFileName(), c.file) << c.name;
    // Names that differ only in outer whitespace map to the same file.
    EXPECT_EQ(styles::fileFor(dir, " A "), styles::fileFor(dir, "A"));
}

TEST(StyleFiles, TheReaderTakesWhatItCanAndRefusesOnlyTheHeader)
{
    ScratchFolder f;
    // This is a valid serialized sound to embed in the slots arrays below.
    const std::string sound = tv8::synths::toJson(tv8test::trickyStyle().sounds[0]);
    // A bpm of true counts as 1, while false and text count as 0. A missing version is accepted,
    // and a name that is not text falls back to the file name. In the slots case the final sound
    // sits at index 4, so it is dropped like any fifth entry. A read is refused only for a bad
    // header: a missing, differently cased or non-text format, a top-level array, broken JSON or
    // an empty file.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        double bpm;
        const char* styleName;
        std::array<bool, 4> hasSound;
    } cases[] = {
        {"a number is taken as it is", styleText(R"("name":"n","bpm":-3.5)"), true, -3.5, "n", {}},
        {"true counts 1", styleText(R"("name":"n","bpm":true)"), true, 1, "n", {}},
        {"false counts 0", styleText(R"("bpm":false)"), true, 0, "file", {}},
        {"a text counts 0", styleText(R"("bpm":"120")"), true, 0, "file", {}},
        {"no version is fine", R"({"format":"tavrin8-style","name":"v","bpm":7})", true, 7, "v", {}},
        {"a name that is no text takes the file name", styleText(R"("name":5)"), true, 0, "file", {}},
        {"sounds at 0 and 3; null, a number and a bad sound in between",
         styleText(R"("slots":[)" + sound + R"(,null,5,{"format":"tavrin8.sound"},)" + sound + "]"), true, 0,
         "file", {true, false, false, false}},
        {"a fifth sound is not read", styleText(R"("slots":[null,null,null,)" + sound + "," + sound + "]"), true,
         0, "file", {false, false, false, true}},
        {"slots that are no array", styleText(R"("slots":{"0":)" + sound + "}"), true, 0, "file", {}},
        {"no format", R"({"version":1,"name":"x"})", false, 0, "", {}},
        {"another format", R"({"format":"Tavrin8-style","name":"x"})", false, 0, "", {}},
        {"a format that is no text", R"({"format":1})", false, 0, "", {}},
        {"an array", R"(["tavrin8-style"])", false, 0, "", {}},
        {"not JSON", R"({"format":"tavrin8-style",)", false, 0, "", {}},
        {"empty", "", false, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const juce::File file = f.put("file.json", c.text);
        styles::Style s;
        // The fields are prefilled so the test can see that a refused read leaves s untouched and
        // a successful one clears both flags.
        s.name = "before";
        s.factory = s.overridden = true;
        EXPECT_EQ(styles::read(file, s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.name, "before");
            continue;
        }
        EXPECT_EQ(s.bpm, c.bpm);
        EXPECT_EQ(s.name, c.styleName);
        // An empty hasSound list in the cases means all four slots are false.
        EXPECT_EQ(s.hasSound, c.hasSound);
        EXPECT_FALSE(s.factory || s.overridden);
    }
    styles::Style s;
    EXPECT_FALSE(styles::read(f.dir.getChildFile("missing.json"), s));
    // Passing a directory instead of a file fails just as a missing file does.
    EXPECT_FALSE(styles::read(f.dir, s));
}

TEST(StyleFiles, ChipStatesAreReadWhereTheyAreObjects)
{
    ScratchFolder f;
    // A null entry and the number 7 give no state. The empty object {} gives a state with default
    // fields, so its on flag is false.
    const juce::File file = f.put("chips.json", styleText(R"("chip":[null,{"on":true,"wave":4},7,{}],)"
                                                          R"("drumChip":{"on":true,"era":0.25})"));
    styles::Style s;
    ASSERT_TRUE(styles::read(file, s));
    EXPECT_FALSE(s.chips[0].has_value());
    ASSERT_TRUE(s.chips[1].has_value());
    EXPECT_TRUE(s.chips[1]->on);
    EXPECT_EQ(s.chips[1]->wave, 4);
    EXPECT_FALSE(s.chips[2].has_value());
    ASSERT_TRUE(s.chips[3].has_value());
    EXPECT_FALSE(s.chips[3]->on);
    ASSERT_TRUE(s.drumChip.has_value());
    EXPECT_TRUE(s.drumChip->on);
    EXPECT_EQ(s.drumChip->era, 0.25);

    // s still holds the earlier drum chip. Reading a non-object drumChip must clear it, which
    // shows that read resets the member.
    ASSERT_TRUE(styles::read(f.put("none.json", styleText(R"("drumChip":[1])")), s));
    EXPECT_FALSE(s.drumChip.has_value());
}

// tests/data/styles/make_style_vectors.mjs formats style_input.json with node.
TEST(StyleFiles, AWrittenFileIsNodesStringifyWithCrLfAndReadsBackWhole)
{
    ScratchFolder f;
    const styles::Style s = tv8test::trickyStyle();
    const juce::File file = f.dir.getChildFile("new/folder/tricky.json");
    // The parent folders new/folder do not exist yet, so write must create them.
    ASSERT_TRUE(styles::write(s, file));
    const std::string bytes = tv8test::bytesOf(file);
    const std::string node = committed("style_node.json");
    ASSERT_FALSE(node.empty());
    // The bytes must equal node's output exactly, including CR LF line endings.
    EXPECT_EQ(bytes, node);
    // The file must not start with a UTF-8 byte order mark.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");

    styles::Style back;
    ASSERT_TRUE(styles::read(file, back));
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.bpm, s.bpm);
    EXPECT_EQ(back.beatStyle, s.beatStyle);
    EXPECT_EQ(back.hasSound, s.hasSound);
    EXPECT_EQ(back.sounds[0], s.sounds[0]);
    EXPECT_EQ(back.sounds[3], s.sounds[3]);
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(back.chips[k].has_value(), s.chips[k].has_value()) << k;
        if (s.chips[k]) {
            EXPECT_EQ(tv8::json::stringify(tv8::synths::chipToJson(*back.chips[k]), 0),
                      tv8::json::stringify(tv8::synths::chipToJson(*s.chips[k]), 0));
        }
    }
    ASSERT_TRUE(back.drumChip.has_value());
    // The small bits value of 1e-5 must survive the text round trip exactly.
    EXPECT_EQ(back.drumChip->bits, 1e-5);

    // Without a drum CHIP state the member is left out.
    styles::Style plain;
    ASSERT_TRUE(styles::write(plain, file));
    EXPECT_EQ(tv8test::bytesOf(file).find("drumChip"), std::string::npos);
}

TEST(StyleFiles, AFailedWriteLeavesTheOldFile)
{
    ScratchFolder f;
    // The temporary file beside a target with a 250-byte name needs a name past the limit.
    const juce::File target = f.put(juce::String::repeatedString("s", 245) + ".json", "old");
    // The 245 s characters plus ".json" make a 250-character name. The temporary file written
    // beside it would need a longer name, so write fails before it touches the target.
    EXPECT_FALSE(styles::write(tv8test::trickyStyle(), target));
    EXPECT_EQ(tv8test::bytesOf(target), "old");
    // Only the target remains, so the failed write left no temporary file behind.
    EXPECT_EQ(f.dir.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // A parent that is a file cannot become a folder.
    const juce::File blocker = f.put("blocker", "x");
    // The parent path is an existing file, so no folder can be created there and the blocker keeps
    // its content.
    EXPECT_FALSE(styles::write(tv8test::trickyStyle(), blocker.getChildFile("style.json")));
    EXPECT_EQ(tv8test::bytesOf(blocker), "x");
}
