#pragma once
// Automatable parameters and the shown automation lanes. A lane's values live in each
// pattern (tv8::model::AutoLaneData), normalised to 0..1 of the knob's range.
#include <array>
#include <optional>
#include <string>

namespace tv8::app {
struct Knob;
}

namespace tv8::model {

struct AutoParam {
    std::string id;        // the knob id
    std::string label;
    std::string group;
    std::string name;      // group + " " + label
    std::string shortName;
    app::Knob* knob = nullptr; // owned by the hub's knob registry
};

struct AutoLane {
    std::string param;         // the parameter id
    std::string mode = "step"; // "step" holds, "smooth" glides
    double lastWrite = 0;      // wall-clock ms of the last capture; 0 = never; not saved
    double hue = 0;
    std::string color;         // "hsl(<hue>, 72%, 62%)"
};

// The value a lane plays at step index 0..15 (taken modulo 16): the point there, else the
// last point before it going backwards round the pattern, held ("step" or any other mode)
// or glided towards the next point ("smooth"). No value when the lane has no point.
std::optional<double> automationValueAtStep(const std::array<std::optional<double>, 16>& points,
                                            const std::string& mode, int index);

} // namespace tv8::model
