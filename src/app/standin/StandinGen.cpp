// Stand-in for the generator's mood settings until the generator state lands: no state, so
// the settings read as 0 and 0 and a document's settings are not kept. Delete this file
// when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

json::Value Tavrin::genSettingsJson()
{
    json::Value v;
    v.set("val", json::numberValue(0));
    v.set("en", json::numberValue(0));
    return v;
}

void Tavrin::genSettingsFromJson(const json::Value&) {}

} // namespace tv8::app
