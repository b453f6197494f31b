#pragma once
// SURPRISE ME's ranking of the three recipe groups, and the register a slot's role lives in.
#include <string>
#include <utility>
#include <vector>

#include "chaos/ChNote.h"
#include "chaos/Keep.h"

namespace tv8::chaos {

// The group names weighted by the room the material leaves for them, drawn in order from
// chRand(chSeedOf(seedA, seedB, 23057)); one draw per group ranked. Groups of weight 0
// are left out (only the rhythm and motif Keep flags do that).
std::vector<std::string> chaosSurpriseOrder(const std::vector<ChNote>& notes, double len, const Keep& keep,
                                            double seedA, double seedB);

// The role's register (by its name in ASCII upper case), widened to hold lo..hi.
std::pair<double, double> chRoleBounds(const std::string& role, double lo, double hi);

} // namespace tv8::chaos
