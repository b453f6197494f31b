// Drum kits and beats: the KIT menu's sounds applied to all eleven voices and the drum
// echo knobs, and the BEATS menu's lanes written into the selected drum patterns.
// Every function here runs with the hub's lock held.
#include "app/drums/Drums.h"

#include <cmath>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Hub.h"
#include "app/transport/Selection.h"
#include "model/ScriptNumber.h"
#include "sounds/DrumSettings.h"
#include "sounds/DrumTables.h"

namespace tv8::app {

namespace {

// The echo knobs a kit sets, in the order they are applied.
constexpr const char* kEchoKnobIds[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone",
                                        "knobDrumEchoWow", "knobDrumEchoWet"};
constexpr const char* kParamNames[] = {"level", "tune", "tone", "decay", "send"};

const json::Value* member(const json::Value* object, const char* key)
{
    return object ? object->get(key) : nullptr;
}

const json::Value* numberMember(const json::Value* object, const char* key)
{
    const json::Value* m = member(object, key);
    return m && m->kind == json::Kind::Number ? m : nullptr;
}

void readKitFm(mix::DrumFmState& s, const json::Value* fm)
{
    // Compared as a double, so no table number can reach the cast out of range.
    if (const json::Value* algo = numberMember(fm, "algo"); algo && algo->num >= 0 && algo->num < 4)
        s.algo = static_cast<int>(algo->num);
    for (const synths::DrumFmKnob& k : synths::DRUM_FM_KNOBS)
        if (const json::Value* m = numberMember(fm, k.name))
            *synths::fmField(s, k.name) = model::jsMin(k.max, model::jsMax(k.min, m->num));
}

// Velocity of one beat character; no value for a rest.
std::optional<double> hitVelocity(char c)
{
    switch (c) {
    case 'X':
        return 1.0;
    case 'x':
        return 0.75;
    case 'o':
        return 0.45;
    default:
        return std::nullopt;
    }
}

model::DrumLane laneFromText(const json::Value* text)
{
    model::DrumLane lane;
    if (!text || text->kind != json::Kind::String)
        return lane;
    for (std::size_t k = 0; k < 16 && k < text->str.size(); ++k)
        if (const auto v = hitVelocity(text->str[k])) {
            lane.pattern[k] = true;
            lane.velocity[k] = *v;
        }
    return lane;
}

} // namespace

void Drums::drumLoadKit(int n)
{
    const json::Value* kits = synths::drumKits();
    const json::Value* kit =
        kits->kind == json::Kind::Array && n >= 0 && static_cast<std::size_t>(n) < kits->arr.size()
            ? &kits->arr[static_cast<std::size_t>(n)]
            : nullptr;
    const json::Value* voices = member(kit, "voices");

    for (int i = 0; i < mix::kDrumCount; ++i) {
        const auto v = static_cast<std::size_t>(i);
        mix::DrumParams p;
        p.level = 1;
        p.tune = 0;
        p.tone = 0.5;
        p.decay = 0.5;
        p.send = mix::drumSendDefault(i);
        mix::DrumFmState fm = mix::drumFmDefaults(i);
        if (const json::Value* voice = member(voices, model::kDrumKeys[v])) {
            const json::Value* params = voice->get("params");
            for (const char* name : kParamNames)
                if (const json::Value* m = numberMember(params, name))
                    *synths::paramField(p, name) = m->num;
            readKitFm(fm, voice->get("fm"));
        }
        // The drum section has no engine control: every kit voice plays FM.
        fm.engine = mix::kDrumFm;
        for (const char* name : kParamNames)
            drumSetParam(i, name, *synths::paramField(p, name));
        state.fm[v] = fm;
        drumPushVoice(i);
    }

    const json::Value* echo = member(kit, "echo");
    for (const char* id : kEchoKnobIds) {
        Knob* k = knobs.knob(id);
        if (!k)
            continue;
        const json::Value* m = numberMember(echo, id);
        k->set(m ? m->num : k->def, false);
        hub.hooks.knobChanged(*k);
    }

    const json::Value* name = member(kit, "name");
    state.kitName = !name ? "Tavrin" : name->kind == json::Kind::String ? name->str : "";

    drumFmSave();
    hub.hooks.drumFmPaintPanel();
}

void Drums::drumLoadBeat(int n)
{
    const json::Value* beats = synths::drumBeats();
    if (beats->kind != json::Kind::Array || n < 0 || static_cast<std::size_t>(n) >= beats->arr.size())
        return;
    const json::Value* lanes = beats->arr[static_cast<std::size_t>(n)].get("lanes");
    if (!lanes || lanes->kind != json::Kind::Object)
        return;

    model::DrumKit written;
    for (std::size_t v = 0; v < written.size(); ++v)
        written[v] = laneFromText(lanes->get(model::kDrumKeys[v]));

    model::PatternRow& list = hub.slots[0].song;
    for (const double p : selection.patternSelection()) {
        // The selection is stored as given: only drum patterns 1..16 exist to be written.
        if (!(p >= 1 && p <= 16))
            continue;
        const auto i = static_cast<std::size_t>(p) - 1;
        if (i < list.size() && list[i])
            list[i]->drums = written;
    }
    hub.hooks.renderDrumGrid();
}

} // namespace tv8::app
