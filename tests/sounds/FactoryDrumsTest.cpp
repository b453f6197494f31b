// The drum kits and beats as the data store carries them.

#include "model/Json.h"
#include "sounds/FactoryData.h"
#include "sounds/FactoryTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

namespace {

// Fetches the named text from the data store and parses it as JSON. A failed parse is recorded as
// a non-fatal failure that carries the name and the parser's message, and the caller goes on with
// whatever v then holds.
tv8::json::Value parsed(const char* name)
{
    tv8::json::Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(tv8::data::get(name), v, &error)) << name << ": " << error;
    return v;
}

// The menu as the design lists it: style (count): index "name" bpm, ...
const char* const kMenu = R"(Boom bap (8): 0 "Classic" 90, 1 "Lazy Kick" 88, 2 "Dusty Ghosts" 92, 3 "Head Nod" 90, 4 "Kick Shuffle" 94, 5 "Rim Bap" 86, 6 "Double Kick" 92, 7 "Late Snare" 89
Trap (8): 8 "Basic" 140, 9 "Bounce" 140, 10 "Roll Up" 140, 11 "Sparse" 140, 12 "Stutter Kick" 140, 13 "Triplet Hats" 140, 14 "Drill" 142, 15 "Drill Slide" 142
Lo-fi (4): 16 "Chill" 82, 17 "Rim Nod" 80, 18 "Sleepy" 78, 19 "Swingy Ghosts" 84
House (8): 20 "Four On The Floor" 124, 21 "Deep" 122, 22 "Garage Shuffle" 124, 23 "Jackin" 126, 24 "Tribal" 124, 25 "Disco" 120, 26 "Skippy" 124, 27 "Bass Break" 124
Techno (8): 28 "Drive" 130, 29 "Rolling" 132, 30 "Minimal Tick" 128, 31 "Industrial" 134, 32 "Broken" 130, 33 "Acid Groove" 128, 34 "Hypnotic" 132, 35 "Off-Kick" 130
Drum & Bass (7): 36 "Two-Step" 174, 37 "Amen Style" 172, 38 "Roller" 174, 39 "Halftime" 172, 40 "Liquid" 174, 41 "Jungle Chop" 170, 42 "Stepper" 174
Dubstep (3): 43 "Half-Time" 140, 44 "Wonky" 140, 45 "Tom Rider" 140
UK garage (4): 46 "2-Step" 132, 47 "Skippy Step" 132, 48 "Speed Garage" 130, 49 "Shuffled Rim" 134
Breakbeat (4): 50 "Funk Break" 110, 51 "Big Beat" 125, 52 "Chopped" 128, 53 "Nu Skool" 132
Electro (4): 54 "Planet Box" 125, 55 "Miami" 128, 56 "Robot Funk" 118, 57 "Clap Run" 126
Funk (4): 58 "Tight" 100, 59 "Syncopated" 98, 60 "Ghost Party" 102, 61 "New Jack" 104
Rock & pop (5): 62 "Straight" 110, 63 "Four Snare" 118, 64 "Driving" 128, 65 "Motown" 108, 66 "Half Feel" 90
Reggaeton (3): 67 "Dembow" 95, 68 "Perreo" 98, 69 "Moombah" 108
Afro (4): 70 "Afrobeats" 104, 71 "Amapiano" 112, 72 "Afro House" 122, 73 "Highlife" 110
Dancehall (3): 74 "One Drop" 90, 75 "Riddim" 96, 76 "Steppers" 94
Latin (3): 77 "Bossa" 130, 78 "Samba" 100, 79 "Son Clave" 105
Synthwave (3): 80 "Gated" 105, 81 "Drive" 110, 82 "Tom Run" 105
Fills · Toms (10): 83 "Tom Cascade" 110, 84 "Toms Down" 110, 85 "Toms Up" 110, 86 "Last Beat Toms" 120, 87 "Floor Rumble" 100, 88 "Tom Syncopation" 105, 89 "Tom Triplets" 95, 90 "Kick And Floor" 100, 91 "Hi Tom Stutter" 120, 92 "Round The Kit" 110
Fills · Snare (10): 93 "Snare Build" 128, 94 "Roll 8ths" 120, 95 "Roll 16ths" 128, 96 "Half Bar Roll" 124, 97 "Ghost Flurry" 95, 98 "Flams" 100, 99 "Syncopated Snare" 110, 100 "Snare And Clap" 124, 101 "Rim Run" 118, 102 "Last Beat Snare" 110
Fills · Builds (10): 103 "Kick Build" 128, 104 "Clap Stack" 124, 105 "Snare 4-8-16" 128, 106 "Kick Roll" 128, 107 "Hat Build" 126, 108 "Double Time" 130, 109 "Crash In" 124, 110 "Clap Riser" 126, 111 "Tension Gap" 128, 112 "Tom Riser" 128
Fills · Breaks & stops (10): 113 "Break Down" 120, 114 "Stop Hit" 110, 115 "Silent Beat 4" 100, 116 "Stab And Stop" 110, 117 "Kick Only" 100, 118 "Cymbal Choke" 110, 119 "Pickup" 110, 120 "Pushed Crash" 110, 121 "Half Stop" 100, 122 "Hits On 4" 105
Fills · Genre (13): 123 "Trap Roll" 140, 124 "DnB Snare Chop" 174, 125 "Jungle Edit" 170, 126 "House Clap" 124, 127 "Techno Toms" 130, 128 "Hip-hop Chop" 90, 129 "Afro Tom Talk" 108, 130 "Dembow Roll" 95, 131 "Garage Skip" 132, 132 "Funk Stop" 100, 133 "Samba Surdo" 100, 134 "Synthwave Toms" 105, 135 "Dubstep Drop" 140)";

