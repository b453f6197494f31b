#include "model/ScriptNumber.h"

#include "model/CLocale.h"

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

} // namespace tv8::model
