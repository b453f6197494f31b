// The four slots: their set-up, their mix (volume, mute, solo, OFF) with the persisted slot
// mix, HUSH and PANIC, and the sleep of idle synth chains. Applying the mutes, selecting a
// slot and whether a slot has notes reach features above the slots: app/core defines them.
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include <cmath>

#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

constexpr const char* kRoles[4] = {"BASS", "CHORDS", "LEAD", "PAD"};
constexpr const char* kSlotMixKey = "tavrin.v1.tv8.slotmix";
constexpr double kMaxVolume = 1.25;
constexpr double kGlideSeconds = 0.015;
constexpr double kIdleSeconds = 10;
constexpr double kOffSleepDelayMs = 80; // after the OFF fade

bool validSlot(int slot)
{
    return static_cast<unsigned>(slot) < 4u;
}

// Math.min(1.25, Math.max(0, v)): a negative zero becomes 0, a NaN stays NaN.
double clampVolume(double v)
{
    return model::jsMin(kMaxVolume, model::jsMax(0, v));
}

// The script's truthiness of a stored "off" member.
bool truthy(const json::Value& v)
{
    switch (v.kind) {
    case json::Kind::Bool:
        return v.b;
    case json::Kind::Number:
        return v.num != 0 && !std::isnan(v.num);
    case json::Kind::String:
        return !v.str.empty();
    default:
        return false;
    }
}

SlotMessage message(std::int32_t kind, double value = 0)
{
    SlotMessage m;
    m.kind = kind;
    m.value = value;
    return m;
}

} // namespace

// ------ Set-up and the persisted slot mix

void Tavrin::initSlots()
{
    for (std::size_t i = 0; i < 4; ++i) {
        TavrinSlot& s = slots[i];
        s.name = kRoles[i];
        s.sound = defaultSoundFor(s.name);
        s.voice = synths::voiceOf(s.sound);
        s.reverb = synths::SlotReverb{};
        s.chip = synths::SlotChip{};
        s.ready = s.muted = s.soloed = s.silenced = s.off = false;
        s.volume = 1.0;
    }

    const auto text = store.getItem(std::string("v3-bench:") + kSlotMixKey);
    json::Value mix;
    if (!text || !json::parse(*text, mix, nullptr) || mix.kind != json::Kind::Array)
        return;
    for (std::size_t i = 0; i < 4 && i < mix.arr.size(); ++i) {
        const json::Value& e = mix.arr[i];
        if (e.kind != json::Kind::Object)
            continue;
        TavrinSlot& s = slots[i];
        if (const json::Value* vol = e.get("vol"); vol && vol->kind == json::Kind::Number)
            s.volume = clampVolume(vol->num);
        const json::Value* off = e.get("off");
        s.off = s.silenced = off && truthy(*off);
    }
}

void Tavrin::saveSlotMix()
{
    json::Value mix;
    mix.kind = json::Kind::Array;
    for (const TavrinSlot& s : slots) {
        json::Value e;
        // A volume that is no number would print as NaN, which no JSON reader takes.
        e.set("vol", std::isfinite(s.volume) ? json::numberValue(s.volume) : json::Value{});
        e.set("off", json::boolValue(s.off));
        mix.arr.push_back(std::move(e));
    }
    persistRaw(kSlotMixKey, json::stringify(mix, 0));
}

// ------ Audio start and the bus gains

void Tavrin::tv8OnSynthReady()
{
    slotSounds().setApplyingSounds(true);
    for (int i = 0; i < 4; ++i) {
        slots[static_cast<std::size_t>(i)].ready = true;
        port.gain(GainNode::SlotOut, i, ParamOp::SetValue, 1.0, 0, 0);
        slotSounds().slotSoundApply(i);
    }
    slotSounds().setApplyingSounds(false);
    hooks.paintSlots();
}

void Tavrin::tv8Route()
{
    if (!audioStarted)
        return;
    for (int i = 0; i < 4; ++i) {
        TavrinSlot& s = slots[static_cast<std::size_t>(i)];
        if (s.routed)
            continue;
        s.routed = true;
        port.gain(GainNode::SlotBus, i, ParamOp::SetValue, s.off ? 0 : s.volume, 0, 0);
    }
}

void Tavrin::setSlotGain(int slot)
{
    if (!validSlot(slot))
        return;
    const TavrinSlot& s = slots[static_cast<std::size_t>(slot)];
    if (!s.routed || !audioStarted)
        return;
    port.gain(GainNode::SlotBus, slot, ParamOp::SetTargetAtTime, s.off ? 0 : s.volume,
              port.currentTime(), kGlideSeconds);
}

