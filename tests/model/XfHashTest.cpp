/*
 * Pins the four-argument hash to fixed results and checks its range and how it reduces arguments.
 * Results are whole multiples of 2^-32 in [0, 1). Each argument acts as its 32-bit signed integer:
 * truncated toward zero, NaN and infinities taken as 0, and larger values wrapped modulo 2^32. So
 * 4294967297 acts as 1 and 2147483648 as -2147483648.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/XfHash.h"

using tv8::seq::xfHash;

namespace {

// 2^32; multiplying a result by it recovers the whole 32-bit value behind it.
constexpr double kTwo32 = 4294967296.0;

TEST(XfHash, ReferenceValuesBitForBit)
{
    struct Case {
        double a, b, c, d;
        double u;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 2294206956.0},
        {1, 2, 3, 0, 3068452817.0},
        {-1, -2, -3, -4, 861833003.0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(xfHash(k.a, k.b, k.c, k.d), k.u / kTwo32) << k.a << "," << k.b << "," << k.c << "," << k.d;
    EXPECT_NEAR(xfHash(0, 0, 0, 0), 0.534161682240665, 1e-15);
}

TEST(XfHash, ArgumentsActAsTheirInt32Value)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair must hash alike in every argument position.
    const std::pair<double, double> same[] = {
        {5.7, 5},   {-0.5, 0},         {nan, 0},       {inf, 0},        {-inf, 0},
        {4294967297.0, 1}, {-4294967297.0, -1}, {4294967295.0, -1}, {1e300, 0}, {-2.9, -2},
        {2147483648.0, -2147483648.0},
    };
    for (const auto& [x, y] : same) {
        EXPECT_EQ(xfHash(x, 2, 60, 7), xfHash(y, 2, 60, 7)) << x;
        EXPECT_EQ(xfHash(3, x, 60, 7), xfHash(3, y, 60, 7)) << x;
        EXPECT_EQ(xfHash(3, 2, x, 7), xfHash(3, 2, y, 7)) << x;
        EXPECT_EQ(xfHash(3, 2, 60, x), xfHash(3, 2, 60, y)) << x;
    }
    EXPECT_EQ(xfHash(5.7, 2.2, 60, 7), xfHash(5, 2, 60, 7));
}

TEST(XfHash, RangeAndWholeFraction)
{
    for (int i = 0; i < 2000; ++i) {
        // Inputs mix large, negative and half-integer values across the loop.
        const double h = xfHash(i * 7919.0, -i, i * 0.5, 24301);
        ASSERT_GE(h, 0.0);
        ASSERT_LT(h, 1.0);
        const double u = h * kTwo32;
        ASSERT_EQ(u, std::floor(u));
    }
    // Argument order matters.
    EXPECT_NE(xfHash(1, 2, 3, 0), xfHash(3, 2, 1, 0));
}

} // namespace
