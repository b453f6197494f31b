// FM and chip drum settings: the FM operations with their debounced save under "drumFm.v2",
// and the kit's chip state under "drumChip.v1".
// Every function here runs with the hub's lock held; the save timer fires from the event
// loop, which advances under the same lock.
#include "app/drums/Drums.h"

#include <cmath>
#include <limits>

#include "app/base/Hub.h"
#include "sounds/DrumSettings.h"

namespace tv8::app {

namespace {

constexpr double kFmSaveDelayMs = 300;

bool isVoice(int v)
{
    return v >= 0 && v < mix::kDrumCount;
}

} // namespace

void Drums::drumFmSetEngine(int voice, mix::DrumEngine engine)
{
    // The drum section offers no engine control; the sound is always FM.
    if (!isVoice(voice) || engine != mix::kDrumFm)
        return;
    state.fm[static_cast<std::size_t>(voice)].engine = engine;
    drumPushVoice(voice);
    drumFmSave();
    hub.hooks.drumFmPaintPanel();
}

void Drums::drumFmSetAlgo(int voice, double algo)
{
    // The cast of anything past the int range, or of a NaN, is undefined.
    const double whole = std::trunc(algo);
    if (!isVoice(voice) || !(whole >= std::numeric_limits<int>::min()) ||
        !(whole <= std::numeric_limits<int>::max()))
        return;
    state.fm[static_cast<std::size_t>(voice)].algo = static_cast<int>(whole);
    drumPushVoice(voice);
    drumFmSave();
    hub.hooks.drumFmPaintPanel();
}

void Drums::drumFmSetKnob(int voice, const std::string& name, double value)
{
    if (!isVoice(voice))
        return;
    double* field = synths::fmField(state.fm[static_cast<std::size_t>(voice)], name);
    if (!field)
        return;
    *field = value;
    drumPushVoice(voice);
    drumFmSave();
}

void Drums::drumFmReset(int voice)
{
    if (!isVoice(voice))
        return;
    mix::DrumFmState& s = state.fm[static_cast<std::size_t>(voice)];
    const mix::DrumEngine engine = s.engine;
    s = mix::drumFmDefaults(voice);
    s.engine = engine;
    drumPushVoice(voice);
    drumFmSave();
    hub.hooks.drumFmPaintPanel();
}

void Drums::drumFmSave()
{
    hub.loop.cancel(state.drumFmSaveTimer);
    state.drumFmSaveTimer = hub.loop.add(
        [this] { hub.persist("drumFm.v2", json::stringify(synths::drumFmToJson(state.fm), 0)); }, kFmSaveDelayMs,
        false);
}

void Drums::setDrumChip(const mix::DrumChipState& chip)
{
    const mix::DrumChipState& held = state.chip;
    if (chip.on == held.on && chip.era == held.era && chip.bits == held.bits && chip.rate == held.rate)
        return;
    state.chip = chip;
    hub.port.drumChip(chip);
    hub.persistRaw("drumChip.v1", json::stringify(synths::drumChipToJson(chip), 0));
}

} // namespace tv8::app
