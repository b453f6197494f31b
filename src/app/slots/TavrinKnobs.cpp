// Knob registry and persisted values: every setting of the hub reaches the store through
// these helpers, under keys that begin with "v3-bench:".
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include <cmath>
#include <utility>

#include "app/slots/KnobsState.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {
const std::string kPrefix = "v3-bench:";
}

Knob& Tavrin::makeKnob(const std::string& id, double min, double max, double def, double step,
                       std::function<std::string(double)> format,
                       std::function<void(double)> apply)
{
    Knob fresh{id, min, max, step, def, knobClamp(def, min, max), std::move(format),
               std::move(apply)};
    auto it = knobsState->knobs.find(id);
    if (it != knobsState->knobs.end()) {
        // Replaced in place, so a Knob* held by an automation parameter stays valid.
        *it->second = std::move(fresh);
        return *it->second;
    }
    knobsState->knobOrder.push_back(id);
    auto& slot = knobsState->knobs[id];
    slot = std::make_unique<Knob>(std::move(fresh));
    return *slot;
}

Knob* Tavrin::knob(const std::string& id)
{
    auto it = knobsState->knobs.find(id);
    return it == knobsState->knobs.end() ? nullptr : it->second.get();
}

void Tavrin::setKnobById(const std::string& id, double v)
{
    Knob* k = knob(id);
    if (!k)
        return;
    if (std::isnan(knobClamp(v, k->min, k->max)))
        return;
    k->set(v, false);
    hooks.knobChanged(*k);
}

double Tavrin::saved(const std::string& key, double fallback)
{
    const auto item = store.getItem(kPrefix + key);
    if (!item)
        return fallback;
    // A text that is not a finite number would start a knob, the tempo and the engine at
    // NaN or an infinity, and persist would then write that back for good.
    const double v = model::parseFloatJs(*item);
    return std::isfinite(v) ? v : fallback;
}

void Tavrin::persist(const std::string& key, double v)
{
    if (knobsState->applyingAutomation)
        return;
    store.setItem(kPrefix + key, json::jsNumber(v));
}

void Tavrin::persist(const std::string& key, const std::string& text)
{
    if (knobsState->applyingAutomation)
        return;
    store.setItem(kPrefix + key, text);
}

void Tavrin::persistRaw(const std::string& key, const std::string& text)
{
    store.setItem(kPrefix + key, text);
}

} // namespace tv8::app
