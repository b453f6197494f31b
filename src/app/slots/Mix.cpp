// The four slots: their set-up, their mix (volume, mute, solo, OFF) with the persisted slot
// mix, HUSH and PANIC, and the sleep of idle synth chains. Applying the mutes, selecting a
// slot and whether a slot has notes reach features above the slots: app/core defines them.
// Every function here runs with the hub's lock held.
#include "app/slots/Mix.h"

#include <cmath>

#include "app/base/Hub.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

// Slot names in slot order; initSlots also chooses each slot's default sound from its name.
constexpr const char* kRoles[4] = {"BASS", "CHORDS", "LEAD", "PAD"};
constexpr const char* kSlotMixKey = "tavrin.v1.tv8.slotmix";
// Volumes are kept between 0 and this value.
constexpr double kMaxVolume = 1.25;
// Time constant, in seconds, of setSlotGain's glide.
constexpr double kGlideSeconds = 0.015;
// Seconds without activity after which a chain sleeps, when the port sleeps while stopped.
constexpr double kIdleSeconds = 10;
constexpr double kOffSleepDelayMs = 80; // after the OFF fade

bool validSlot(int slot)
{
    // The cast turns a negative slot into a large unsigned value, so one comparison rejects both
    // below 0 and above 3.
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
    // Here null, arrays and objects count as false, and a string such as "0" counts as true.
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

Mix::Mix(Hub& hub_, Transport& transport_, Panel& panel_, SlotSounds& slotSounds_)
    : hub(hub_), transport(transport_), panel(panel_), slotSounds(slotSounds_) {}

// ------ Set-up and the persisted slot mix

void Mix::initSlots()
{
    // Every slot is reset first, so an absent or unreadable stored mix leaves these defaults.
    for (std::size_t i = 0; i < 4; ++i) {
        TavrinSlot& s = hub.slots[i];
        s.name = kRoles[i];
        s.sound = synths::defaultSoundFor(s.name);
        s.voice = synths::voiceOf(s.sound);
        s.reverb = synths::SlotReverb{};
        s.chip = synths::SlotChip{};
        s.ready = s.muted = s.soloed = s.silenced = s.off = false;
        s.volume = 1.0;
    }

    const auto text = hub.store.getItem(std::string("v3-bench:") + kSlotMixKey);
    json::Value mix;
    // Any failure to read or parse keeps the defaults set above.
    if (!text || !json::parse(*text, mix, nullptr) || mix.kind != json::Kind::Array)
        return;
    // Only the first four entries are read; a non-object entry, or a vol that is no number, leaves
    // that slot's default.
    for (std::size_t i = 0; i < 4 && i < mix.arr.size(); ++i) {
        const json::Value& e = mix.arr[i];
        if (e.kind != json::Kind::Object)
            continue;
        TavrinSlot& s = hub.slots[i];
        if (const json::Value* vol = e.get("vol"); vol && vol->kind == json::Kind::Number)
            s.volume = clampVolume(vol->num);
        const json::Value* off = e.get("off");
        // A missing off leaves the slot on; off also sets silenced.
        s.off = s.silenced = off && truthy(*off);
    }
}

void Mix::saveSlotMix()
{
    json::Value mix;
    mix.kind = json::Kind::Array;
    for (const TavrinSlot& s : hub.slots) {
        json::Value e;
        // A volume that is no number would print as NaN, which no JSON reader takes.
        e.set("vol", std::isfinite(s.volume) ? json::numberValue(s.volume) : json::Value{});
        e.set("off", json::boolValue(s.off));
        mix.arr.push_back(std::move(e));
    }
    hub.persistRaw(kSlotMixKey, json::stringify(mix, 0));
}

// ------ Audio start and the bus gains

void Mix::tv8OnSynthReady()
{
    // The applying flag is set around the four sound applies and cleared after them.
    slotSounds.setApplyingSounds(true);
    for (int i = 0; i < 4; ++i) {
        hub.slots[static_cast<std::size_t>(i)].ready = true;
        hub.port.gain(GainNode::SlotOut, i, ParamOp::SetValue, 1.0, 0, 0);
        slotSounds.slotSoundApply(i);
    }
    slotSounds.setApplyingSounds(false);
    hub.hooks.paintSlots();
}

void Mix::tv8Route()
{
    // Nothing is routed before audio starts; each slot is routed once, with its bus at 0 when off
    // and at its volume otherwise.
    if (!hub.audioStarted)
        return;
    for (int i = 0; i < 4; ++i) {
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        if (s.routed)
            continue;
        s.routed = true;
        hub.port.gain(GainNode::SlotBus, i, ParamOp::SetValue, s.off ? 0 : s.volume, 0, 0);
    }
}

void Mix::setSlotGain(int slot)
{
    if (!validSlot(slot))
        return;
    const TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    // Before routing, a change only updates the slot, and tv8Route applies it later.
    if (!s.routed || !hub.audioStarted)
        return;
    hub.port.gain(GainNode::SlotBus, slot, ParamOp::SetTargetAtTime, s.off ? 0 : s.volume,
              hub.port.currentTime(), kGlideSeconds);
}

void Mix::setSlotVol(int slot, double volume)
{
    // A NaN or an infinity would reach the bus gain and be persisted as null.
    if (!validSlot(slot) || !std::isfinite(volume))
        return;
    // For example, 2 becomes 1.25 and -0.3 becomes 0.
    hub.slots[static_cast<std::size_t>(slot)].volume = clampVolume(volume);
    setSlotGain(slot);
    saveSlotMix();
}

void Mix::setSlotOff(int slot, bool off)
{
    if (!validSlot(slot))
        return;
    hub.slots[static_cast<std::size_t>(slot)].off = off;
    setSlotGain(slot);
    hub.applyMutes();
    // Off: the chain sleeps once the fade is over. On: it wakes at the next advance.
    hub.loop.add([this] { tv8SleepTick(); }, off ? kOffSleepDelayMs : 0, false);
    saveSlotMix();
    hub.hooks.paintSlots();
}

// ------ Mute and solo

void Mix::setSlotMute(int slot, bool muted)
{
    if (!validSlot(slot))
        return;
    hub.slots[static_cast<std::size_t>(slot)].muted = muted;
    hub.applyMutes();
    hub.hooks.paintSlots();
}

void Mix::setSlotSolo(int slot, bool soloed)
{
    if (!validSlot(slot))
        return;
    hub.slots[static_cast<std::size_t>(slot)].soloed = soloed;
    hub.applyMutes();
    hub.hooks.paintSlots();
}

void Mix::toggleMute()
{
    if (validSlot(hub.activeSlot))
        setSlotMute(hub.activeSlot, !hub.slots[static_cast<std::size_t>(hub.activeSlot)].muted);
}

void Mix::toggleSolo()
{
    if (validSlot(hub.activeSlot))
        setSlotSolo(hub.activeSlot, !hub.slots[static_cast<std::size_t>(hub.activeSlot)].soloed);
}

// ------ Chain sleep

void Mix::tv8ChainAwake(int slot, bool awake)
{
    if (!validSlot(slot))
        return;
    const std::size_t i = static_cast<std::size_t>(slot);
    // Acts only on a change: sleeping equal to awake is the one case where the chain is not yet in
    // the requested state.
    if (!hub.slots[i].ready || !hub.audioStarted || sleeping[i] != awake)
        return;
    hub.port.chainAwake(slot, awake);
    sleeping[i] = !awake;
}

void Mix::tv8SleepTick()
{
    tv8Route();
    const bool sleeps = hub.port.sleepsWhenStopped();
    // With no engine state the transport counts as stopped.
    const bool stopped = !(transport.engineState() && transport.engineState()->running);
    const double t = hub.audioStarted ? hub.port.currentTime() : 0;

    for (int s = 0; s < 4; ++s) {
        const std::size_t i = static_cast<std::size_t>(s);
        const TavrinSlot& slot = hub.slots[i];
        bool wantAwake;
        if (sleeps) {
            // The active slot always counts as active, other slots only while playing with notes;
            // activeAt also takes the last post time, so with t = 30 and activity at 25 the chain
            // stays awake, and at t = 36 it sleeps.
            const bool active = s == hub.activeSlot || (!stopped && hub.tv8SlotHasNotes(s));
            if (active)
                activeAt[i] = t;
            activeAt[i] = model::jsMax(hub.port.lastPost(s), activeAt[i]);
            wantAwake = t - activeAt[i] < kIdleSeconds && !slot.off;
        } else {
            // Without stop-sleeping there is no idle timer: a slot is awake while it is on and
            // either active or has notes.
            wantAwake = !slot.off && (s == hub.activeSlot || hub.tv8SlotHasNotes(s));
        }
        if (slot.ready && hub.audioStarted && sleeping[i] == wantAwake) {
            hub.port.chainAwake(s, wantAwake);
            sleeping[i] = !wantAwake;
        }
    }
}

// The marked slots are not used; the full tick decides for all four.
void Mix::tv8SyncChains(std::array<bool, 4> /*marked*/)
{
    if (hub.audioStarted)
        tv8SleepTick();
}

// ------ HUSH and PANIC

void Mix::tv8Hush(int slot)
{
    if (!validSlot(slot) || !hub.audioStarted)
        return;
    // Pending messages are dropped and sustain released before all notes off, so held notes are
    // not kept by sustain.
    hub.port.synthPost(slot, message(SlotMessage::DropPending));
    hub.port.synthPost(slot, message(SlotMessage::Sustain, 0));
    hub.port.synthPost(slot, message(SlotMessage::AllNotesOff));
}

void Mix::tv8Panic()
{
    if (hub.audioStarted)
        hub.port.drumEcho(EchoOp::PanicReset, 0);
    for (int s = 0; s < 4; ++s) {
        TavrinSlot& slot = hub.slots[static_cast<std::size_t>(s)];
        if (slot.ready && hub.audioStarted) {
            hub.port.synthPost(s, message(SlotMessage::DropPending));
            hub.port.synthPost(s, message(SlotMessage::Sustain, 0));
            hub.port.synthPost(s, message(SlotMessage::AllNotesOff));
            // PANIC also resets each ready synth, beyond what HUSH does.
            hub.port.synthPost(s, message(SlotMessage::Reset));
        }
        // The sounding notes are cleared for every slot, even without audio.
        slot.sounding.clear();
    }
    panel.setSustain(false, false);
    panel.clearHighlightedKeys();
    hub.hooks.clearPressedKeys();
}

} // namespace tv8::app
