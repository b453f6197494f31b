// Number-to-text helpers: note names, note frequencies, percentages and fixed decimals.
#include "app/base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

std::string noteName(int n)
{
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    const int pc = ((n % 12) + 12) % 12;
    // Floor division in 64 bits, so that the lowest int cannot overflow.
    const long long q = (static_cast<long long>(n) - pc) / 12;
    return std::string(kNames[pc]) + json::jsNumber(static_cast<double>(q - 1));
}

double noteToFreq(double n)
{
    return 440.0 * std::pow(2.0, (n - 69.0) / 12.0);
}

std::string fmtPct(double x)
{
    return json::jsNumber(model::jsRound(x * 100.0)) + "%";
}

std::string toFixed(double x, int digits)
{
    if (!std::isfinite(x) || std::fabs(x) >= 1e21)
        return json::jsNumber(x);
    digits = std::clamp(digits, 0, 80);

    // 1e21 needs 22 integer digits, the point and 80 decimals.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.80f", std::fabs(x));
    const std::string text(buf);
    // The decimal separator follows the process locale; it is the first non-digit.
    const std::size_t point = text.find_first_not_of("0123456789");
    const std::string intPart = text.substr(0, point);
    const std::string frac = text.substr(point + 1);

    std::string d = intPart + frac.substr(0, static_cast<std::size_t>(digits));
    const bool roundUp = digits < 80 && frac[static_cast<std::size_t>(digits)] >= '5';
    if (roundUp) {
        std::size_t i = d.size();
        bool carry = true;
        while (carry && i > 0) {
            --i;
            if (d[i] == '9') {
                d[i] = '0';
            } else {
                ++d[i];
                carry = false;
            }
        }
        if (carry)
            d.insert(d.begin(), '1');
    }

    const std::size_t cut = d.size() - static_cast<std::size_t>(digits);
    std::string out = cut == 0 ? std::string("0") : d.substr(0, cut);
    if (digits > 0)
        out += "." + d.substr(cut);
    const bool nonZero = d.find_first_not_of('0') != std::string::npos;
    if (x < 0 && nonZero)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace tv8::app
