// Byte-for-byte comparison with node's number texts, parseFloat/parseInt and JSON.stringify.
// The data files and the scripts that remake them are in tests/data/json.
#include "model/Json.h"
#include "model/ScriptNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the named file one line at a time in binary mode, so bytes arrive as written; a file that
// cannot be opened gives an empty vector, which each test's size assertion catches.
std::vector<std::string> lines(const std::string& name)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/json/" + name, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Matches the three non-finite spellings node prints first; any other text must be consumed whole
// by strtod.
double readNodeNumber(const std::string& text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // A leftover character flags a malformed data line but lets the test go on with the value read
    // so far.
    EXPECT_EQ(*end, '\0') << text;
    return d;
}

// Two NaNs count as equal; otherwise the sign bit must agree as well, so 0 and -0 differ.
bool sameDouble(double a, double b)
{
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

// frexp gives a mantissa of magnitude in [0.5, 1), and only a power of two has exactly 0.5: 8 =
// 0.5 × 2^4 and -0.25 = -0.5 × 2^-1.
bool isPowerOfTwo(double x)
{
    int e = 0;
    return std::isfinite(x) && x != 0 && std::fabs(std::frexp(x, &e)) == 0.5;
}

// Counts the digits before any 'e' once leading and trailing zeros are dropped: "1.2300e5" gives
// 3, "0.0045" gives 2 and "0" gives 0.
int significantDigits(const std::string& text)
{
    const std::string mantissa = text.substr(0, text.find('e'));
    std::string d;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            d += c;
    const auto first = d.find_first_not_of('0');
    const auto last = d.find_last_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
}

// Adds a fixed increment to state and scrambles it with two xor-shift-multiply rounds, so the
// draws depend only on the starting state.
std::uint64_t splitmix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

TEST(JsonReference, JsNumberMatchesNodeOnChosenDoubles)
{
    const auto texts = lines("jsnumber.txt");
    ASSERT_GT(texts.size(), 10000u);
    int powersOfTwoWithOneMoreDigit = 0;
    for (const auto& text : texts) {
        const double x = readNodeNumber(text);
        const std::string ours = tv8::json::jsNumber(x);
        if (ours == text)
            continue;
        // The known difference: a power of two whose shortest text is not the nearest of its
        // length gets one digit more; both texts read back to the same double.
        EXPECT_TRUE(isPowerOfTwo(x)) << "node " << text << ", ours " << ours;
        EXPECT_EQ(significantDigits(ours), significantDigits(text) + 1) << text << " vs " << ours;
        EXPECT_TRUE(sameDouble(readNodeNumber(ours), x)) << ours;
        ++powersOfTwoWithOneMoreDigit;
    }
    // At least one such difference must occur and fewer than 100, which pins both the difference
    // and its rarity.
    EXPECT_GT(powersOfTwoWithOneMoreDigit, 0);
    EXPECT_LT(powersOfTwoWithOneMoreDigit, 100);
}

TEST(JsonReference, JsNumberMatchesNodeOnAMillionRandomDoubles)
{
    const auto hashes = lines("jsnumber_random.txt");
    ASSERT_FALSE(hashes.empty());
    long count = 0, chunk = 0;
    ASSERT_EQ(std::sscanf(hashes[0].c_str(), "%ld %ld", &count, &chunk), 2);
    // The first line holds the draw count and chunk size, then one hash per chunk: 1000000 draws
    // in chunks of 10000 need 101 lines.
    ASSERT_EQ(hashes.size(), static_cast<std::size_t>(1 + count / chunk));

    // Must start where the data's generator started, or draw i would be a different double.
    std::uint64_t state = 1;
    std::uint64_t h = 0xcbf29ce484222325ull;
    int mismatches = 0;
    for (long i = 0; i < count; ++i) {
        std::uint64_t bits = splitmix(state);
        if (i % 2 == 1) // same narrowing of the exponent as the generator
            bits = (bits & ~(0x7ffull << 52)) | ((953 + ((bits >> 52) & 0x7ff) % 160) << 52);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        // The newline keeps neighbouring texts from running together, as "1","23" and "12","3"
        // otherwise would.
        const std::string text = tv8::json::jsNumber(x) + '\n';
        for (unsigned char c : text) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        if ((i + 1) % chunk == 0) {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
            const std::size_t index = static_cast<std::size_t>((i + 1) / chunk);
            // Every mismatching chunk is counted, but only the first five are reported.
            if (hashes[index] != hex && ++mismatches <= 5)
                ADD_FAILURE() << "texts of draws " << i + 1 - chunk << " to " << i
                              << " differ from node's (chunk " << index << ")";
            // Each chunk's hash starts afresh, so a difference names only the chunk holding it.
            h = 0xcbf29ce484222325ull;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JsonReference, ParseFloatAndParseIntMatchNode)
{
    const auto cases = lines("parsenumber.txt");
    ASSERT_GT(cases.size(), 1000u);
    for (const auto& line : cases) {
        // Both tabs are found from the end, so a raw tab inside the quoted input, which the reader
        // accepts, cannot shift the split.
        const auto tab1 = line.rfind('\t', line.rfind('\t') - 1);
        const auto tab2 = line.rfind('\t');
        tv8::json::Value quoted;
        ASSERT_TRUE(tv8::json::parse(line.substr(0, tab1), quoted, nullptr)) << line;
        const std::string& text = quoted.str;
        const double wantFloat = readNodeNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const double wantInt = readNodeNumber(line.substr(tab2 + 1));
        const double gotFloat = tv8::model::parseFloatJs(text);
        const double gotInt = tv8::model::parseIntJs(text);
        EXPECT_TRUE(sameDouble(gotFloat, wantFloat))
            << line << ": parseFloatJs gave " << tv8::json::jsNumber(gotFloat) << (std::signbit(gotFloat) ? " (neg)" : "");
        EXPECT_TRUE(sameDouble(gotInt, wantInt))
            << line << ": parseIntJs gave " << tv8::json::jsNumber(gotInt) << (std::signbit(gotInt) ? " (neg)" : "");
    }
}

TEST(JsonReference, StringifyMatchesNodeForIndentZeroToFour)
{
    const auto records = lines("stringify.txt");
    ASSERT_GT(records.size(), 100u);
    for (const auto& record : records) {
        tv8::json::Value texts;
        ASSERT_TRUE(tv8::json::parse(record, texts, nullptr));
        ASSERT_EQ(texts.arr.size(), 5u);
        tv8::json::Value v;
        std::string error;
        // Element 0, node's compact text, doubles as the input; elements 0 to 4 are the expected
        // texts for indents 0 to 4.
        ASSERT_TRUE(tv8::json::parse(texts.arr[0].str, v, &error)) << error << ": " << texts.arr[0].str;
        for (int indent = 0; indent <= 4; ++indent)
            EXPECT_EQ(tv8::json::stringify(v, indent), texts.arr[static_cast<std::size_t>(indent)].str)
                << "indent " << indent;
    }
}
