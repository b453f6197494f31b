#pragma once
// The hub's preview player state: its settings and the phrase that plays. Owned by the hub
// through Tavrin::preview and touched only with the hub's lock held.
#include <cstdint>
#include <string>
#include <vector>

namespace tv8::app {

struct PreviewState {
    // Preview player settings.
    bool previewMusical = false;
    int previewOctave = 1;

    // The running phrase.
    std::string previewName;                 // "arp", "melody", "chord"; empty when idle
    std::vector<std::int32_t> previewTimers; // the running phrase's timers
    std::vector<int> previewHeld;            // pitches switched on and not yet off
};

} // namespace tv8::app
