// FM and chip drum settings: the FM operations with their debounced save under "drumFm.v2",
// and the kit's chip state under "drumChip.v1".
// Every function here runs with the hub's lock held; the save timer fires from the event
// loop, which advances under the same lock.
#include "app/core/Tavrin.h"

#include <cmath>
#include <limits>

#include "app/drums/DrumState.h"
#include "sounds/DrumSettings.h"

namespace tv8::app {

namespace {

constexpr double kFmSaveDelayMs = 300;

bool isVoice(int v)
{
    return v >= 0 && v < mix::kDrumCount;
}

} // namespace

void Tavrin::drumFmSetEngine(int voice, mix::DrumEngine engine)
{
    // The drum section offers no engine control; the sound is always FM.
    if (!isVoice(voice) || engine != mix::kDrumFm)
        return;
    drums->fm[static_cast<std::size_t>(voice)].engine = engine;
    drumPushVoice(voice);
    drumFmSave();
    hooks.drumFmPaintPanel();
}

void Tavrin::drumFmSetAlgo(int voice, double algo)
{
    // The cast of anything past the int range, or of a NaN, is undefined.
    const double whole = std::trunc(algo);
    if (!isVoice(voice) || !(whole >= std::numeric_limits<int>::min()) ||
        !(whole <= std::numeric_limits<int>::max()))
        return;
    drums->fm[static_cast<std::size_t>(voice)].algo = static_cast<int>(whole);
    drumPushVoice(voice);
    drumFmSave();
    hooks.drumFmPaintPanel();
}

void Tavrin::drumFmSetKnob(int voice, const std::string& name, double value)
{
    if (!isVoice(voice))
        return;
    double* field = fmField(drums->fm[static_cast<std::size_t>(voice)], name);
    if (!field)
        return;
    *field = value;
    drumPushVoice(voice);
    drumFmSave();
}

void Tavrin::drumFmReset(int voice)
{
    if (!isVoice(voice))
        return;
    mix::DrumFmState& s = drums->fm[static_cast<std::size_t>(voice)];
    const mix::DrumEngine engine = s.engine;
    s = mix::drumFmDefaults(voice);
    s.engine = engine;
    drumPushVoice(voice);
    drumFmSave();
    hooks.drumFmPaintPanel();
}

void Tavrin::drumFmSave()
{
    loop.cancel(drums->drumFmSaveTimer);
    drums->drumFmSaveTimer = loop.add(
        [this] { persist("drumFm.v2", json::stringify(drumFmToJson(drums->fm), 0)); }, kFmSaveDelayMs,
        false);
}

void Tavrin::setDrumChip(const mix::DrumChipState& state)
{
    const mix::DrumChipState& held = drums->chip;
    if (state.on == held.on && state.era == held.era && state.bits == held.bits && state.rate == held.rate)
        return;
    drums->chip = state;
    port.drumChip(state);
    persistRaw("drumChip.v1", json::stringify(drumChipToJson(state), 0));
}

} // namespace tv8::app
