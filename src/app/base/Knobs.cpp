// The knob registry: registering, finding and setting knobs by id.
// Every function here runs with the hub's lock held.
#include "app/base/Knobs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Hub.h"

namespace tv8::app {

Knobs::Knobs(Hub& hub_)
    : hub(hub_) {}

Knob& Knobs::makeKnob(const std::string& id, double min, double max, double def, double step,
                      std::function<std::string(double)> format,
                      std::function<void(double)> apply)
{
    Knob fresh{id, min, max, step, def, knobClamp(def, min, max), std::move(format),
               std::move(apply)};
    auto it = registry.find(id);
    if (it != registry.end()) {
        // Replaced in place, so a Knob* held by an automation parameter stays valid.
        *it->second = std::move(fresh);
        return *it->second;
    }
    order.push_back(id);
    auto& slot = registry[id];
    slot = std::make_unique<Knob>(std::move(fresh));
    return *slot;
}

Knob* Knobs::knob(const std::string& id)
{
    auto it = registry.find(id);
    return it == registry.end() ? nullptr : it->second.get();
}

const Knob* Knobs::knob(const std::string& id) const
{
    auto it = registry.find(id);
    return it == registry.end() ? nullptr : it->second.get();
}

void Knobs::setKnobById(const std::string& id, double v)
{
    Knob* k = knob(id);
    if (!k)
        return;
    if (std::isnan(knobClamp(v, k->min, k->max)))
        return;
    k->set(v, false);
    hub.hooks.knobChanged(*k);
}

void Knobs::dropKnob(const std::string& id)
{
    registry.erase(id);
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
}

} // namespace tv8::app