// One beat as the menu text gives it: the style heading of its line, the quoted name, and the bpm
// written after the closing quote. The index numbers in the menu are not stored, because a beat's
// position in the vector stands for its index.
struct MenuBeat {
    std::string style;
    std::string name;
    double bpm;
};

// Splits kMenu into beats in menu order, one style line at a time, so expected[i] lines up with
// entry i of the beat table.
std::vector<MenuBeat> menu()
{
    std::vector<MenuBeat> out;
    std::istringstream lines(kMenu);
    for (std::string line; std::getline(lines, line);) {
        // The style is everything before " (", so "Boom bap (8): ..." gives "Boom bap". The count
        // in brackets is not read; the size check in the test catches a wrong count.
        const std::string style = line.substr(0, line.find(" ("));
        // q always points at an opening quote, and the loop ends when no further quote is found.
        for (auto q = line.find('"'); q != std::string::npos; q = line.find('"', q)) {
            const auto end = line.find('"', q + 1);
            // end+2 skips the closing quote and the space, so atof starts on the bpm. For `0
            // "Classic" 90,` it reads 90 and stops at the comma.
            MenuBeat b{style, line.substr(q + 1, end - q - 1), std::atof(line.c_str() + end + 2)};
            out.push_back(b);
            // Finds the ", " that separates entries and then the next opening quote after it. When
            // the last entry of a line is reached, q becomes npos and the line is finished.
            q = line.find(", ", end);
            q = q == std::string::npos ? q : line.find('"', q);
        }
    }
    return out;
}

} // namespace

