#pragma once
// The "ulvara" engine's own parameter table. The ids are the keys under which
// sound presets store values: they never change.
#include <string>
#include <vector>

namespace ulvarap {

// Negative voice numbers: rows the adapter handles itself or ignores.
constexpr int kNotInEngine = -1;
constexpr int kDelayRow = -2;
constexpr int kUnisonRow = -3;
constexpr int kVoiceModeRow = -4;

// Kinds of row.
constexpr int kContinuous = 0;
constexpr int kCentred = 1;  // continuous amount centred on 0.5
constexpr int kChoice = 2;
constexpr int kSwitch = 3;

struct Param {
    int number;  // ulvara::Synth parameter 0..92, or one of the negative codes above
    const char* id;
    const char* group;
    const char* label;
    int kind;
    float defaultValue;
    int format;  // display code; nothing here reads it
    std::vector<std::string> choiceLabels;
    std::vector<float> choiceValues;
};

// The 71 rows in display order, built once.
const std::vector<Param>& params();

} // namespace ulvarap
