// Drum machine state: the restore when the hub is made, the voices' sound fields, voice and
// kit mute and solo, the drum volume, and the state put in place by a project or a reset.
// Every function here runs with the hub's lock held.
#include "app/drums/Drums.h"

#include <cmath>

#include "app/base/Hub.h"
#include "sounds/DrumSettings.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// Time constant given with every SetTargetAtTime gain change here, so the drum send and drum bus
// levels glide to a new value instead of jumping.
constexpr double kGainTimeConstant = 0.01;

// Every public entry checks its voice with this; an index outside 0 to kDrumCount-1 makes the call
// return with no effect.
bool isVoice(int v)
{
    return v >= 0 && v < mix::kDrumCount;
}

// Store key for one voice field: "drum.", the voice's key, a dot, then the field name. initDrums
// reads with the same key that drumSetParam writes.
std::string paramKey(int voice, const std::string& name)
{
    return "drum." + mix::drumKey(voice) + "." + name;
}

} // namespace

Drums::Drums(Hub& hub_, Knobs& knobs_, Selection& selection_)
    : hub(hub_), knobs(knobs_), selection(selection_)
{
    // Before a restore every voice starts from the same FM settings, with FM amount 0.3.
    for (mix::DrumFmState& f : state.fm)
        f.fmAmt = 0.3;
}

// ------ Restore

void Drums::initDrums()
{
    static const char* const kFields[] = {"level", "tune", "tone", "decay", "send"};
    for (int i = 0; i < mix::kDrumCount; ++i) {
        // Each field starts from the DrumParams default (send from drumSendDefault) and is passed
        // to saved as the fallback, so a field with nothing stored keeps that default.
        mix::DrumParams p;
        p.send = mix::drumSendDefault(i);
        for (const char* f : kFields) {
            double* field = synths::paramField(p, f);
            *field = hub.saved(paramKey(i, f), *field);
        }
        state.params[static_cast<std::size_t>(i)] = p;
    }

    // Every drum lane in every slot's song is cleared before the starter beat is written.
    for (TavrinSlot& s : hub.slots)
        for (const auto& pattern : s.song)
            if (pattern)
                for (auto& lane : pattern->drums)
                    lane = model::DrumLane{};

    // Seeds slot 0's first pattern, if it exists: lane 0 on step indices 0, 4, 8 and 12, lane 1 on
    // 4 and 12, and the closed hat on every even index, 8 hits.
    if (!hub.slots[0].song.empty() && hub.slots[0].song[0]) {
        model::DrumKit& first = hub.slots[0].song[0]->drums;
        for (const int step : {0, 4, 8, 12})
            first[0]->pattern[static_cast<std::size_t>(step)] = true;
        for (const int step : {4, 12})
            first[1]->pattern[static_cast<std::size_t>(step)] = true;
        for (int step = 0; step < 16; step += 2)
            first[static_cast<std::size_t>(mix::kClosedHat)]->pattern[static_cast<std::size_t>(step)] = true;
    }

    const auto fmText = hub.store.getItem("v3-bench:drumFm.v2");
    // A null pointer stands for no stored item, leaving drumFmFromText to choose the settings for
    // that case.
    state.fm = synths::drumFmFromText(fmText ? &*fmText : nullptr);
    state.selectedVoice = 0;

    // Reset first, so a missing or unparsable chip save leaves the defaults in place.
    state.chip = mix::DrumChipState{};
    if (const auto chipText = hub.store.getItem("v3-bench:drumChip.v1")) {
        json::Value v;
        if (json::parse(*chipText, v, nullptr))
            state.chip = synths::drumChipFromJson(&v);
    }

    // On only when the stored text is exactly "1", which is what the toggles write.
    state.drumMuted = hub.store.getItem("v3-bench:drumMuted") == std::optional<std::string>("1");
    state.drumSolo = hub.store.getItem("v3-bench:drumSolo") == std::optional<std::string>("1");
    state.drumVolume = model::jsRound(hub.saved("drumVolume", 70));
}

// ------ Voice sound

