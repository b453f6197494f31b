#pragma once
// The generator's status lines and the key names they use. Plain text builders, so that
// the exact bytes (en dash, middle dot, em dash, sharps and flats) live in one place.
#include <array>
#include <string>

namespace tv8::app::gen {

// Key names by pitch class 0..11.
inline const std::array<std::string, 12> PC = {"C",     "C\u266F", "D",     "E\u266D",
                                               "E",     "F",       "F\u266F", "G",
                                               "A\u266D", "A",     "B\u266D", "B"};

inline const std::string kGenNothingStatus =
    "Nothing to develop yet \u2014 make an idea in Tavrin first.";
inline const std::string kGenUndoneStatus = "Back to how it was before CONVERT.";

// "Your idea: P1–Pn. …", for an idea with bars.
std::string genIdeaStatus(int nBars);
// After GENERATE: the key (its root truncated to a table index) and the bar count.
std::string genKeyStatus(double key, bool minor, int nBars);
// After CONVERT of the variation at `selected` (0-based).
std::string genConvertStatus(int selected, int nBars);

} // namespace tv8::app::gen
