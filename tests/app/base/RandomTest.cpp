// The hub's default random source against BigInt vectors from node (tests/data/app).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/Random.h"
#include "model/Json.h"

namespace {

std::uint64_t fnv64(std::uint64_t h, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t hex(const std::string& s)
{
    return std::stoull(s, nullptr, 16);
}

} // namespace

TEST(Random, SplitmixOfZeroIsTheKnownFirstOutput)
{
    EXPECT_EQ(tv8::splitmix64(0), 0xE220A8397B1DCDAFull);
}

TEST(Random, MatchesNodeBigIntForTheFirstThousandValuesOfEachSeed)
{
    std::ifstream in(TV8_TEST_DATA_DIR "/app/random_vectors.txt");
    ASSERT_TRUE(in) << "missing random_vectors.txt";
    std::string line;
    int seeds = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string seedHex, smDigest, xsDigest, sm[3], d[3];
        row >> seedHex >> smDigest >> xsDigest >> sm[0] >> sm[1] >> sm[2] >> d[0] >> d[1] >> d[2];
        SCOPED_TRACE("seed " + seedHex);
        const std::uint64_t seed = hex(seedHex);

        std::uint64_t h = 0xcbf29ce484222325ull;
        std::uint64_t v = seed;
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t out = tv8::splitmix64(v);
            if (i < 3) {
                EXPECT_EQ(out, hex(sm[i])) << "splitmix64 output " << i;
            }
            h = fnv64(h, out);
            v += 0x9E3779B97F4A7C15ull;
        }
        EXPECT_EQ(h, hex(smDigest));

        tv8::Random bits(seed);
        tv8::Random doubles(seed);
        h = 0xcbf29ce484222325ull;
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t top = bits.nextBits() >> 11;
            const double x = doubles.next();
            EXPECT_EQ(x, static_cast<double>(top) * 0x1p-53);
            ASSERT_TRUE(x >= 0 && x < 1);
            if (i < 3) {
                EXPECT_EQ(tv8::json::jsNumber(x), d[i]) << "value " << i;
            }
            h = fnv64(h, top);
        }
        EXPECT_EQ(h, hex(xsDigest));
        ++seeds;
    }
    EXPECT_EQ(seeds, 4);
}

TEST(Random, TheSameSeedGivesTheSameSequence)
{
    tv8::Random a(0x1234567890ull);
    tv8::Random b(0x1234567890ull);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.next(), b.next());
}

TEST(Random, DefaultSourceSeedsFromTheDeviceOncePerSource)
{
    const long before = tv8::deviceSeedCount();
    auto source = tv8::defaultRandomSource();
    for (int i = 0; i < 10; ++i) {
        const double x = source();
        EXPECT_TRUE(x >= 0 && x < 1);
    }
    EXPECT_EQ(tv8::deviceSeedCount(), before + 1);
}

TEST(Random, ACopyOfTheDefaultSourceContinuesOnItsOwn)
{
    auto source = tv8::defaultRandomSource();
    source();
    auto twin = source; // what a throw-away hub gets
    std::vector<double> fromTwin;
    for (int i = 0; i < 5; ++i)
        fromTwin.push_back(twin());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(source(), fromTwin[static_cast<std::size_t>(i)]) << i;
}
