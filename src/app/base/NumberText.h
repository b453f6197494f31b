#pragma once
// Number-to-text helpers of the hub and its views, with the results the script numbers of
// the stored files and the shown texts were made with.
#include <string>

namespace tv8::app {

// "C4" for 60, "B-2" for -1: the pitch class name and floor(n / 12) - 1.
std::string noteName(int n);
// 440 * 2^((n - 69) / 12); NaN gives NaN.
double noteToFreq(double n);
// Math.round(x * 100) followed by "%": 0.125 gives "13%", -0.005 gives "0%".
std::string fmtPct(double x);
// Fixed-point text with `digits` decimals (clamped to 0..80) as Number.prototype.toFixed
// gives it, except that a negative number rounding to zero prints no "-". Halves are
// decided on the exact value of the double and round away from zero. Not finite or
// |x| >= 1e21: the plain number text.
std::string toFixed(double x, int digits);

} // namespace tv8::app
