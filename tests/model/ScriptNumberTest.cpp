/*
 * Checks the conversions between numbers and text against expected results written out in tables.
 * jsNumber must print a double the way JavaScript prints a number. parseFloatJs and parseIntJs
 * must read a leading number from a string. sameDouble lets the expectations tell -0 from 0 and
 * count NaN as a match for NaN. The last test runs over every power of two and checks that
 * jsNumber chooses the digits of the shortest nearest text that reads back exactly.
 */
#include "model/Json.h"
#include "model/ScriptNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

using tv8::json::jsNumber;
using tv8::model::parseFloatJs;
using tv8::model::parseIntJs;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal as doubles, telling -0 from 0 and treating NaN as equal to NaN.
::testing::AssertionResult sameDouble(double got, double want)
{
    // A NaN expectation is met only by NaN. Otherwise plain equality would let -0 pass for 0, so
    // the sign bits must match as well.
    if (std::isnan(want) ? std::isnan(got) : (got == want && std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    // jsNumber prints both zeros as "0", so the "(neg)" marker is the only thing that shows a sign
    // mismatch in the failure message.
    return ::testing::AssertionFailure() << "got " << jsNumber(got) << (std::signbit(got) ? " (neg)" : "")
                                         << ", want " << jsNumber(want);
}

} // namespace

TEST(JsNumber, Table)
{
    struct Case {
        double value;
        const char* text;
    };
    // The table covers when output switches to exponent form: 1e21 and 1e-7 use it, while 1e20 and
    // 0.000001 are written out in full. Every NaN prints as "NaN", and -0 prints as "0".
    const Case cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {255, "255"},
        {1.5, "1.5"},
        {-2.5e-10, "-2.5e-10"},
        {9007199254740994.0, "9007199254740994"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {123.456, "123.456"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {1.5e-6, "0.0000015"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1, "-1"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {123e20, "1.23e+22"},
        {std::ldexp(1.0, -24), "5.9604644775390625e-8"},
        {std::ldexp(1.0, -1017), "7.1202363472230444e-307"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsNumber(c.value), c.text) << c.text;
}

TEST(ParseFloatJs, Table)
{
    struct Case {
        const char* text;
        double value;
    };
    // The longest valid prefix is read after the whitespace that is skipped. "0x10" stops at the x
    // and gives 0. Only the exact spelling "Infinity" counts. A dangling "e" or "e+" is dropped,
    // so " 1e" gives 1. A non-breaking space (C2 A0) is not skipped and yields NaN.
    const Case cases[] = {
        {"  -12.5e3xyz", -12500},
        {".5", 0.5},
        {"5.", 5},
        {"5.e2", 500},
        {"-.5e-1", -0.05},
        {"0x10", 0},
        {"e5", kNaN},
        {"", kNaN},
        {"-0", -0.0},
        {"Infinityx", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {"infinity", kNaN},
        {"inf", kNaN},
        {"nan", kNaN},
        {" 1e", 1},
        {"1e+", 1},
        {"1E-2", 0.01},
        {".", kNaN},
        {"+-1", kNaN},
        {"\xC2\xA0" "5", kNaN},
        {"\t\n\v\f\r 7", 7},
        {"1e400", kInf},
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0}, // correctly rounded, not accumulated
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameDouble(parseFloatJs(c.text), c.value)) << '"' << c.text << '"';
}

TEST(ParseIntJs, Table)
{
    struct Case {
        const char* text;
        double value;
    };
    // Digits are read in base 10 up to the first non-digit. "0x1A" gives 0, "1e3" gives 1 and
    // "-12.9" gives -12. A lone sign or blank text gives NaN, and "-0" keeps its sign.
    const Case cases[] = {
        {"  +42px", 42},
        {"12abc", 12},
        {"0x1A", 0},
        {"-0", -0.0},
        {"-", kNaN},
        {"", kNaN},
        {"  ", kNaN},
        {"-12.9", -12},
        {"1e3", 1},
        {"\xC2\xA0" "5", kNaN},
        {"000123", 123},
        {"9007199254740993", 9007199254740992.0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameDouble(parseIntJs(c.text), c.value)) << '"' << c.text << '"';
}

// Powers of two are where the nearest text of a length can miss while a farther one of the
// same length would read back; every one must take the nearest "%.*e" text that reads back.
TEST(JsNumber, PowersOfTwoTakeTheFirstNearestTextThatReadsBack)
{
    // Keeps only the significant digits of a text. It takes the mantissa before any 'e', keeps
    // just its digit characters, then drops trailing and leading zeros. For example
    // "5.9604644775390625e-8" becomes "59604644775390625", and "0.0000015" becomes "15".
    auto digitsOf = [](const std::string& text) {
        std::string d;
        for (char c : text.substr(0, text.find('e')))
            if (c >= '0' && c <= '9')
                d += c;
        while (d.size() > 1 && d.back() == '0')
            d.pop_back();
        return d.substr(d.find_first_not_of('0'));
    };
    char buf[64];
    // The loop covers every power of two from the smallest subnormal, 2^-1074, up to 2^1023.
    for (int e = -1074; e <= 1023; ++e) {
        const double x = std::ldexp(1.0, e);
        // Precision p gives p+1 significant digits, and the loop stops at the first text that
        // strtod reads back as x. Seventeen digits always round-trip a double, so p 16 ends the
        // search in any case.
        for (int p = 0; p <= 16; ++p) {
            std::snprintf(buf, sizeof buf, "%.*e", p, x);
            if (p == 16 || std::strtod(buf, nullptr) == x)
                break;
        }
        EXPECT_EQ(digitsOf(jsNumber(x)), digitsOf(buf)) << "2^" << e;
    }
}
