#pragma once
// The writer's building blocks: one event record and the "MTrk" chunk made of a list of
// them. Every channel event carries its status byte; running status is never written.
#include <cstdint>
#include <string>
#include <vector>

namespace tv8::midi {

struct Ev {
    std::int64_t tick = 0;
    // Rank among events of one tick: 0 meta, 1 note-off, control change or bend, 2 note-on,
    // so a note ending where the next one starts is released before the next sounds.
    int order = 0;
    std::string bytes; // the whole event without its delta time
};

// The meta event FF, type, length as a variable-length quantity, data, of order 0.
Ev meta(std::int64_t tick, int type, const std::string& data);

// One complete "MTrk" chunk: the events sorted stably by tick and order, each after the
// delta from the one before, and the end of track no earlier than endTick.
std::string chunk(const std::vector<Ev>& events, std::int64_t endTick);

// A variable-length quantity of the value taken as an unsigned 32-bit number.
void appendVlq(std::string& out, std::uint32_t value);

} // namespace tv8::midi
