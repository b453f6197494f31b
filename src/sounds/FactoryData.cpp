// Lookups in the generated factory tables.

#include "sounds/FactoryData.h"

#include "sounds/FactoryTables.h"

#include <cstring>

namespace tv8::factory {

namespace {

// Walks the table up to the entry whose name is null and copies each name in table order; that
// terminating entry is not included.
std::vector<std::string> namesOf(const Entry* table)
{
    std::vector<std::string> out;
    for (const Entry* e = table; e->name; ++e)
        out.emplace_back(e->name);
    return out;
}

std::string textOf(const Entry* table, const char* name)
{
    // A null name gives the empty string, the same result as a name the table lacks, so a caller
    // cannot tell an absent entry from an empty text.
    if (!name)
        return {};
    for (const Entry* e = table; e->name; ++e) {
        if (std::strcmp(e->name, name) != 0)
            continue;
        std::string text;
        // The chunks are joined into a fresh string on every call, up to the null that ends the
        // chunk list.
        for (const char* const* c = e->chunks; *c; ++c)
            text += *c;
        return text;
    }
    return {};
}

} // namespace

} // namespace tv8::factory

namespace tv8::data {
// The three namespaces share the same two helpers and differ only in the table they pass.
std::vector<std::string> names() { return factory::namesOf(factory::kDataTable); }
std::string get(const char* name) { return factory::textOf(factory::kDataTable, name); }
} // namespace tv8::data

namespace tv8::presets {
std::vector<std::string> names() { return factory::namesOf(factory::kPresetTable); }
std::string get(const char* name) { return factory::textOf(factory::kPresetTable, name); }
} // namespace tv8::presets

namespace tv8::padmaps {
std::vector<std::string> names() { return factory::namesOf(factory::kPadMapTable); }
std::string get(const char* name) { return factory::textOf(factory::kPadMapTable, name); }
} // namespace tv8::padmaps
