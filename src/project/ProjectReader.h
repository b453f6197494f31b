#pragma once
// The project file reader: "tavrin8-project" text read over a default record that
// the caller gives. It never throws for bad content. A failure means nothing was
// taken and the output record is untouched; a warning names one value that was
// replaced by its default or left out while the rest was read. The project
// commands call it with the hub's lock held; it keeps no state between calls.
#include <string>
#include <vector>

#include "model/Json.h"
#include "project/Project.h"

namespace tv8::project {

struct Report {
    bool ok = false;                   // true only when the output record was written
    std::vector<std::string> failures; // why nothing was read
    std::vector<std::string> warnings; // in reading order

    void fail(std::string text);
    void warn(std::string text);
};

// Parses the text, then reads it as fromJson does.
Report load(const std::string& text, const Project& defaults, Project& out);
// Reads a parsed file over `defaults`; `out` is written, by one move, only on success.
Report fromJson(const tv8::json::Value& root, const Project& defaults, Project& out);

} // namespace tv8::project
