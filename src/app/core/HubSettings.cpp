// The hub's settings store: every setting of every feature reaches the store through these
// helpers, under keys that begin with "v3-bench:".
// Every function here runs with the hub's lock held.
#include "app/base/Hub.h"

#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {
const std::string kPrefix = "v3-bench:";
}

double Hub::saved(const std::string& key, double fallback)
{
    const auto item = store.getItem(kPrefix + key);
    if (!item)
        return fallback;
    // A text that is not a finite number would start a knob, the tempo and the engine at
    // NaN or an infinity, and persist would then write that back for good.
    const double v = model::parseFloatJs(*item);
    return std::isfinite(v) ? v : fallback;
}

void Hub::persist(const std::string& key, double v)
{
    if (applyingAutomation)
        return;
    store.setItem(kPrefix + key, json::jsNumber(v));
}

void Hub::persist(const std::string& key, const std::string& text)
{
    if (applyingAutomation)
        return;
    store.setItem(kPrefix + key, text);
}

void Hub::persistRaw(const std::string& key, const std::string& text)
{
    store.setItem(kPrefix + key, text);
}

} // namespace tv8::app
