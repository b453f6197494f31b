#include "model/ScriptNumber.h"

#include "model/CLocale.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tv8::model {

namespace {

// The white-space class of the "C" locale; bytes of 0x80 and above never count.
bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

double parseFloatJs(const std::string& text)
{
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    const char* const start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (end - p >= 8 && std::memcmp(p, "Infinity", 8) == 0)
        return negative ? -kInf : kInf;

    const char* q = p;
    while (q < end && isDigit(*q))
        ++q;
    bool anyDigits = q > p;
    if (q < end && *q == '.') {
        const char* f = q + 1;
        while (f < end && isDigit(*f))
            ++f;
        anyDigits = anyDigits || f > q + 1;
        q = f;
    }
    if (!anyDigits)
        return kNaN;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* x = q + 1;
        if (x < end && (*x == '+' || *x == '-'))
            ++x;
        if (x < end && isDigit(*x)) {
            while (x < end && isDigit(*x))
                ++x;
            q = x;
        }
    }
    // Copy the literal so that strtod cannot read past it (e.g. into "0x" forms).
    const std::string literal(start, q);
    return strtodC(literal.c_str(), nullptr);
}

double parseIntJs(const std::string& text)
{
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || !isDigit(*p))
        return kNaN;
    double value = 0.0;
    while (p < end && isDigit(*p))
        value = value * 10.0 + (*p++ - '0');
    return negative ? -value : value;
}

// ------ Arithmetic

double jsRound(double x) noexcept
{
    if (!std::isfinite(x) || x == 0)
        return x;
    // floor(x + 0.5) would round 0.49999999999999994 up (the sum rounds to 1) and lose
    // the last bit of odd integers above 2^52; comparing the fraction avoids both.
    const double f = std::floor(x);
    const double r = (x - f >= 0.5) ? f + 1 : f;
    return (r == 0 && x < 0) ? -0.0 : r;
}

double jsMin(double a, double b) noexcept
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

double jsMax(double a, double b) noexcept
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

std::uint32_t toUint32(double x) noexcept
{
    if (!std::isfinite(x))
        return 0;
    // The range is reduced on the double, so no integer cast ever sees a value out of range.
    constexpr double kTwo32 = 4294967296.0;
    double t = std::fmod(std::trunc(x), kTwo32); // exact, |t| < 2^32
    if (t < 0)
        t += kTwo32;
    return static_cast<std::uint32_t>(t);
}

std::int32_t toInt32(double x) noexcept
{
    return static_cast<std::int32_t>(toUint32(x)); // two's complement wrap (C++20)
}

double jsRem(double a, double b) noexcept
{
    // Whole numbers within 2^53, by far the common case (pitch classes, steps), by integer
    // division: the value fmod gives, the sign of a kept also on a zero result, at a small
    // fraction of fmod's cost in the generator's and the recipes' inner loops.
    constexpr double kWhole = 9007199254740992.0;
    if (a >= -kWhole && a <= kWhole && b >= -kWhole && b <= kWhole && b != 0) {
        const auto ia = static_cast<std::int64_t>(a);
        const auto ib = static_cast<std::int64_t>(b);
        if (static_cast<double>(ia) == a && static_cast<double>(ib) == b) {
            const std::int64_t r = ia % ib;
            return r == 0 ? std::copysign(0.0, a) : static_cast<double>(r);
        }
    }
    return std::fmod(a, b); // fmod keeps the dividend's sign and is exact, as % is
}

} // namespace tv8::model