void Drums::drumSelectVoice(int voice)
{
    if (!isVoice(voice))
        return;
    state.selectedVoice = voice;
    drumTrigger(voice);
}

void Drums::drumSetParam(int voice, const std::string& name, double value)
{
    if (!isVoice(voice))
        return;
    const auto v = static_cast<std::size_t>(voice);
    // An unknown field name returns here, before anything is pushed or persisted. A send change
    // also moves the voice's send gain at once when audio is running, then the whole voice is
    // pushed and the value saved.
    double* field = synths::paramField(state.params[v], name);
    if (!field)
        return;
    *field = value;
    if (name == "send" && hub.audioStarted)
        hub.port.gain(GainNode::DrumSend, voice, ParamOp::SetTargetAtTime, value, hub.port.currentTime(),
                  kGainTimeConstant);
    drumPushVoice(voice);
    hub.persist(paramKey(voice, name), value);
}

void Drums::drumPushVoice(int voice)
{
    if (!isVoice(voice))
        return;
    const auto v = static_cast<std::size_t>(voice);
    hub.port.drumVoiceParams(voice, state.params[v]);
    hub.port.drumFmState(voice, state.fm[v]);
}

// ------ Mute, solo and volume

void Drums::drumToggleMute(int voice)
{
    if (isVoice(voice))
        state.mute[static_cast<std::size_t>(voice)] = !state.mute[static_cast<std::size_t>(voice)];
}

void Drums::drumToggleSolo(int voice)
{
    if (isVoice(voice))
        state.solo[static_cast<std::size_t>(voice)] = !state.solo[static_cast<std::size_t>(voice)];
}

bool Drums::drumsSilenced() const
{
    bool anySlotSolo = false;
    for (const TavrinSlot& s : hub.slots)
        anySlotSolo = anySlotSolo || s.soloed;
    // The bus is silent when muted, or when some slot is soloed and the drums are not.
    return state.drumMuted || (anySlotSolo && !state.drumSolo);
}

void Drums::efmApplyDrumMute()
{
    if (!hub.audioStarted)
        return;
    // Gain is volume over 100, so 70 gives 0.7; a silenced bus gets 0.
    const double gain = drumsSilenced() ? 0 : state.drumVolume / 100;
    hub.port.gain(GainNode::DrumBus, 0, ParamOp::SetTargetAtTime, gain, hub.port.currentTime(), kGainTimeConstant);
}

void Drums::efmToggleDrumMute()
{
    state.drumMuted = !state.drumMuted;
    efmApplyDrumMute();
    hub.persistRaw("drumMuted", state.drumMuted ? "1" : "0");
}

void Drums::efmToggleDrumSolo()
{
    state.drumSolo = !state.drumSolo;
    hub.persistRaw("drumSolo", state.drumSolo ? "1" : "0");
    // Solo goes through applyMutes, since it also decides whether unsoloed slots go quiet, and
    // applyMutes ends by setting the bus gain.
    hub.applyMutes();
}

void Drums::setDrumVolume(double volume)
{
    // A NaN would silence the kit and be written back as a text that restores as 70.
    if (!std::isfinite(volume))
        return;
    state.drumVolume = volume;
    efmApplyDrumMute();
    hub.persist("drumVolume", volume);
}

// ------ Putting state in place

void Drums::putParams(int voice, const mix::DrumParams& params)
{
    // The put functions only store; unlike drumSetParam they neither push to the engine nor
    // persist.
    if (isVoice(voice))
        state.params[static_cast<std::size_t>(voice)] = params;
}

void Drums::putFm(int voice, const mix::DrumFmState& fm)
{
    if (isVoice(voice))
        state.fm[static_cast<std::size_t>(voice)] = fm;
}

void Drums::putVoiceMute(int voice, bool muted)
{
    if (isVoice(voice))
        state.mute[static_cast<std::size_t>(voice)] = muted;
}

void Drums::putVoiceSolo(int voice, bool soloed)
{
    if (isVoice(voice))
        state.solo[static_cast<std::size_t>(voice)] = soloed;
}

} // namespace tv8::app
