/*
 * Tests chKey, which picks a root, a minor flag, the scale's pitch classes and a score from a note
 * list, and chKeyCtx, which also weighs a context. Fixed examples pin C major for an empty list
 * and A minor for A C E. Other tests show that lengths under a quarter step count as a quarter,
 * that non-integer or non-finite pitches add nothing, how keyPcs replace the scale and a root
 * outside them, and that context tones count by length and weight. A final test matches 800
 * recorded lists to 1e-12.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chaos/Key.h"
#include "model/ScriptNumber.h"

using tv8::chaos::ChNote;
using tv8::chaos::chKey;
using tv8::chaos::chKeyCtx;
using tv8::chaos::Context;

namespace {

// Notes sit on steps 0, 1, 2 and so on, sharing one length, with velocity 1.
std::vector<ChNote> notesAt(std::initializer_list<double> pitches, double len = 1)
{
    std::vector<ChNote> out;
    double s = 0;
    for (double p : pitches)
        out.push_back({s++, len, p, 1});
    return out;
}

TEST(ChKey, Examples)
{
    using Pcs = std::vector<double>;
    struct Case {
        const char* name;
        std::vector<ChNote> notes;
        double root;
        bool minor;
        Pcs pcs;
    };
    // The minor scale is listed from its root, so A minor gives 9, 11, 0, 2, 4, 5, 7.
    const Case cases[] = {
        {"empty list: C major", {}, 0, false, {0, 2, 4, 5, 7, 9, 11}},
        {"C E G", notesAt({60, 64, 67}), 0, false, {0, 2, 4, 5, 7, 9, 11}},
        {"A C E", notesAt({57, 60, 64}), 9, true, {9, 11, 0, 2, 4, 5, 7}},
    };
    for (const auto& c : cases) {
        const auto k = chKey(c.notes);
        EXPECT_EQ(k.root, c.root) << c.name;
        EXPECT_EQ(k.minor, c.minor) << c.name;
        EXPECT_EQ(k.pcs, c.pcs) << c.name;
    }
    EXPECT_EQ(chKey({}).score, 0);
}

TEST(ChKey, ShortNotesWeighAQuarterStepAndOddPitchesCountNowhere)
{
    const auto base = notesAt({60, 64, 67});
    auto withShort = base, withQuarter = base;
    withShort.push_back({3, 0.1, 62, 1});
    withQuarter.push_back({3, 0.25, 62, 1});
    // A note of length 0.1 scores like one of 0.25, yet it still changes the score, so short notes
    // count at a quarter step rather than not at all.
    EXPECT_EQ(chKey(withShort).score, chKey(withQuarter).score);
    EXPECT_NE(chKey(withShort).score, chKey(base).score);

    auto withOdd = base;
    withOdd.push_back({3, 4, 61.5, 1});
    withOdd.push_back({4, 4, std::numeric_limits<double>::quiet_NaN(), 1});
    withOdd.push_back({5, 4, std::numeric_limits<double>::infinity(), 1});
    EXPECT_EQ(chKey(withOdd).score, chKey(base).score);
}

TEST(ChKeyCtx, KeyPcsReplaceTheScaleAndAForeignRoot)
{
    Context ctx;
    ctx.keyPcs = {2, 4, 6, 7, 9, 11, 1};
    // Root 0, found from C E G, is not among these classes, so the root becomes 2, the list's
    // first entry. The score stays the note-only chKey score.
    const auto k = chKeyCtx(notesAt({60, 64, 67}), ctx);
    EXPECT_EQ(k.root, 2);
    EXPECT_EQ(k.pcs, ctx.keyPcs);
    EXPECT_FALSE(k.minor);
    EXPECT_EQ(k.score, chKey(notesAt({60, 64, 67})).score);

    ctx.keyPcs = {7, 0, 4};
    EXPECT_EQ(chKeyCtx(notesAt({60, 64, 67}), ctx).root, 0); // the found root is among them
}

TEST(ChKeyCtx, TonesCountByLengthAndWeight)
{
    // One weighted A minor chord outweighs a single C.
    Context ctx;
    // Three tones of length 4 and weight 1.5 outweigh a single C of length 1, giving root 9 and
    // minor.
    for (double p : {57.0, 60.0, 64.0})
        ctx.tones.push_back({0, 4, p, 1.5, false});
    const auto k = chKeyCtx(notesAt({60}), ctx);
    EXPECT_EQ(k.root, 9);
    EXPECT_TRUE(k.minor);
    // An empty Context leaves the score equal to chKey's.
    EXPECT_EQ(chKeyCtx(notesAt({60, 64, 67}), Context{}).score, chKey(notesAt({60, 64, 67})).score);
}

// tests/data/chaos/key_cases.txt: note lists and python's statistics.correlation key.
TEST(ChKey, MatchesPythonCorrelationOverGeneratedLists)
{
    std::ifstream in(TV8_TEST_DATA_DIR "/chaos/key_cases.txt");
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        const auto bar = line.find('|');
        ASSERT_NE(bar, std::string::npos);
        std::vector<ChNote> notes;
        std::istringstream left(line.substr(0, bar));
        std::string pair;
        // Each left-hand item is "pitch,length", every note starts at 0, and the right side gives
        // root, minor as 0 or 1, and the score.
        while (left >> pair) {
            const auto comma = pair.find(',');
            notes.push_back({0, tv8::model::parseFloatJs(pair.substr(comma + 1)),
                             tv8::model::parseFloatJs(pair.substr(0, comma)), 1});
        }
        std::istringstream right(line.substr(bar + 1));
        double root = 0, score = 0;
        int minor = 0;
        std::string scoreText;
        right >> root >> minor >> scoreText;
        score = tv8::model::parseFloatJs(scoreText);
        const auto k = chKey(notes);
        EXPECT_EQ(k.root, root) << line;
        EXPECT_EQ(k.minor, minor == 1) << line;
        EXPECT_NEAR(k.score, score, 1e-12) << line;
        ++cases;
    }
    // Exactly 800 lines must be read, so a missing or cut-short file fails.
    EXPECT_EQ(cases, 800);
}

} // namespace
