/*
 * Checks the pitch helpers. chStep snaps a pitch to the nearest class in a vocabulary and then
 * moves it by scale steps, chDegrees counts the steps between two pitches, and plural and the
 * pitch-class names spell notes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chaos/Recipe.h"

using namespace tv8::chaos;

namespace {

using Ds = std::vector<double>;
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

// Snapping looks down before up and gives up beyond 6 semitones. A fractional step count rounds,
// so 1.5 steps from 60 take 62 and then 64. With no classes, or with one class, each step is an
// octave.
TEST(ChStep, Table)
{
    struct Case {
        const char* name;
        double x, steps;
        Ds vocab;
        double want;
    };
    const Case cases[] = {
        {"0 steps only snaps", 61, 0, {0, 2}, 60},
        {"NaN steps only snap", 61, std::nan(""), {0, 2}, 60},
        {"snapping tries down first", 61, 0, {0, 2}, 60},
        {"snapping up when down misses", 63, 0, {4}, 64},
        {"no class within 6: x itself", 60.5, 0, {0}, 60.5},
        {"1.5 steps take two", 60, 1.5, kCMajor, 64},
        {"down through the scale", 60, -2, kCMajor, 57},
        {"an empty vocab steps by octaves", 60, -2, {}, 36},
        {"an empty vocab never snaps", 61.5, 1, {}, 73.5},
        {"one class: an octave a step", 60, 2, {0}, 84},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chStep(c.x, c.steps, c.vocab), c.want) << c.name;
}

TEST(ChDegrees, CountsStepsWithinBounds)
{
    // 60 to 67 is C, D, E, F, G, which is four C major degrees. The reverse direction gives the
    // negative count.
    EXPECT_EQ(chDegrees(60, 67, kCMajor), 4);
    EXPECT_EQ(chDegrees(67, 60, kCMajor), -4);
    EXPECT_EQ(chDegrees(60, 65, {}), 0); // one octave up overshoots, one down returns
    EXPECT_EQ(chDegrees(60, 84, {}), 2);
    // The count stops at 48 degrees in either direction, even for a gap of 10000.
    EXPECT_EQ(chDegrees(0, 10000, kCMajor), 48);
    EXPECT_EQ(chDegrees(10000, 0, {}), -48);
    // A NaN pitch counts as zero steps.
    EXPECT_EQ(chDegrees(std::nan(""), 60, kCMajor), 0);
}

TEST(Plural, AndPitchClassNames)
{
    EXPECT_EQ(plural(1), "1 note");
    EXPECT_EQ(plural(2), "2 notes");
    EXPECT_EQ(std::string(kPitchClassNames[1]), "C\xE2\x99\xAF");
    EXPECT_EQ(std::string(kPitchClassNames[10]), "B\xE2\x99\xAD");
    // A non-integer pitch has no class name.
    EXPECT_EQ(pitchClassName(0.5), "undefined");
    EXPECT_EQ(pitchClassName(11), "B");
}

} // namespace
