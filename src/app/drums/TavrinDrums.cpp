// Drum machine state: the restore when the hub is made, the voices' sound fields, voice and
// kit mute and solo, and the drum volume.
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

#include <cmath>

#include "app/drums/DrumState.h"
#include "app/slots/PanelState.h"
#include "sounds/DrumSettings.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The time constant passed with SetTargetAtTime for both the per-voice send gain and the drum bus
// gain.
constexpr double kGainTimeConstant = 0.01;

bool isVoice(int v)
{
    return v >= 0 && v < mix::kDrumCount;
}

std::string paramKey(int voice, const std::string& name)
{
    // Voice and field names build the store key, in the form "drum.<drumKey>.<name>".
    return "drum." + mix::drumKey(voice) + "." + name;
}

} // namespace

// ------ Restore

void Tavrin::initDrums()
{
    static const char* const kFields[] = {"level", "tune", "tone", "decay", "send"};
    for (int i = 0; i < mix::kDrumCount; ++i) {
        mix::DrumParams p;
        // Each field starts from the DrumParams default, except send, which comes from
        // drumSendDefault; the saved value under its key then replaces it where saved supplies
        // one.
        p.send = mix::drumSendDefault(i);
        for (const char* f : kFields) {
            double* field = paramField(p, f);
            *field = saved(paramKey(i, f), *field);
        }
        drums->params[static_cast<std::size_t>(i)] = p;
    }

    // Every lane of every slot's patterns becomes a present, empty lane before the starter beat is
    // written.
    for (TavrinSlot& s : slots)
        for (const auto& pattern : s.song)
            if (pattern)
                for (auto& lane : pattern->drums)
                    lane = model::DrumLane{};

    // Starter beat in pattern 1: voice 0 on steps 0, 4, 8 and 12, voice 1 on 4 and 12, and the
    // closed hat on every even step. The lanes are dereferenced unchecked because the loop above
    // made them all present.
    if (!slots[0].song.empty() && slots[0].song[0]) {
        model::DrumKit& first = slots[0].song[0]->drums;
        for (const int step : {0, 4, 8, 12})
            first[0]->pattern[static_cast<std::size_t>(step)] = true;
        for (const int step : {4, 12})
            first[1]->pattern[static_cast<std::size_t>(step)] = true;
        for (int step = 0; step < 16; step += 2)
            first[static_cast<std::size_t>(mix::kClosedHat)]->pattern[static_cast<std::size_t>(step)] = true;
    }

    const auto fmText = store.getItem("v3-bench:drumFm.v2");
    drums->fm = drumFmFromText(fmText ? &*fmText : nullptr);
    drums->selectedVoice = 0;

    // The chip is reset first, so a missing or unparsable stored text leaves the default state.
    drums->chip = mix::DrumChipState{};
    if (const auto chipText = store.getItem("v3-bench:drumChip.v1")) {
        json::Value v;
        if (json::parse(*chipText, v, nullptr))
            drums->chip = drumChipFromJson(&v);
    }

    // Only the exact text "1" restores a mute or solo; a missing item or any other text gives
    // false.
    drums->drumMuted = store.getItem("v3-bench:drumMuted") == std::optional<std::string>("1");
    drums->drumSolo = store.getItem("v3-bench:drumSolo") == std::optional<std::string>("1");
    // The saved volume, 70 when absent, is rounded to a whole number.
    panel->drumVolume = model::jsRound(saved("drumVolume", 70));
}

// ------ Voice sound

void Tavrin::drumSelectVoice(int voice)
{
    if (!isVoice(voice))
        return;
    drums->selectedVoice = voice;
    // drumTrigger auditions only once audio has started, so the selection still changes before
    // then.
    drumTrigger(voice);
}

void Tavrin::drumSetParam(int voice, const std::string& name, double value)
{
    if (!isVoice(voice))
        return;
    const auto v = static_cast<std::size_t>(voice);
    double* field = paramField(drums->params[v], name);
    // An unknown name returns here, with no push and no save.
    if (!field)
        return;
    *field = value;
    // Only send also ramps its gain node directly; every field reaches the engine through
    // drumPushVoice.
    if (name == "send" && audioStarted)
        port.gain(GainNode::DrumSend, voice, ParamOp::SetTargetAtTime, value, port.currentTime(),
                  kGainTimeConstant);
    drumPushVoice(voice);
    persist(paramKey(voice, name), value);
}

void Tavrin::drumPushVoice(int voice)
{
    if (!isVoice(voice))
        return;
    const auto v = static_cast<std::size_t>(voice);
    // Both the params and the FM state are sent on every change, whichever one changed.
    port.drumVoiceParams(voice, drums->params[v]);
    port.drumFmState(voice, drums->fm[v]);
}

// ------ Mute, solo and volume

void Tavrin::drumToggleMute(int voice)
{
    if (isVoice(voice))
        drums->mute[static_cast<std::size_t>(voice)] = !drums->mute[static_cast<std::size_t>(voice)];
}

void Tavrin::drumToggleSolo(int voice)
{
    if (isVoice(voice))
        drums->solo[static_cast<std::size_t>(voice)] = !drums->solo[static_cast<std::size_t>(voice)];
}

bool Tavrin::drumsSilenced() const
{
    bool anySlotSolo = false;
    // Any soloed slot silences the kit unless the kit itself is soloed, and the kit mute silences
    // it regardless.
    for (const TavrinSlot& s : slots)
        anySlotSolo = anySlotSolo || s.soloed;
    return drums->drumMuted || (anySlotSolo && !drums->drumSolo);
}

void Tavrin::efmApplyDrumMute()
{
    if (!audioStarted)
        return;
    // For example, volume 70 gives a bus gain of 0.7, and a silenced kit gives 0.
    const double gain = drumsSilenced() ? 0 : panel->drumVolume / 100;
    port.gain(GainNode::DrumBus, 0, ParamOp::SetTargetAtTime, gain, port.currentTime(), kGainTimeConstant);
}

void Tavrin::efmToggleDrumMute()
{
    drums->drumMuted = !drums->drumMuted;
    efmApplyDrumMute();
    // Written as "1" or "0", the texts initDrums compares against.
    persistRaw("drumMuted", drums->drumMuted ? "1" : "0");
}

void Tavrin::efmToggleDrumSolo()
{
    drums->drumSolo = !drums->drumSolo;
    persistRaw("drumSolo", drums->drumSolo ? "1" : "0");
    applyMutes();
}

void Tavrin::setDrumVolume(double volume)
{
    // A NaN would silence the kit and be written back as a text that restores as 70.
    if (!std::isfinite(volume))
        return;
    // The volume is stored unclamped and unrounded, unlike the rounded value initDrums restores.
    panel->drumVolume = volume;
    efmApplyDrumMute();
    persist("drumVolume", volume);
}

} // namespace tv8::app
