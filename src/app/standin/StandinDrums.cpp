// Stand-in for the drum machine until it lands: the drum state keeps its constructor's
// values and nothing reaches the engine. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initDrums() {}
void Tavrin::efmApplyDrumMute() {}
void Tavrin::drumPushVoice(int) {}
void Tavrin::drumDispatch(int, double, double) {}

} // namespace tv8::app
