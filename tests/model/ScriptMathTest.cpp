// Math.round, Math.min/max, ToInt32, ToUint32 and % against node's results
// (tests/data/scriptmath, made by gen_scriptmath.mjs), compared bit for bit.
#include "model/ScriptNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double fromHex(const std::string& h)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(h, nullptr, 16)));
}

std::uint64_t bits(double x)
{
    // Every NaN compares as the one quiet NaN node prints.
    return x != x ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(x);
}

} // namespace

TEST(ScriptMath, AgreesWithNodeBitForBit)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/scriptmath/scriptmath.txt");
    ASSERT_TRUE(in) << "reference data missing";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string op, a, b, c;
        ls >> op >> a >> b >> c;
        const double x = fromHex(a), y = fromHex(b);
        double got = 0, want = 0;
        if (op == "round") {
            got = tv8::model::jsRound(x), want = y;
        } else if (op == "int32") {
            got = tv8::model::toInt32(x), want = y;
        } else if (op == "uint32") {
            got = tv8::model::toUint32(x), want = y;
        } else {
            want = fromHex(c);
            got = op == "min" ? tv8::model::jsMin(x, y) : op == "max" ? tv8::model::jsMax(x, y) : tv8::model::jsRem(x, y);
        }
        EXPECT_EQ(bits(got), bits(want)) << line;
        ++rows;
    }
    EXPECT_GT(rows, 4000);
}

// Whole numbers take a faster road through %; it must give fmod's bits, zero signs included.
TEST(ScriptMath, RemainderOfWholeNumbersMatchesFmodBitForBit)
{
    std::vector<double> as;
    for (int a = -300; a <= 300; ++a)
        as.push_back(a);
    for (double a : {-0.0, 9007199254740992.0, -9007199254740992.0, 9007199254740991.0, 9007199254740994.0,
                     4503599627370497.0, -1e15, 1e300, -36.0, 127.5, -12.000000000000002})
        as.push_back(a);
    for (double a : as)
        for (double b : {1.0, -1.0, 2.0, 3.0, -3.0, 4.0, 7.0, 12.0, -12.0, 16.0, 9007199254740992.0, 0.0, -0.0}) {
            SCOPED_TRACE(std::to_string(a) + " % " + std::to_string(b));
            EXPECT_EQ(bits(tv8::model::jsRem(a, b)), bits(std::fmod(a, b)));
        }
}
