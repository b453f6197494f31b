#pragma once
// MAGIC CAULDRON's part of the hub: the pot, its seed, the panel and the last brew. The
// dish is a pending TWIST IT result, so KEEP, UNDO and the fresh marks are TWIST IT's.
// Nothing here is saved. Read and written with the hub's lock held.
#include <memory>
#include <string>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app {

// Owned by the hub as Tavrin::cauldron (src/app/cauldron/TavrinCauldron.cpp).
struct CauldronState {
    std::vector<int> cauldron;   // ingredient indices in the order thrown in, at most five
    double cauldronSeed = 1;     // changes only by STIR
    bool cauldronOpen = false;   // the panel is unfolded
    std::string cauldronMsg;     // the report on the panel
    // The pattern of the last brew, held weakly: a new pattern made where a freed one lived
    // must never count as the brewed one.
    std::weak_ptr<tv8::model::Pattern> cauldronPattern;
};

} // namespace tv8::app
