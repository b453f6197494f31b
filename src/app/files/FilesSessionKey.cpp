// The store key of the session document.
#include "app/files/Files.h"

namespace tv8::app {

std::string Files::sessionStoreKey()
{
    return "v3-bench:tavrin8.session";
}

} // namespace tv8::app
