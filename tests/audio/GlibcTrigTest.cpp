#include "audio/GlibcTrig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Called through volatile pointers so the compiler can neither fold nor inline them:
// the reference is this machine's libm at run time.
double (*volatile libmSin)(double) = ::sin;
double (*volatile libmCos)(double) = ::cos;
double (*volatile libmTan)(double) = ::tan;
double (*volatile libmAtan)(double) = ::atan;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

std::vector<double> sweepInputs()
{
    std::vector<double> xs;
    std::mt19937_64 rng(2024);
    // Random bit patterns: every exponent, both signs, NaN and infinity included.
    for (int i = 0; i < 300000; i++)
        xs.push_back(std::bit_cast<double>(rng()));
    // The drum and crossfade ranges, and beyond.
    std::uniform_real_distribution<double> small(-10.0, 10.0), mid(-1e6, 1e6), big(-1e9, 1e9);
    for (int i = 0; i < 200000; i++) {
        xs.push_back(small(rng));
        xs.push_back(mid(rng));
        xs.push_back(big(rng));
    }
    // Multiples of pi/2 (and of pi/128, the table spacing) give or take a few ulps.
    for (long k = -20000; k <= 20000; k++)
        for (double base : {k * 1.5707963267948966, k * 0.02454369260617026, k * 5000.0 * 1.5707963267948966})
            for (int d = -3; d <= 3; d++) {
                double x = base;
                for (int j = 0; j < std::abs(d); j++)
                    x = std::nextafter(x, d > 0 ? INFINITY : -INFINITY);
                xs.push_back(x);
            }
    // The branch thresholds of the routines, the large-argument reduction, subnormals.
    for (double t : {0x1p-27, 0x1p-26, 0.126, 0.855469, 2.426265, 105414350.0, 1e22, 1e300,
                     0x1.B096Cp-27, 0x1.F212Dp-5, 0x1.92F1Ap-1, 25.0, 1e8,               // tan
                     0x1.BB67Ap-27, 0.0625, 1.0, 16.0, 5805361265115136.0,              // atan
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::min(), 0.0})
        for (int d = -2000; d <= 2000; d++) {
            std::uint64_t b = bits(t) + static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
            if (t == 0.0 && d < 0)
                b = static_cast<std::uint64_t>(-d) | 0x8000000000000000ULL;
            xs.push_back(std::bit_cast<double>(b));
            xs.push_back(-std::bit_cast<double>(b));
        }
    return xs;
}

bool sameBits(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

} // namespace

// glibc selects its FMA build of sin, cos, tan and atan on processors with FMA; the copy
// reproduces that build, so compare only there.
TEST(GlibcTrig, MatchesThisMachinesLibm)
{
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "libm uses its non-FMA sin/cos/tan/atan on this processor";
#endif
    std::vector<double> xs = sweepInputs();
    long sinBad = 0, cosBad = 0, tanBad = 0, atanBad = 0;
    for (double x : xs) {
        double s = tv8::glibc_sin(x), c = tv8::glibc_cos(x), t = tv8::glibc_tan(x), a = tv8::glibc_atan(x);
        if (!sameBits(s, libmSin(x)) && sinBad++ < 5)
            ADD_FAILURE() << std::hexfloat << "sin(" << x << "): " << s << " vs libm " << libmSin(x);
        if (!sameBits(c, libmCos(x)) && cosBad++ < 5)
            ADD_FAILURE() << std::hexfloat << "cos(" << x << "): " << c << " vs libm " << libmCos(x);
        if (!sameBits(t, libmTan(x)) && tanBad++ < 5)
            ADD_FAILURE() << std::hexfloat << "tan(" << x << "): " << t << " vs libm " << libmTan(x);
        if (!sameBits(a, libmAtan(x)) && atanBad++ < 5)
            ADD_FAILURE() << std::hexfloat << "atan(" << x << "): " << a << " vs libm " << libmAtan(x);
    }
    std::printf("  %zu inputs: sin %ld, cos %ld, tan %ld, atan %ld differ\n", xs.size(), sinBad, cosBad, tanBad,
                atanBad);
    EXPECT_EQ(sinBad, 0);
    EXPECT_EQ(cosBad, 0);
    EXPECT_EQ(tanBad, 0);
    EXPECT_EQ(atanBad, 0);
}

