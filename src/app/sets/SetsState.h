#pragma once
// The sets' part of the hub: whether the roll and the tools follow the playhead, EVOLVE's
// drum develop signature that sets steps carry, and the song FORM's cache of recipe
// signatures. The sets themselves live with each slot. Read and written with the hub's
// lock held.
#include <array>
#include <string>

#include "app/core/Tavrin.h"

namespace tv8::app {

// One slot's recipe signatures (src/app/sets/TavrinRender.cpp).
struct Tavrin::RecipeSigs {
    std::string key;                  // the text of everything the recipe read
    std::array<std::string, 16> sigs;
};

// Owned by the hub as Tavrin::setsState.
struct SetsState {
    // ------ Sets and the shown pattern (src/app/sets/TavrinSets.cpp)
    bool followPlay = true;  // the roll and the tools follow the playhead
    std::string drumSig;     // EVOLVE's drum develop signature, carried by sets steps

    // ------ Song FORM render (src/app/sets/TavrinRender.cpp)
    std::array<Tavrin::RecipeSigs, 4> recipeSigCache; // by slot id - 1
};

} // namespace tv8::app
