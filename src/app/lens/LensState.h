#pragma once
// The lens tools' part of the hub: the EVOLVE and CAPTURE settings with the armed
// confirmation, the TRANSFORM slider gesture and MEM hold, and the counter that stamps lens
// undo steps. Read and written with the hub's lock held.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/Tavrin.h"
#include "model/Lens.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"

namespace tv8::app {

// A TRANSFORM slider being dragged (src/app/lens/TavrinTransform.cpp).
struct Tavrin::XfGesture {
    std::string name;                            // the slider's value name
    std::shared_ptr<tv8::model::Pattern> pattern;
};
// A MEM button held down.
struct Tavrin::XfHold {
    std::shared_ptr<tv8::model::Pattern> pattern; // the shown pattern at the press
    int index = 0;                                // the memory, 0..5
    bool shift = false;                           // the release stores instead of recalling
    bool heard = false;                           // the memory plays for listening
    std::int32_t timer = 0;                       // the 320 ms hear timer; 0 when none
    tv8::model::XfSnap saved;                     // what played before listening
};

// Owned by the hub as Tavrin::lens.
struct LensState {
    // ------ EVOLVE and CAPTURE (src/app/lens/TavrinEvolve.cpp). The range is the LOOP
    // range; the drum pattern list is slot 1's ORIGINAL, also while a generator preview
    // plays. drumSig is declared with the sets.
    double devAmount = 25;                          // percent, 5..100 in steps of 5
    double devSeed = 0;                             // below 1: none chosen yet
    std::array<double, 16> devEnergy = flatCurve(); // 0..100 in steps of 5; 50 as the motif
    std::array<double, 16> devGroove = flatCurve();
    bool devDrums = true;
    bool devPattern = true;
    std::int32_t sureTimer = 0; // the armed confirmation's 2500 ms timer; 0 when none
    bool sureEvolve = false;    // the armed one: EVOLVE (true) or CAPTURE

    // ------ TRANSFORM commands and MEM memories (src/app/lens/TavrinTransform.cpp)
    std::optional<Tavrin::XfGesture> xfGesture;
    std::optional<Tavrin::XfHold> xfHold;

    // ------ Lens undo stamps (src/app/lens/TavrinUndo.cpp)
    tv8::seq::XfStamp xfStamp;

    static std::array<double, 16> flatCurve()
    {
        std::array<double, 16> c;
        c.fill(50);
        return c;
    }
};

} // namespace tv8::app
