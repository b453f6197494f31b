#pragma once
// Who made a project file and with which model versions. The hub keeps the meta
// of the project last put in place and writes it back with the next save.
#include <cstdint>
#include <string>

namespace tv8::project {

struct Meta {
    std::string name = "Untitled";
    std::string created;      // set by the file commands
    std::string modified;
    std::string app;
    std::string migratedFrom; // never set here: read from a file and written back
    // Also this system's model versions: the reader compares a file's against them.
    std::int32_t engineDrums = 1;
    std::int32_t engineSeq = 1;
};

} // namespace tv8::project
