#pragma once
// Automatable parameters and the shown automation lanes. A lane's values live in each
// pattern (tv8::model::AutoLaneData), normalised to 0..1 of the knob's range.
#include <string>

namespace tv8::app {

struct Knob;

struct AutoParam {
    std::string id;        // the knob id
    std::string label;
    std::string group;
    std::string name;      // group + " " + label
    std::string shortName;
    Knob* knob = nullptr;  // owned by the hub's knob registry
};

struct AutoLane {
    std::string param;         // the parameter id
    std::string mode = "step"; // "step" holds, "smooth" glides
    double lastWrite = 0;      // wall-clock ms of the last capture; 0 = never; not saved
    double hue = 0;
    std::string color;         // "hsl(<hue>, 72%, 62%)"
};

} // namespace tv8::app
