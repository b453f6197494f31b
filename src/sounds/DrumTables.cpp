// The parsed-table cache of the factory drum tables.
#include "sounds/DrumTables.h"

#include <map>
#include <mutex>
#include <string>

#include "sounds/FactoryData.h"

namespace tv8::synths {

const json::Value* table(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, json::Value> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it == cache.end()) {
        json::Value v;
        // The factory texts are valid JSON; a failed parse would leave a null value.
        json::parse(data::get(name), v, nullptr);
        it = cache.emplace(name, std::move(v)).first;
    }
    return &it->second;
}

const json::Value* drumKits()
{
    return table("drum_kits");
}

const json::Value* drumBeats()
{
    return table("drum_beats");
}

} // namespace tv8::synths
