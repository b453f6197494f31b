// Stand-in for the session until it lands: a save writes the empty document {"v":1},
// a restore finds nothing. The store key is real (src/app/TavrinSessionKey.cpp).
// Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::sessionSave()
{
    if (applyingSounds)
        return;
    json::Value doc;
    doc.set("v", json::numberValue(1));
    if (sessionWriter)
        sessionWriter(doc);
    else
        persistRaw("tavrin8.session", json::stringify(doc, 0));
}

bool Tavrin::sessionRestore()
{
    return false;
}

} // namespace tv8::app