// The store holds exactly two names, in this order. Lookups must match the name exactly, including
// case, and any other name, including the empty one, gives the empty string.
TEST(FactoryDrums, NamesAndLookups)
{
    EXPECT_EQ(tv8::data::names(), (std::vector<std::string>{"drum_beats", "drum_kits"}));
    EXPECT_EQ(tv8::data::get("drum_kit"), "");
    EXPECT_EQ(tv8::data::get("DRUM_KITS"), "");
    EXPECT_EQ(tv8::data::get(""), "");

    // The beats come in more than one chunk; only the join is JSON.
    const tv8::factory::Entry* beats = &tv8::factory::kDataTable[0];
    ASSERT_STREQ(beats->name, "drum_beats");
    // chunks is a null-terminated array of pointers. A non-null second element means the beats are
    // split into at least two pieces.
    ASSERT_NE(beats->chunks[1], nullptr);
    tv8::json::Value v;
    // Neither piece parses on its own, which shows that the split falls inside the JSON text and
    // not between whole values.
    EXPECT_FALSE(tv8::json::parse(beats->chunks[0], v, nullptr));
    EXPECT_FALSE(tv8::json::parse(beats->chunks[1], v, nullptr));
    std::string joined;
    // Walks the chunks up to the terminating null, requiring each one to be at most 16000 bytes.
    for (const char* const* c = beats->chunks; *c; ++c) {
        EXPECT_LE(std::strlen(*c), 16000u);
        joined += *c;
    }
    // get must return exactly the concatenation of the chunks, in order.
    EXPECT_EQ(joined, tv8::data::get("drum_beats"));
    EXPECT_TRUE(tv8::json::parse(joined, v, nullptr));
}

