#pragma once
// Building ideas on a hub for the generator tests: empty slots, notes, drum hits.
#include <memory>
#include <string>

#include "app/base/Tavrin.h"
#include "app/genmath/GenIdea.h"

namespace tv8test {

// Every slot's ORIGINAL is 16 default patterns (no notes, no drum lanes), names kept.
inline void clearIdea(tv8::app::Tavrin& hub)
{
    for (auto& s : hub.slots)
        s.song = tv8::model::freshSet();
}

inline void addNote(tv8::app::Tavrin& hub, int slot, int pattern, double s, double l, double p,
                    double v = 0.8)
{
    auto& pat = *hub.slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(pattern)];
    pat.part.usesNotes = true;
    pat.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{s, l, p, v}));
}

inline void addHit(tv8::app::Tavrin& hub, int pattern, const std::string& lane, int step, double vel = 1)
{
    auto& pat = *hub.slots[0].song[static_cast<std::size_t>(pattern)];
    auto& l = tv8::model::ensureDrumLane(pat.drums, tv8::model::drumKeyIndex(lane));
    l.pattern[static_cast<std::size_t>(step)] = true;
    l.velocity[static_cast<std::size_t>(step)] = vel;
}

} // namespace tv8test