TEST(GlibcTrig, EdgeValues)
{
    EXPECT_EQ(bits(tv8::glibc_sin(-0.0)), bits(-0.0));
    EXPECT_EQ(tv8::glibc_cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(tv8::glibc_sin(INFINITY)));
    EXPECT_TRUE(std::isnan(tv8::glibc_cos(-INFINITY)));
    // The hybrid drum crossfade: cos(pi/2) is below 0.001, sin(pi/2) is 1.
    EXPECT_LT(tv8::glibc_cos(3.141592653589793 * 0.5), 0.001);
    EXPECT_EQ(tv8::glibc_sin(3.141592653589793 * 0.5), 1.0);
}

// The build for FMA and SSE4.1 and the plain one must agree bit for bit, NaN
// payloads included: forcing the plain build is what a processor without them runs.
TEST(GlibcTrig, PlainBuildGivesTheSameBits)
{
    if (!tv8::glibcTrigUsesHardware())
        GTEST_SKIP() << "this processor runs the plain build only";
    const std::vector<double> xs = sweepInputs();
    std::vector<std::uint64_t> hardware;
    hardware.reserve(4 * xs.size());
    for (double x : xs) {
        hardware.push_back(bits(tv8::glibc_sin(x)));
        hardware.push_back(bits(tv8::glibc_cos(x)));
        hardware.push_back(bits(tv8::glibc_tan(x)));
        hardware.push_back(bits(tv8::glibc_atan(x)));
    }
    tv8::glibcTrigForcePlain(true);
    ASSERT_FALSE(tv8::glibcTrigUsesHardware());
    long bad = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::uint64_t s = bits(tv8::glibc_sin(xs[i])), c = bits(tv8::glibc_cos(xs[i])),
                            t = bits(tv8::glibc_tan(xs[i])), a = bits(tv8::glibc_atan(xs[i]));
        if ((s != hardware[4 * i] || c != hardware[4 * i + 1] || t != hardware[4 * i + 2] || a != hardware[4 * i + 3])
            && bad++ < 5)
            ADD_FAILURE() << std::hexfloat << "x = " << xs[i];
    }
    tv8::glibcTrigForcePlain(false);
    EXPECT_TRUE(tv8::glibcTrigUsesHardware());
    EXPECT_EQ(bad, 0);
}

// Sines in lanes: ten million inputs, four lanes a call (of them n wanted, the
// rest any value), every wanted lane with the bits of its own call, in the
// vector build and in the plain one. Lanes mix the sweep above (thresholds,
// table points, multiples of pi/2, huge and odd values) with the ranges an FM
// voice's arguments take, so one call holds lanes of different branches.
TEST(GlibcTrig, SinesInLanesGiveTheBitsOfOneAtATime)
{
    const std::vector<double> sweep = sweepInputs();
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        std::mt19937_64 rng(91);
        auto uniform = [&](double a, double b) { return a + (b - a) * static_cast<double>(rng() >> 11) * 0x1p-53; };
        long bad = 0;
        for (long i = 0; i < 2'500'000; ++i) {
            double x[4], out[4];
            for (double& v : x) {
                const std::uint64_t pick = rng() % 4;
                v = pick == 0 ? sweep[rng() % sweep.size()] : pick == 1 ? uniform(-4, 4)
                                                            : pick == 2 ? uniform(-7, 60) : uniform(-3e3, 3e3);
            }
            const int n = i % 8 == 0 ? 1 + static_cast<int>(rng() % 3) : 4;
            tv8::glibc_sin_lanes(x, out, n);
            for (int j = 0; j < n; ++j)
                if (!sameBits(out[j], tv8::glibc_sin(x[j])) && bad++ < 5)
                    ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << "sin lane " << j << "(" << x[j]
                                  << ") = " << out[j] << ", one at a time " << tv8::glibc_sin(x[j]);
        }
        EXPECT_EQ(bad, 0) << (plain ? "plain build" : "");
    }
    tv8::glibcTrigForcePlain(false);
}
