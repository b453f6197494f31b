// The pad knob ids and the factory pad map of each engine. Neither needs the hub's lock.
#include "sounds/SlotSound.h"

#include <algorithm>
#include <map>

#include "sounds/FactoryData.h"
#include "synths/EngineFactory.h"

namespace tv8::synths {

namespace {

// Knob ids in registration and lookup order: tone X, tone Y, space X, ... shape Y.
constexpr const char* kPadKnobIds[8] = {
    "knobPadToneX",   "knobPadToneY",   "knobPadSpaceX", "knobPadSpaceY",
    "knobPadMotionX", "knobPadMotionY", "knobPadShapeX", "knobPadShapeY",
};

} // namespace

std::string padKnobId(int pad, bool yAxis)
{
    return kPadKnobIds[std::clamp(pad, 0, 3) * 2 + (yAxis ? 1 : 0)];
}

const synths::PadMap& padMapOf(const std::string& engineId)
{
    // Built on first use; a function-local static, so it is built once even when two
    // threads ask at once, and only read afterwards.
    static const std::map<std::string, synths::PadMap> table = [] {
        std::map<std::string, synths::PadMap> t;
        for (const std::string& id : synths::engineIds()) {
            if (t.count(id))
                continue;
            synths::PadMap map;
            if (!synths::fromJson(padmaps::get(id.c_str()), map, nullptr))
                map.engine = id;
            t.emplace(id, std::move(map));
        }
        return t;
    }();
    const auto it = table.find(engineId);
    return it == table.end() ? synths::emptyPadMap() : it->second;
}

} // namespace tv8::synths
