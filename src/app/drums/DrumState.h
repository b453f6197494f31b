#pragma once
// The hub's drum state: the eleven voices in tv8::model::kDrumKeys order, the kit, the drum
// bus mute and solo, and the FM save and dispatch bookkeeping. Owned by the hub through
// Tavrin::drums and touched only with the hub's lock held.
#include <array>
#include <cstdint>
#include <string>

#include "audio/DrumKit.h"

namespace tv8::app {

struct DrumState {
    std::array<mix::DrumParams, 11> params{};
    std::array<mix::DrumFmState, 11> fm = defaultFm();
    std::array<bool, 11> mute{};
    std::array<bool, 11> solo{};
    mix::DrumChipState chip{};
    int selectedVoice = 0;       // the voice whose knobs the drum section shows
    bool voicesPushed = false;   // voices and chip handed to the current engine

    // Drum kits and beats (src/app/drums/TavrinKits.cpp).
    std::string kitName = "Tavrin"; // the kit loaded last; "Tavrin" for the factory sound

    // Drum machine (src/app/drums/TavrinDrums.cpp).
    bool drumMuted = false;
    bool drumSolo = false;

    // FM and chip drum settings (src/app/drums/TavrinDrumFm.cpp).
    std::int32_t drumFmSaveTimer = 0; // the pending debounced save; kept after it fires

    // Drum dispatch (src/app/drums/TavrinDrumDispatch.cpp).
    double primedSampleRate = 0; // the rate at which an analog BD, SD, RS or HC last drew

private:
    // Before a restore every voice starts from the same FM settings, with FM amount 0.3.
    static std::array<mix::DrumFmState, 11> defaultFm()
    {
        std::array<mix::DrumFmState, 11> fm{};
        for (auto& f : fm)
            f.fmAmt = 0.3;
        return fm;
    }
};

} // namespace tv8::app
