#pragma once
// The value texts of the VOICE & DELAY and CHIP MODE knobs, for a knob value x in 0..1.
// Integer read-outs round exact halves to the even neighbour; one-decimal read-outs round
// the exact value of the double with halves up. A value that is not finite reads as 0.
#include <string>

namespace tv8::app {

// x x 100 and "%": 0.125 gives "12%", 0.375 "38%".
std::string pctText(double x);
// 2 + 1998 (e^(3x) - 1) / (e^3 - 1) and " ms": "2 ms" at 0, "250 ms" at 0.404869556.
std::string delayMsText(double x);
// The TIME knob: the division name of lround(10 x) while synced, else the milliseconds.
std::string delayTimeText(double x, bool synced);
// The reverb's decay time in seconds (single precision), one decimal, " s".
std::string decayText(double x);
// 8 x 7.5^x in six significant digits without trailing zeros, " Hz": "26.7995 Hz" at 0.6.
std::string hzText(double x);
// 16 - 12x with one decimal, trailing "0" then "." cut, " bit": "12.4 bit", "16 bit".
std::string bitText(double x);
// 48000 (1/12)^x / 1000 with one decimal, " k": "22.8 k" at 0.3.
std::string sampleRateText(double x);
// "RAW" below 0.2, "MODERN" above 0.8, else the percent text.
std::string eraText(double x);

} // namespace tv8::app
