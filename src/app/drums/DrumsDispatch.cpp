// Drum dispatch: the one path of every drum hit, from the scheduler and from auditions, to
// the recorder and the port, keeping the hub's random source in step with the analog
// voices' use of noise.
// Every function here runs with the hub's lock held.
#include "app/drums/Drums.h"

#include <cmath>

#include "app/base/Hub.h"
#include "audio/GlibcTrig.h"

namespace tv8::app {

namespace {

// BD, SD, RS and HC build their analog noise from values drawn at the first hit at a rate.
bool primesRandom(int voice)
{
    return voice == 0 || voice == 1 || voice == 5 || voice == 6;
}

} // namespace

void Drums::drumTrigger(int voice)
{
    if (hub.audioStarted)
        drumDispatch(voice, hub.port.currentTime(), 1.0);
}

void Drums::drumDispatch(int voice, double time, double velocity)
{
    if (voice < 0 || voice >= mix::kDrumCount)
        return;
    if (hub.playedHook) {
        Hub::PlayedEvent e;
        e.kind = Hub::PlayedEvent::DrumHit;
        e.slot = voice;
        e.time = time;
        e.value = velocity;
        hub.playedHook(e);
    }

    const double rate = hub.port.sampleRate();
    if (primesRandom(voice) && state.primedSampleRate != rate) {
        const mix::DrumFmState& fm = state.fm[static_cast<std::size_t>(voice)];
        bool analogSounds = !state.voicesPushed;
        if (state.voicesPushed) {
            if (fm.engine == mix::kDrumAnalog)
                analogSounds = true;
            else if (fm.engine == mix::kDrumHybrid)
                // The analog side's gain in the engine's equal-power crossfade, computed as
                // the engine computes it so that the threshold falls on the same blend.
                analogSounds = glibc_cos(fm.blend * 3.141592653589793 * 0.5) > 0.001;
        }
        // A rate that is not finite would never end the count.
        if (analogSounds && std::isfinite(rate)) {
            for (double n = 0; n < 2 * rate; n += 1)
                (void)hub.random();
            state.primedSampleRate = rate;
        }
    }

    hub.port.drumHit(voice, time, velocity);
}

} // namespace tv8::app