TEST(FactoryDrums, KitsEqualTheirTables)
{
    // The voice order that the kit's voices object must follow, and the order of the rows in each
    // table below.
    const char* keys[] = {"BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH", "CY", "RD"};
    const char* params[] = {"level", "tune", "tone", "decay", "send"};
    const char* fm[] = {"algo", "pEnv", "pTime", "ratio", "fmAmt", "fmDec",
                        "fb",   "warp", "noise", "dec",   "drive", "blend"};
    // Each row holds 17 numbers for one voice: the five params values in the order of params, then
    // the twelve fm values in the order of fm. For BD in Boom, for example, column 5 gives algo 0
    // and column 6 gives pEnv 9.
    const double boom[11][17] = {
        {1, 1.4, 0.5, 0.5, 0, 0, 9, 0.012, 1, 0, 0.03, 0, 0, 0.04, 1.1, 0.12, 0.5},
        {0.9, 6.4, 0.62, 0.5, 0.25, 2, 3, 0.01, 0.294, 0.08, 0.05, 0, 0, 0.62, 0.2, 0.1, 0.5},
        {0.9, -1, 0.5, 0.5, 0.15, 0, 5, 0.05, 1, 0.02, 0.05, 0, 0, 0.08, 0.45, 0.08, 0.5},
        {0.9, -1, 0.5, 0.5, 0.15, 0, 5, 0.045, 1, 0.02, 0.05, 0, 0, 0.08, 0.38, 0.08, 0.5},
        {0.9, -1, 0.5, 0.5, 0.15, 0, 5, 0.04, 1, 0.02, 0.05, 0, 0, 0.08, 0.32, 0.08, 0.5},
        {0.8, 0, 0.55, 0.5, 0.2, 1, 3, 0.004, 1.88, 0.45, 0.012, 0.1, 0.05, 0.15, 0.035, 0.2, 0.5},
        {0.9, 0, 0.4, 0.5, 0.35, 1, 0, 0.01, 1.91, 0.7, 0.4, 0.75, 0.05, 1, 0.22, 0.2, 0.5},
        {0.75, 0, 0.6, 0.5, 0.05, 1, 0, 0.01, 3.53, 0.8, 0.04, 0.5, 0.1, 0.45, 0.045, 0.1, 0.5},
        {0.7, 0, 0.6, 0.5, 0.1, 1, 0, 0.01, 3.53, 0.8, 0.2, 0.5, 0.1, 0.45, 0.45, 0.1, 0.5},
        {0.65, 0, 0.6, 0.5, 0.15, 2, 0, 0.01, 2.83, 0.7, 0.9, 0.45, 0.1, 0.45, 1.6, 0.1, 0.5},
        {0.55, 0, 0.6, 0.5, 0.15, 2, 0, 0.01, 2.19, 0.5, 0.6, 0.3, 0.05, 0.2, 1.2, 0.1, 0.5},
    };
    const double club[11][17] = {
        {1, 1.2, 0.5, 0.5, 0, 0, 30, 0.018, 1, 0.05, 0.02, 0, 0, 0.3, 0.5, 0.35, 0.5},
        {0.9, 7.7, 0.7, 0.5, 0.25, 2, 5, 0.015, 0.27, 0.1, 0.05, 0, 0, 0.8, 0.18, 0.2, 0.5},
        {0.9, 0, 0.5, 0.5, 0.15, 0, 9, 0.06, 1, 0.05, 0.05, 0, 0, 0.15, 0.4, 0.15, 0.5},
        {0.9, 0, 0.5, 0.5, 0.15, 0, 9, 0.055, 1, 0.05, 0.05, 0, 0, 0.15, 0.33, 0.15, 0.5},
        {0.9, 0, 0.5, 0.5, 0.15, 0, 9, 0.05, 1, 0.05, 0.05, 0, 0, 0.15, 0.28, 0.15, 0.5},
        {0.8, 0, 0.6, 0.5, 0.2, 1, 2, 0.003, 2.1, 0.6, 0.01, 0.15, 0.05, 0.2, 0.03, 0.25, 0.5},
        {0.9, 0, 0.55, 0.5, 0.35, 1, 0, 0.01, 1.91, 0.7, 0.4, 0.75, 0.05, 1, 0.28, 0.25, 0.5},
        {0.75, 0, 0.65, 0.5, 0.05, 1, 0, 0.01, 3.1, 0.85, 0.05, 0.6, 0.2, 0.5, 0.06, 0.12, 0.5},
        {0.7, 0, 0.65, 0.5, 0.1, 1, 0, 0.01, 3.1, 0.85, 0.25, 0.6, 0.2, 0.5, 0.5, 0.12, 0.5},
        {0.65, 0, 0.62, 0.5, 0.15, 2, 0, 0.01, 2.6, 0.75, 1, 0.45, 0.1, 0.55, 1.8, 0.1, 0.5},
        {0.55, 0, 0.6, 0.5, 0.15, 2, 0, 0.01, 2.19, 0.5, 0.7, 0.3, 0.05, 0.2, 1.4, 0.1, 0.5},
    };
    // Expected contents of each kit in table order. voices points at that kit's 11×17 table.
    const struct {
        const char* name;
        const char* about;
        double wet;
        const double (*voices)[17];
    } kits[] = {
        {"Boom", "deep sine kick with a long tail, two-tone snappy snare, tight metallic hats, flam clap (808-style)", 0.2, boom},
        {"Club", "punchy kick with a click, bright noisy snare and clap, crisp hats (909-style)", 0.18, club},
    };
    const tv8::json::Value table = parsed("drum_kits");
    ASSERT_EQ(table.arr.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const tv8::json::Value& kit = table.arr[k];
        SCOPED_TRACE(kits[k].name);
        // Exactly four members are allowed, so a kit may carry nothing beyond the four that are
        // looked up here.
        ASSERT_EQ(kit.obj.size(), 4u);
        EXPECT_EQ(kit.get("name")->str, kits[k].name);
        EXPECT_EQ(kit.get("about")->str, kits[k].about);
        const tv8::json::Value* echo = kit.get("echo");
        ASSERT_EQ(echo->obj.size(), 1u);
        EXPECT_EQ(echo->get("knobDrumEchoWet")->num, kits[k].wet);
        const tv8::json::Value* voices = kit.get("voices");
        ASSERT_EQ(voices->obj.size(), 11u);
        for (int i = 0; i < 11; ++i) {
            // obj keeps its members in order, so each voice must appear at position i as well as
            // exist.
            EXPECT_EQ(voices->obj[i].first, keys[i]);
            const tv8::json::Value* p = voices->obj[i].second.get("params");
            const tv8::json::Value* f = voices->obj[i].second.get("fm");
            // Stops this kit's checks before a missing params or fm object would be dereferenced.
            ASSERT_TRUE(p && f);
            ASSERT_EQ(p->obj.size(), 5u);
            ASSERT_EQ(f->obj.size(), 12u);
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(p->get(params[j])->num, kits[k].voices[i][j]) << keys[i] << params[j];
            for (int j = 0; j < 12; ++j)
                EXPECT_EQ(f->get(fm[j])->num, kits[k].voices[i][5 + j]) << keys[i] << fm[j];
        }
    }
}

