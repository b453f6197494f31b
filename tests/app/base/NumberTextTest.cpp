// Note names, note frequencies, percentages and fixed decimals; toFixed against node's
// Number.prototype.toFixed over generated doubles (tests/data/app/gen_tofixed.js).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "app/base/NumberText.h"
#include "app/base/Random.h"
#include "model/CLocale.h"

using tv8::app::fmtPct;
using tv8::app::noteName;
using tv8::app::noteToFreq;
using tv8::app::toFixed;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double fromBits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

double decimal(const std::string& text)
{
    return tv8::model::strtodC(text.c_str(), nullptr);
}

// The i-th generated double; mirrors doubleAt in gen_tofixed.js.
double doubleAt(int i, std::uint64_t r)
{
    const bool neg = (r >> 63) == 1;
    switch (i % 6) {
    case 0:
        return fromBits(r);
    case 1: {
        const int e = static_cast<int>(r & 31) - 10;
        return static_cast<double>(r >> 11) * 0x1p-53 * decimal("1e" + std::to_string(e));
    }
    case 2: {
        const int len = static_cast<int>((r >> 20) % 16);
        std::string frac;
        if (len > 0) {
            std::uint64_t p = 1;
            for (int k = 0; k < len; ++k)
                p *= 10;
            frac = std::to_string((r >> 24) % p);
            frac.insert(0, static_cast<std::size_t>(len) - frac.size(), '0');
        }
        return decimal((neg ? "-" : "") + std::to_string(r % 100000) + "." + frac + "5");
    }
    case 3:
        return static_cast<double>(r % 2001) / 4 - 250;
    case 4: {
        const int e = static_cast<int>(r % 31) - 25;
        return -(static_cast<double>(r >> 11) * 0x1p-53 * decimal("1e" + std::to_string(e)));
    }
    default: {
        const std::uint64_t exp = 993 + (r >> 52) % 100;
        return fromBits((r & ((1ull << 52) - 1)) | (exp << 52) | (r & (1ull << 63)));
    }
    }
}

} // namespace

TEST(NumberText, NoteNames)
{
    const struct {
        int n;
        const char* name;
    } cases[] = {
        {60, "C4"}, {69, "A4"}, {0, "C-1"}, {127, "G9"}, {-1, "B-2"}, {-12, "C-2"},
        {-13, "B-3"}, {61, "C#4"}, {11, "B-1"}, {12, "C0"},
        {std::numeric_limits<int>::min(), "E-178956972"},
        {std::numeric_limits<int>::max(), "G178956969"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteName(c.n), c.name) << c.n;
}

TEST(NumberText, NoteFrequencies)
{
    EXPECT_EQ(noteToFreq(69), 440);
    EXPECT_EQ(noteToFreq(81), 880);
    EXPECT_EQ(noteToFreq(57), 220);
    EXPECT_NEAR(noteToFreq(60), 261.6255653005986, 1e-12);
    EXPECT_TRUE(std::isnan(noteToFreq(kNaN)));
}

TEST(NumberText, Percentages)
{
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.125, "13%"}, {-0.005, "0%"}, {0, "0%"}, {1, "100%"}, {0.5, "50%"},
        {-0.125, "-12%"}, {0.994, "99%"}, {kNaN, "NaN%"}, {kInf, "Infinity%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmtPct(c.x), c.text) << c.x;
}

TEST(NumberText, FixedDecimalsOfTheListedCases)
{
    const struct {
        double x;
        int digits;
        const char* text;
    } cases[] = {
        {123.456, 1, "123.5"},
        {9.995, 2, "9.99"},      // stored as 9.99499...
        {8.345, 2, "8.35"},      // stored as 8.34500...06...
        {99.5, 0, "100"},
        {-0.4, 0, "0"},
        {0, 3, "0.000"},
        {1e21, 2, "1e+21"},
        {-1e21, 2, "-1e+21"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"},
        {0.5, 0, "1"},
        {-0.001, 2, "0.00"},     // no sign for a negative that rounds to zero
        {-0.005, 2, "-0.01"},
        {-0.0, 2, "0.00"},
        {kNaN, 2, "NaN"},
        {kInf, 0, "Infinity"},
        {-kInf, 0, "-Infinity"},
        {999.99, 1, "1000.0"},
        {0.1, 20, "0.10000000000000000555"},
        {1e-7, 3, "0.000"},
        {5e-324, 0, "0"},
        {123, 80, "123.00000000000000000000000000000000000000000000000000000000000000000000000000000000"},
        {1.5, -3, "2"},          // digits outside 0..80 are clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(toFixed(c.x, c.digits), c.text) << c.x << " " << c.digits;
}

TEST(NumberText, FixedDecimalsMatchNodeOverAQuarterMillionDoubles)
{
    std::ifstream in(TV8_TEST_DATA_DIR "/app/tofixed_vectors.txt");
    ASSERT_TRUE(in) << "missing tofixed_vectors.txt";
    std::string word;
    int count = 0;
    in >> word >> count;
    ASSERT_EQ(word, "count");
    std::uint32_t expected[21];
    for (int d = 0; d <= 20; ++d) {
        int digits;
        std::string h;
        in >> word >> digits >> h;
        expected[d] = static_cast<std::uint32_t>(std::stoul(h, nullptr, 16));
    }

    // The samples first: they name the double when something is off.
    std::string bits, text;
    int digits, samples = 0;
    while (in >> bits >> digits >> text) {
        EXPECT_EQ(toFixed(fromBits(std::stoull(bits, nullptr, 16)), digits), text) << bits;
        ++samples;
    }
    EXPECT_GT(samples, 400);

    std::uint32_t hashes[21];
    for (auto& h : hashes)
        h = 0x811c9dc5u;
    std::uint64_t v = 0x5EED;
    for (int i = 0; i < count; ++i) {
        const double x = doubleAt(i, tv8::splitmix64(v));
        v += 0x9E3779B97F4A7C15ull;
        for (int d = 0; d <= 20; ++d) {
            const std::string s = toFixed(x, d) + "\n";
            std::uint32_t h = hashes[d];
            for (unsigned char ch : s) {
                h ^= ch;
                h *= 0x01000193u;
            }
            hashes[d] = h;
        }
    }
    for (int d = 0; d <= 20; ++d)
        EXPECT_EQ(hashes[d], expected[d]) << "digits " << d;
}
