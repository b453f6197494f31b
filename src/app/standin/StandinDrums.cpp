// Stand-in for the drum machine until it lands: the drum state keeps its constructor's
// values; a hit reaches the recorder and the port, without the random priming.
// Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initDrums() {}
void Tavrin::efmApplyDrumMute() {}
void Tavrin::drumPushVoice(int) {}
void Tavrin::drumDispatch(int voice, double time, double velocity)
{
    if (playedHook) {
        PlayedEvent e;
        e.kind = 3;
        e.slot = voice;
        e.time = time;
        e.value = velocity;
        playedHook(e);
    }
    port.drumHit(voice, time, velocity);
}

} // namespace tv8::app
