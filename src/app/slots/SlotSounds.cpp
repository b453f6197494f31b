// Slot sound settings on the hub: putting a sound into a slot, storing its voice, CHIP MODE
// and reverb settings, pushing all of them into the slot host in one fixed order, and the
// synced delays that follow the tempo.
// Every function here runs with the hub's lock held. The slot hosts are reached only through
// the engine port's slot settings.
#include "app/slots/SlotSounds.h"

#include <algorithm>
#include <cmath>

#include "app/base/Hub.h"
#include "app/transport/Tempo.h"
#include "sounds/SlotSound.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

bool validSlot(int slot)
{
    return static_cast<unsigned>(slot) < 4u;
}

// Values that are not finite would reach the session as null and the engine as garbage.
void sanitize(synths::SoundPreset& sound)
{
    std::erase_if(sound.params, [](const auto& p) { return !std::isfinite(p.second); });
    for (synths::PadPos& p : sound.pads) {
        p.x = std::isfinite(p.x) ? std::clamp(p.x, -1.0, 1.0) : 0.0;
        p.y = std::isfinite(p.y) ? std::clamp(p.y, -1.0, 1.0) : 0.0;
    }
}

double finiteOr(double given, double stored)
{
    return std::isfinite(given) ? given : stored;
}

bool sameVoice(const synths::SlotVoice& a, const synths::SlotVoice& b)
{
    return a.poly == b.poly && a.unison == b.unison && a.delay == b.delay && a.time == b.time &&
           a.feedback == b.feedback && a.stereo == b.stereo && a.mix == b.mix &&
           a.sync == b.sync && a.div == b.div;
}

bool sameChip(const synths::SlotChip& a, const synths::SlotChip& b)
{
    return a.on == b.on && a.wave == b.wave && a.arp == b.arp && a.speed == b.speed &&
           a.vibrato == b.vibrato && a.bits == b.bits && a.rate == b.rate &&
           a.steps == b.steps && a.width == b.width && a.era == b.era;
}

bool sameReverb(const synths::SlotReverb& a, const synths::SlotReverb& b)
{
    return a.on == b.on && a.size == b.size && a.decay == b.decay && a.mix == b.mix;
}

} // namespace

SlotSounds::SlotSounds(Hub& hub_, Knobs& knobs_, Tempo& tempo_)
    : hub(hub_), knobs(knobs_), tempo(tempo_) {}

int SlotSounds::engineIndexOf(const synths::SoundPreset& sound)
{
    return app::engineIndexOf(sound.engine);
}

// ------ Putting a sound into a slot

void SlotSounds::setSlotSound(int slot, const synths::SoundPreset& sound, bool resetVoice)
{
    if (!validSlot(slot))
        return;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    s.sound = sound;
    sanitize(s.sound);
    if (resetVoice) {
        // Sync and division are the player's choice, not the sound's.
        const bool sync = s.voice.sync;
        const int div = s.voice.div;
        s.voice = synths::voiceOf(s.sound);
        s.voice.sync = sync;
        s.voice.div = div;
        if (sync)
            s.voice.time = synths::delayTimeSynced(tempo.bpm(), div);
    }
    slotSoundApply(slot);
    if (slot == hub.activeSlot)
        syncPadKnobs();
    hub.hooks.soundChanged(slot);
}

void SlotSounds::slotSoundApply(int slot)
{
    if (!validSlot(slot))
        return;
    const TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    synths::SoundPreset copy = s.sound;
    synths::applyVoice(copy.params, copy.engine, s.voice);
    synths::applyChip(copy.params, copy.engine, s.chip);
    hub.port.slotSound(slot, copy, s.chip, s.reverb);
}

// ------ Voice, CHIP MODE and reverb

void SlotSounds::setSlotVoice(int slot, const synths::SlotVoice& voice)
{
    if (!validSlot(slot))
        return;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    synths::SlotVoice v = voice;
    v.time = v.sync ? synths::delayTimeSynced(tempo.bpm(), v.div) : finiteOr(v.time, s.voice.time);
    v.feedback = finiteOr(v.feedback, s.voice.feedback);
    v.stereo = finiteOr(v.stereo, s.voice.stereo);
    v.mix = finiteOr(v.mix, s.voice.mix);
    if (sameVoice(v, s.voice))
        return;
    s.voice = v;
    slotSoundApply(slot);
}

void SlotSounds::setSlotChip(int slot, const synths::SlotChip& chip)
{
    if (!validSlot(slot))
        return;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    synths::SlotChip c = chip;
    for (auto member : {&synths::SlotChip::speed, &synths::SlotChip::vibrato,
                        &synths::SlotChip::bits, &synths::SlotChip::rate,
                        &synths::SlotChip::steps, &synths::SlotChip::width,
                        &synths::SlotChip::era})
        c.*member = finiteOr(c.*member, s.chip.*member);
    if (sameChip(c, s.chip))
        return;
    s.chip = c;
    slotSoundApply(slot);
}

void SlotSounds::setSlotReverb(int slot, const synths::SlotReverb& reverb)
{
    if (!validSlot(slot))
        return;
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    synths::SlotReverb r = reverb;
    r.size = finiteOr(r.size, s.reverb.size);
    r.decay = finiteOr(r.decay, s.reverb.decay);
    r.mix = finiteOr(r.mix, s.reverb.mix);
    if (sameReverb(r, s.reverb))
        return;
    s.reverb = r;
    hub.port.slotReverb(slot, r);
}

// ------ The delay following the tempo

void SlotSounds::delaySyncFollow()
{
    for (int i = 0; i < 4; ++i) {
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        if (!s.voice.sync)
            continue;
        const double t = synths::delayTimeSynced(tempo.bpm(), s.voice.div);
        if (t == s.voice.time)
            continue;
        s.voice.time = t;
        hub.port.slotDelayTime(i, s.sound.engine, t);
    }
}

} // namespace tv8::app
