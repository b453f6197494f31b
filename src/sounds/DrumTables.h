#pragma once
// The factory drum tables "drum_kits" and "drum_beats", parsed on first use and kept for
// the program's life. Safe from any thread: one mutex serialises the first parse and every
// lookup, and an entry is never removed, so a returned pointer stays valid for good.
#include "model/Json.h"

namespace tv8::synths {

// The parsed table of that name; a name the factory data lacks gives a null value.
const json::Value* table(const char* name);
const json::Value* drumKits();  // table("drum_kits"): an array of kits in menu order
const json::Value* drumBeats(); // table("drum_beats"): an array of beats in menu order

} // namespace tv8::synths
