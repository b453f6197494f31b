// The four character pads on the hub: their eight knobs, their positions in each slot's
// sound and a moved pad applied to the playing engine (the knob ids and the factory pad map
// of each engine are in sounds/SlotSoundPads.cpp). Every function here runs with the hub's
// lock held.
#include "app/slots/SlotSounds.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/NumberText.h"
#include "app/base/Hub.h"
#include "sounds/SlotSound.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

// Values of at most this distance count as the same position, so that a knob set to where
// the pad already is does not touch the engine.
constexpr double kSamePosition = 1e-12;

double& coordinate(synths::SoundPreset& sound, int pad, bool yAxis)
{
    synths::PadPos& p = sound.pads[static_cast<std::size_t>(pad)];
    return yAxis ? p.y : p.x;
}

} // namespace

// ------ Pad knobs

void SlotSounds::initSoundKnobs()
{
    for (int pad = 0; pad < 4; ++pad)
        for (const bool yAxis : {false, true})
            knobs.makeKnob(synths::padKnobId(pad, yAxis), -1, 1, 0, 0, fmtPct,
                                 [this, pad, yAxis](double v) { padMovedIn(hub.activeSlot, pad, yAxis, v); });
}

void SlotSounds::syncPadKnobs()
{
    if (static_cast<unsigned>(hub.activeSlot) >= 4u)
        return;
    synths::SoundPreset& sound = hub.slots[static_cast<std::size_t>(hub.activeSlot)].sound;
    for (int pad = 0; pad < 4; ++pad)
        for (const bool yAxis : {false, true}) {
            Knob* k = knobs.knob(synths::padKnobId(pad, yAxis));
            if (!k)
                continue;
            k->set(coordinate(sound, pad, yAxis), true);
            hub.hooks.knobChanged(*k);
        }
}

bool SlotSounds::isPadKnob(const std::string& id)
{
    int pad = 0;
    bool yAxis = false;
    return padOfKnob(id, pad, yAxis);
}

bool SlotSounds::padOfKnob(const std::string& id, int& pad, bool& yAxis)
{
    for (int i = 0; i < 8; ++i)
        if (id == synths::padKnobId(i / 2, i % 2 == 1)) {
            pad = i / 2;
            yAxis = i % 2 == 1;
            return true;
        }
    return false;
}

// ------ Moving a pad

void SlotSounds::padMovedIn(int slot, int pad, bool yAxis, double value)
{
    // A NaN would pass the clamp and stay in the sound, to be saved as null.
    if (static_cast<unsigned>(slot) >= 4u || static_cast<unsigned>(pad) >= 4u ||
        !std::isfinite(value))
        return;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    const double v = std::clamp(value, -1.0, 1.0);
    double& c = coordinate(s.sound, pad, yAxis);
    if (std::fabs(c - v) < kSamePosition)
        return;
    c = v;

    synths::SoundPreset copy = s.sound;
    synths::applyVoice(copy.params, copy.engine, s.voice);
    synths::applyChip(copy.params, copy.engine, s.chip);
    hub.port.slotPads(slot, copy);
}

void SlotSounds::padMoved(int pad, bool yAxis, double value)
{
    padMovedIn(hub.activeSlot, pad, yAxis, value);
}

bool SlotSounds::padActive(int pad) const
{
    if (static_cast<unsigned>(hub.activeSlot) >= 4u)
        return false;
    const synths::SoundPreset& sound = hub.slots[static_cast<std::size_t>(hub.activeSlot)].sound;
    return synths::padActive(synths::padMapOf(sound.engine), sound.padOverrides, pad);
}

} // namespace tv8::app
