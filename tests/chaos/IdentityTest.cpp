/*
 * Tests chIdentity, which scores how alike two analyses from chAnalyze are for a group: "rhythm",
 * "melody", or any other string for the general weights. The cases compare against hand-computed
 * values: onset matching and inter-onset counts, the six general features, a 0.08 motif bonus,
 * fallbacks for empty analyses, and non-finite notes that must still give a score in [0, 1]. A
 * last test checks jsKeyOrder against recorded key orders read from a data file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chaos/Identity.h"
#include "model/ScriptNumber.h"

using namespace tv8::chaos;

namespace {

using Ds = std::vector<double>;

// Each note has length 1 and velocity 1; pitches must be at least as long as onsets.
std::vector<ChNote> at(const Ds& onsets, const Ds& pitches)
{
    std::vector<ChNote> out;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        out.push_back({onsets[i], 1, pitches[i], 1});
    return out;
}

// Lines of 8, 3 and 1 notes each score exactly 1 against themselves in all three groups.
TEST(ChIdentity, AResultEqualToItsSourceScoresOneInEveryGroup)
{
    for (const auto& notes : {at({0, 2, 4, 6, 8, 10, 12, 14}, {60, 62, 64, 65, 60, 62, 64, 65}),
                              at({0, 3, 7}, {60, 67, 61}), at({0}, {60})}) {
        const auto a = chAnalyze(notes, 16);
        for (const char* g : {"rhythm", "melody", ""})
            EXPECT_DOUBLE_EQ(chIdentity(a, a, g), 1) << g << " " << notes.size() << " notes";
    }
}

TEST(ChIdentity, OnsetMatchAndMotifBonus)
{
    // Onsets only: rhythm = 0.65 M + 0.35 I, with equal IOI counts where gaps agree.
    const auto a = chAnalyze(at({0, 4, 8}, {60, 60, 60}), 16);
    const auto b = chAnalyze(at({0.1, 4.15, 8}, {60, 60, 60}), 16);
    // IOIs 4,4,8 against 4.05,3.85,8.1: quarter-step keys 16,16,32 against 16,15,32.
    const double I = (2 * 1 + 1 * 1) / std::sqrt(5.0 * 3.0);
    EXPECT_DOUBLE_EQ(chIdentity(a, b, "rhythm"), 0.65 * 2 / 3 + 0.35 * I);

    // Two source onsets near one result onset: the second finds it taken. M = 1 / 2; the
    // IOIs (0.1 -> key 0, 15.9 -> 64) against (16 -> 64) give I = 1 / sqrt(2).
    const auto two = chAnalyze(at({4, 4.1}, {60, 62}), 16);
    const auto one = chAnalyze(at({4.05}, {60}), 16);
    EXPECT_DOUBLE_EQ(chIdentity(two, one, "rhythm"), 0.65 * 0.5 + 0.35 / std::sqrt(2.0));
}

TEST(ChIdentity, GeneralWeightsWithoutTheMotifBonus)
{
    // A figure of 4 events against a result of 3: every feature by hand, and no bonus.
    const auto four = chAnalyze(at({0, 2, 4, 6, 8, 10, 12, 14}, {60, 62, 64, 65, 60, 62, 64, 65}), 16);
    ASSERT_TRUE(four.motif && four.motif->len == 4 && !four.motif->fallback);
    const auto three = chAnalyze(at({0, 2, 4}, {60, 62, 64}), 16);
    // The six weights add up to 0.92; the remaining 0.08 is the motif bonus, which this result,
    // lacking the figure, does not earn.
    const double M = 3.0 / 8, P = 3.0 / 8, Q = 0.75, K = 2.0 / 7, V = 8 / std::sqrt(84.0), R = 0.8;
    EXPECT_NEAR(chIdentity(four, three, ""), 0.24 * M + 0.22 * P + 0.12 * Q + 0.16 * K + 0.12 * V + 0.06 * R, 1e-15);
    // The figure's intervals, transposed, anywhere in the result earn the bonus that a
    // source without a figure always gets.
    auto noMotif = four;
    noMotif.motif.reset();
    // 50, 52, 54, 55 repeats the figure's steps +2, +2, +1 a tenth lower. The other line steps +5,
    // +2, +2, +3 and never contains that figure.
    const auto withFigure = chAnalyze(at({0, 2, 4, 6, 8}, {50, 52, 54, 55, 57}), 16);
    const auto without = chAnalyze(at({0, 2, 4, 6, 8}, {50, 55, 57, 59, 62}), 16);
    EXPECT_DOUBLE_EQ(chIdentity(four, withFigure, ""), chIdentity(noMotif, withFigure, ""));
    EXPECT_NEAR(chIdentity(noMotif, without, "") - chIdentity(four, without, ""), 0.08, 1e-15);
}

TEST(ChIdentity, EmptyAnalysesFallBackPerFeature)
{
    // Two empty analyses fall back per feature to 0.54 in general, 0.65 for melody and 0.35 for
    // rhythm. An unknown group name gives the general value.
    const auto e = chAnalyze({}, 16);
    EXPECT_DOUBLE_EQ(chIdentity(e, e, ""), 0.54);
    EXPECT_DOUBLE_EQ(chIdentity(e, e, "melody"), 0.65);
    EXPECT_DOUBLE_EQ(chIdentity(e, e, "rhythm"), 0.35);
    EXPECT_DOUBLE_EQ(chIdentity(e, e, "other"), 0.54);
}

TEST(ChIdentity, NonFiniteValuesOnlyFailTheirComparisons)
{
    const double nan = std::nan("");
    // NaN and infinity appear among both onsets and pitches, and self-comparison must still stay
    // finite and within [0, 1].
    const auto a = chAnalyze(at({0, nan, 8, INFINITY}, {60, nan, INFINITY, 62}), 16);
    for (const char* g : {"rhythm", "melody", ""}) {
        const double x = chIdentity(a, a, g);
        EXPECT_FALSE(std::isnan(x)) << g;
        EXPECT_GE(x, 0) << g;
        EXPECT_LE(x, 1 + 1e-12) << g;
    }
}

// tests/data/chaos/key_order.txt: key lists and node's Object.keys order.
TEST(JsKeyOrder, MatchesObjectKeysInNode)
{
    // Each line holds an input key list, "|", and the expected order. "-0" is built directly as
    // negative zero, and the check below requires that no negative zero comes out.
    std::ifstream in(TV8_TEST_DATA_DIR "/chaos/key_order.txt");
    std::string line;
    int cases = 0;
    auto parse = [](const std::string& text) {
        Ds out;
        std::istringstream words(text);
        std::string w;
        while (words >> w)
            out.push_back(w == "-0" ? -0.0 : tv8::model::parseFloatJs(w));
        return out;
    };
    while (std::getline(in, line)) {
        const auto bar = line.find('|');
        const Ds got = jsKeyOrder(parse(line.substr(0, bar)));
        const Ds want = parse(line.substr(bar + 1));
        ASSERT_EQ(got.size(), want.size()) << line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]))) << line;
            EXPECT_FALSE(std::signbit(got[i]) && got[i] == 0) << line;
        }
        ++cases;
    }
    // The file must yield exactly 401 cases, so a missing or cut-short file fails here rather than
    // passing with no lines read.
    EXPECT_EQ(cases, 401);
}

} // namespace