void Tavrin::setSlotVol(int slot, double volume)
{
    // A NaN or an infinity would reach the bus gain and be persisted as null.
    if (!validSlot(slot) || !std::isfinite(volume))
        return;
    slots[static_cast<std::size_t>(slot)].volume = clampVolume(volume);
    setSlotGain(slot);
    saveSlotMix();
}

void Tavrin::setSlotOff(int slot, bool off)
{
    if (!validSlot(slot))
        return;
    slots[static_cast<std::size_t>(slot)].off = off;
    setSlotGain(slot);
    applyMutes();
    // Off: the chain sleeps once the fade is over. On: it wakes at the next advance.
    loop.add([this] { tv8SleepTick(); }, off ? kOffSleepDelayMs : 0, false);
    saveSlotMix();
    hooks.paintSlots();
}

// ------ Mute and solo

void Tavrin::setSlotMute(int slot, bool muted)
{
    if (!validSlot(slot))
        return;
    slots[static_cast<std::size_t>(slot)].muted = muted;
    applyMutes();
    hooks.paintSlots();
}

void Tavrin::setSlotSolo(int slot, bool soloed)
{
    if (!validSlot(slot))
        return;
    slots[static_cast<std::size_t>(slot)].soloed = soloed;
    applyMutes();
    hooks.paintSlots();
}

void Tavrin::toggleMute()
{
    if (validSlot(activeSlot))
        setSlotMute(activeSlot, !slots[static_cast<std::size_t>(activeSlot)].muted);
}

void Tavrin::toggleSolo()
{
    if (validSlot(activeSlot))
        setSlotSolo(activeSlot, !slots[static_cast<std::size_t>(activeSlot)].soloed);
}

// ------ Chain sleep

void Tavrin::tv8ChainAwake(int slot, bool awake)
{
    if (!validSlot(slot))
        return;
    const std::size_t i = static_cast<std::size_t>(slot);
    if (!slots[i].ready || !audioStarted || asleep[i] != awake)
        return;
    port.chainAwake(slot, awake);
    asleep[i] = !awake;
}

void Tavrin::tv8SleepTick()
{
    tv8Route();
    const bool sleeps = port.sleepsWhenStopped();
    const bool stopped = !(transport().engineState() && transport().engineState()->running);
    const double t = audioStarted ? port.currentTime() : 0;

    for (int s = 0; s < 4; ++s) {
        const std::size_t i = static_cast<std::size_t>(s);
        const TavrinSlot& slot = slots[i];
        bool wantAwake;
        if (sleeps) {
            const bool active = s == activeSlot || (!stopped && tv8SlotHasNotes(s));
            if (active)
                lastActive[i] = t;
            lastActive[i] = model::jsMax(port.lastPost(s), lastActive[i]);
            wantAwake = t - lastActive[i] < kIdleSeconds && !slot.off;
        } else {
            wantAwake = !slot.off && (s == activeSlot || tv8SlotHasNotes(s));
        }
        if (slot.ready && audioStarted && asleep[i] == wantAwake) {
            port.chainAwake(s, wantAwake);
            asleep[i] = !wantAwake;
        }
    }
}

void Tavrin::tv8SyncChains(std::array<bool, 4> /*marked*/)
{
    if (audioStarted)
        tv8SleepTick();
}

// ------ HUSH and PANIC

void Tavrin::tv8Hush(int slot)
{
    if (!validSlot(slot) || !audioStarted)
        return;
    port.synthPost(slot, message(SlotMessage::DropPending));
    port.synthPost(slot, message(SlotMessage::Sustain, 0));
    port.synthPost(slot, message(SlotMessage::AllNotesOff));
}

void Tavrin::tv8Panic()
{
    if (audioStarted)
        port.drumEcho(EchoOp::PanicReset, 0);
    for (int s = 0; s < 4; ++s) {
        TavrinSlot& slot = slots[static_cast<std::size_t>(s)];
        if (slot.ready && audioStarted) {
            port.synthPost(s, message(SlotMessage::DropPending));
            port.synthPost(s, message(SlotMessage::Sustain, 0));
            port.synthPost(s, message(SlotMessage::AllNotesOff));
            port.synthPost(s, message(SlotMessage::Reset));
        }
        slot.sounding.clear();
    }
    panel().setSustain(false, false);
    panel().clearHighlightedKeys();
    hooks.clearPressedKeys();
}

} // namespace tv8::app
