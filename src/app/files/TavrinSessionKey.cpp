// The store key of the session document.
#include "app/core/Tavrin.h"

namespace tv8::app {

std::string Tavrin::sessionStoreKey()
{
    return "v3-bench:tavrin8.session";
}

} // namespace tv8::app
