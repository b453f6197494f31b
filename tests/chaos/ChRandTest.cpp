/*
 * Tests chRand, a seeded generator of doubles in [0, 1), and chSeedOf, which turns three numbers
 * into a whole uint32 seed, against fixed sequences and a binary file of expected words. Seeds are
 * reduced to a uint32 before use. Copies of a generator draw from one shared state, and a draw
 * must not allocate. The bulk check replays the input walk that produced the data file, so
 * InputWalk must consume next() in exactly the same order as that script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "chaos/ChRand.h"
#include "support/AllocCounter.h"

using tv8::chaos::chRand;
using tv8::chaos::chSeedOf;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChRand, KnownSequences)
{
    struct Case {
        const char* name;
        double seed;
        double first[3];
    };
    const Case cases[] = {
        {"seed 1", 1, {0.6270739405881613, 0.002735721180215478, 0.5274470399599522}},
        {"seed 0 acts as 2654435769", 0, {0.3588899802416563, 0.10590326134115458, 0.675290479324758}},
        {"2654435769 itself", 2654435769.0, {0.3588899802416563, 0.10590326134115458, 0.675290479324758}},
    };
    for (const auto& c : cases) {
        auto r = chRand(c.seed);
        for (double want : c.first)
            EXPECT_EQ(r(), want) << c.name;
    }
}

TEST(ChRand, SeedsActAsTheirUint32Value)
{
    struct Case {
        double seed, sameAs;
    };
    const Case cases[] = {
        {-1, 4294967295.0}, {4294967297.7, 1}, {-0.5, 0}, {kNaN, 0}, {kInf, 0}, {-kInf, 0},
        {4294967296.0, 0}, {-0.0, 0}, {1.9, 1},
    };
    for (const auto& c : cases) {
        auto a = chRand(c.seed), b = chRand(c.sameAs);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a(), b()) << c.seed << " vs " << c.sameAs;
    }
}

TEST(ChRand, CopiesShareOneStateAndNewGeneratorsStartAfresh)
{
    auto a = chRand(1);
    // b shares a's state, so the draws interleave: a gets the first value, b the second and a the
    // third. A new chRand(1) starts over.
    auto b = a;
    EXPECT_EQ(a(), 0.6270739405881613);
    EXPECT_EQ(b(), 0.002735721180215478);
    EXPECT_EQ(a(), 0.5274470399599522);
    EXPECT_EQ(chRand(1)(), 0.6270739405881613);
}

TEST(ChRand, ADrawAllocatesNothing)
{
    auto r = chRand(99);
    double sum = 0;
    tv8test::startCountingAllocations();
    for (int i = 0; i < 1000000; ++i)
        sum += r();
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
    EXPECT_GT(sum, 0);
}

// The input walk of tests/data/chaos/gen_rand.mjs, step for step.
struct InputWalk {
    // The walk's starting state; it must equal the script's for the inputs to line up.
    std::uint32_t x = 2463534242u;
    std::uint32_t next()
    {
        // The xorshift32 step with shifts 13, 17 and 5.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    double value()
    {
        static const double edges[] = {kNaN, kInf, -kInf, 0, -0.0, 1, -1, 0.5, -0.5, 0.9999999999999999,
            -0.9999999999999999, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0,
            4294967296.0, 4294967297.0, -4294967296.0, -4294967297.0, 4294967297.7, 9007199254740992.0,
            -9007199254740992.0, 18446744073709551616.0, 1e300, -1e300, 5e-324, -5e-324,
            1.7976931348623157e308, 2654435769.0, 805381};
        constexpr std::uint32_t nEdges = sizeof(edges) / sizeof(edges[0]);
        // Each call picks one of eight kinds of input and uses a different number of next() draws
        // for each kind, so the order of draws here is fixed by the script.
        switch (next() % 8) {
        case 0:
            return edges[next() % nEdges];
        case 1:
            return next();
        case 2:
            // The same kind of draw as case 1, read as a signed value so negatives appear.
            return static_cast<std::int32_t>(next());
        case 3: {
            // Two draws give a 64-bit pattern that is reinterpreted as a double, which reaches
            // NaNs, infinities and subnormals. hi is drawn before the low word.
            const std::uint64_t hi = next();
            const std::uint64_t bits = (hi << 32) | next();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case 4:
            return (next() / 4294967296.0 * 2 - 1) * 10;
        case 5: {
            // A centred 32-bit value scaled by 2^0 to 2^63.
            const double m = next() - 2147483648.0;
            return m * std::ldexp(1.0, static_cast<int>(next() % 64));
        }
        case 6: {
            const double e = edges[next() % nEdges];
            // A table value moved by -2 to +2.
            return e + static_cast<double>(next() % 5) - 2;
        }
        default: {
            // Multiples of 2^32 from -1000 to 999, plus -3 to +3 and sometimes one half, so the
            // wrap to uint32 is tested near the boundaries.
            const double hi = (static_cast<double>(next() % 2000) - 1000) * 4294967296.0;
            const double lo = static_cast<double>(next() % 7);
            return hi + lo - 3 + 0.5 * (next() % 2);
        }
        }
    }
};

TEST(ChRand, MatchesTheNodeTranscriptionBitForBit)
{
    std::ifstream in(TV8_TEST_DATA_DIR "/chaos/rand_vectors.bin", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The file holds 20000 records of 12 bytes: two draws and one derived seed, each as a
    // little-endian uint32.
    ASSERT_EQ(bytes.size(), 20000u * 12);
    // Builds the little-endian word; the top byte is widened first so the shift by 24 stays
    // unsigned.
    auto word = [&](std::size_t at) {
        return static_cast<double>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    };
    InputWalk walk;
    int failures = 0;
    // The loop stops after ten mismatches so one fault doesn't flood the log.
    for (std::size_t i = 0; i < 20000 && failures < 10; ++i) {
        const double seed = walk.value();
        auto r = chRand(seed);
        // Scaling by 2^32 must give exactly the stored whole word, so every draw must be a uint32
        // divided by 2^32.
        const double d0 = r() * 4294967296.0, d1 = r() * 4294967296.0;
        // The declarators run in order, so a, b and c take the walk's values in the script's
        // order.
        const double a = walk.value(), b = walk.value(), c = walk.value();
        const double derived = chSeedOf(a, b, c);
        const bool ok = d0 == word(i * 12) && d1 == word(i * 12 + 4) && derived == word(i * 12 + 8);
        EXPECT_TRUE(ok) << "case " << i << " seed " << seed << " tuple " << a << "," << b << "," << c;
        failures += ok ? 0 : 1;
    }
}

TEST(ChSeedOf, IsAWholeUint32FromTheHash)
{
    for (double a : {0.0, 1.0, -7.5, kNaN, 1e20})
        for (double b : {0.0, 41072.0}) {
            const double s = chSeedOf(a, b, 4606);
            // The result is a whole number in [0, 2^32) for finite, huge and NaN inputs.
            EXPECT_EQ(s, std::floor(s));
            EXPECT_GE(s, 0);
            EXPECT_LT(s, 4294967296.0);
        }
    // NaN and both infinities hash as if they were 0.
    EXPECT_EQ(chSeedOf(kNaN, kInf, -kInf), chSeedOf(0, 0, 0));
}

} // namespace
