#pragma once
// The hub's files state: the project meta and the members of the last project put in place
// that the hub does not read, carried into the next save, and the session's hand-over to the
// runtime's writer. Owned by the hub through Tavrin::files and touched only with the hub's
// lock held.
#include <functional>

#include "model/Json.h"
#include "project/Meta.h"

namespace tv8::app {

struct FilesState {
    // Project meta carried over from the last project put in place (src/app/files/TavrinProject.cpp).
    tv8::project::Meta meta;
    tv8::json::Value projectExtensions = tv8::json::objectValue();
    tv8::json::Value projectRandom = tv8::json::objectValue();

    // Session (src/app/files/TavrinSession.cpp).
    // The runtime's hand-over to its writer thread; empty in private hubs.
    std::function<void(tv8::json::Value)> sessionWriter;
};

} // namespace tv8::app
