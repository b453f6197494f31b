#pragma once
// The meta data of the project the hub holds: its name, times, the writing program and
// the engine format versions, copied into a project on save and taken from one on open.
#include <string>

namespace tv8::project {

struct Meta {
    std::string name = "Untitled";
    std::string created;
    std::string modified;
    std::string app;
    std::string migratedFrom;
    int drums = 1;  // drum engine format version
    int seq = 1;    // sequencer format version
};

} // namespace tv8::project
