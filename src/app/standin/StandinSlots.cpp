// Stand-in for the slots, mix and chain sleep until that feature lands: a hub with no
// slot set-up, no sleep and no mutes. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initSlots() {}
void Tavrin::tv8SleepTick() {}
void Tavrin::applyMutes() {}
void Tavrin::tv8OnSynthReady() {}
void Tavrin::tv8ChainAwake(int, bool) {}

} // namespace tv8::app
