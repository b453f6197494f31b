#pragma once

// The factory content built into the program as named JSON texts: the drum
// kits and beats (tv8::data), the 768 factory sounds by "Folder/Name"
// (tv8::presets) and the pad maps of the three engines (tv8::padmaps). The
// tables are constant, so every function here may run on any thread. get
// joins the text's chunks anew on each call: nothing is cached.

#include <string>
#include <vector>

namespace tv8::data {
std::vector<std::string> names();
// The empty string for a name not in the table (byte-wise comparison).
std::string get(const char* name);
} // namespace tv8::data

namespace tv8::presets {
std::vector<std::string> names(); // ascending byte order
std::string get(const char* name);
} // namespace tv8::presets

namespace tv8::padmaps {
std::vector<std::string> names(); // "vudid", "brown", "ulvara"
std::string get(const char* name);
} // namespace tv8::padmaps
