#pragma once
// The knob registry: every registered knob by id and in registration order. Views, MIDI,
// automation, sessions and styles reach a knob by its id here. Owned by the hub
// (Tavrin::knobs()); every call runs with the hub's lock held.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Knob.h"

namespace tv8::app {

class Hub;

class Knobs {
public:
    explicit Knobs(Hub& hub);
    Knobs(const Knobs&) = delete;
    Knobs& operator=(const Knobs&) = delete;

    // Registers a knob with value = clamp(def), without calling apply; a knob already
    // registered under the id is replaced in place.
    Knob& makeKnob(const std::string& id, double min, double max, double def, double step,
                   std::function<std::string(double)> format,
                   std::function<void(double)> apply);
    // Null for an id that is not registered.
    Knob* knob(const std::string& id);
    const Knob* knob(const std::string& id) const;
    // Sets, applies and notifies knobChanged; an unknown id or a NaN does nothing.
    void setKnobById(const std::string& id, double v);
    // The ids in registration order.
    const std::vector<std::string>& knobOrder() const { return order; }

    // Unregisters a knob, for the tests of a hub with one missing. A Knob* held elsewhere
    // (automation's parameters, a view) dangles after it: nothing else calls it.
    void dropKnob(const std::string& id);

private:
    Hub& hub;
    std::map<std::string, std::unique_ptr<Knob>> registry;
    std::vector<std::string> order; // ids in registration order
};

} // namespace tv8::app
