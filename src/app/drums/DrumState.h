#pragma once
// The hub's drum machine state: the eleven voices in tv8::model::kDrumKeys order.
#include <array>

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