// Every beat must match the menu by position (style, name and bpm), use only known voices with
// 16-step patterns, and differ from every other beat in its lanes.
TEST(FactoryDrums, BeatsFollowTheMenuWithWellFormedDistinctLanes)
{
    const tv8::json::Value table = parsed("drum_beats");
    const std::vector<MenuBeat> expected = menu();
    ASSERT_EQ(expected.size(), 136u);
    ASSERT_EQ(table.arr.size(), 136u);
    // Holds the stringified lanes of every beat checked so far, so that a second beat with
    // identical lanes is reported.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < 136; ++i) {
        const tv8::json::Value& beat = table.arr[i];
        SCOPED_TRACE(std::to_string(i) + " " + expected[i].name);
        EXPECT_EQ(beat.get("style")->str, expected[i].style);
        EXPECT_EQ(beat.get("name")->str, expected[i].name);
        EXPECT_EQ(beat.get("bpm")->num, expected[i].bpm);
        const tv8::json::Value* lanes = beat.get("lanes");
        ASSERT_TRUE(lanes && lanes->kind == tv8::json::Kind::Object);
        // Every beat must have a BD lane, whatever other lanes it uses.
        EXPECT_TRUE(lanes->get("BD"));
        for (const auto& [key, steps] : lanes->obj) {
            EXPECT_TRUE(std::set<std::string>({"BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH",
                                               "CY", "RD"})
                            .count(key))
                << key;
            // Every lane has 16 steps, each one of the four characters X, x, o or '.'.
            EXPECT_EQ(steps.str.size(), 16u) << key;
            EXPECT_EQ(steps.str.find_first_not_of("Xxo."), std::string::npos) << key;
        }
        // insert's second member is false when the same lane text has already been inserted.
        EXPECT_TRUE(seen.insert(tv8::json::stringify(*lanes, 0)).second) << "repeats a beat";
    }
    // Checks the bytes of one Fills heading directly, apart from the menu text parsed above.
    EXPECT_EQ(table.arr[83].get("style")->str, "Fills \xC2\xB7 Toms");

    // Sample beats whose full lane text is fixed, including the order of the lanes. Index 20, for
    // example, must list HC before OH and CH and end with RS. The expected strings contain no
    // spaces, so they match stringify's output at 0.
    const struct {
        int index;
        const char* lanes;
    } telling[] = {
        {0, R"({"BD":"X......x..X.....","SD":"....X.......X...","CH":"x.x.x.x.x.x.x.x."})"},
        {8, R"({"BD":"X......X..X.....","SD":"........X.......","CH":"xxxxxxxxxxxxxxxx"})"},
        {20, R"({"BD":"X...X...X...X...","HC":"....X.......X..o","OH":"..x...x...x...x.","CH":"x.x.x.x.x.x.x.x.","RS":"..o.......o..x.."})"},
        {36, R"({"BD":"X.........X.....","SD":"....X.......X...","CH":"x.x.x.x.x.x.x.x."})"},
        {83, R"({"BD":"X...............","SD":"x.x.............","HT":"....x.x.........","MT":"........x.x.....","LT":"............x.x."})"},
        {113, R"({"BD":"X.........x.....","CY":"X...............","OH":"........x......."})"},
    };
    for (const auto& t : telling)
        EXPECT_EQ(tv8::json::stringify(*table.arr[t.index].get("lanes"), 0), t.lanes) << t.index;
}
