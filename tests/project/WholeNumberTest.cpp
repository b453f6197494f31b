// Rounding of file numbers against node (tests/data/project/round.txt, made by
// gen_round.mjs), and the saturating conversion to whole numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "project/WholeNumber.h"

namespace {

// These tests check tv8::project::roundWhole against node's results for 800 rows of round.txt and
// the saturating conversion toWhole. readNumber special-cases "NaN" and leaves "-0", "Infinity"
// and "-Infinity" to strtod, expecting the whole token to parse. Each row's result must match in
// value and in the sign of zero, and toWhole must agree with it when it fits in int32. In the
// second test, values above the int32 maximum give the maximum and values below the minimum give
// the minimum. NaN gives 0, and halves go away from zero, so 2147483646.5 gives the maximum and
// -2147483648.5 gives the minimum.
double readNumber(const std::string& t)
{
    if (t == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end); // also "-0", "Infinity", "-Infinity"
    EXPECT_EQ(*end, '\0') << t;
    return d;
}

TEST(WholeNumber, RoundsAsNodeDoesHalvesAwayFromZero)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/project/round.txt");
    int rows = 0;
    for (std::string line; std::getline(in, line); ++rows) {
        std::istringstream fields(line);
        std::string xs, rs;
        fields >> xs >> rs;
        const double x = readNumber(xs);
        const double want = readNumber(rs);
        const double got = tv8::project::roundWhole(x);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << line;
            continue;
        }
        EXPECT_EQ(got, want) << line;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << line;
        if (std::fabs(want) <= 2147483647.0) {
            EXPECT_EQ(tv8::project::toWhole(x), static_cast<std::int32_t>(want)) << line;
        }
    }
    EXPECT_EQ(rows, 800);
}

TEST(WholeNumber, SaturatesOutsideTheInt32Range)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        std::int32_t want;
    };
    const Case cases[] = {
        {2147483646.5, kMax}, {2147483647.0, kMax}, {2147483648.0, kMax}, {1e300, kMax}, {inf, kMax},
        {-2147483648.4, kMin}, {-2147483648.5, kMin}, {-1e300, kMin}, {-inf, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {-2.5, -3}, {2.5, 3}, {-0.4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tv8::project::toWhole(c.x), c.want) << c.x;
}

} // namespace
