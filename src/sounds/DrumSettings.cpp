// The drum voices' settings as names and JSON: field lookup, the FM object and the chip
// object, with the forgiving readers.
#include "sounds/DrumSettings.h"

#include <cmath>
#include <limits>

#include "model/ScriptNumber.h"

namespace tv8::synths {

namespace {

// Math.min(max, Math.max(min, v)): a -0 above a 0 minimum comes out as +0, as it does there.
double clampJs(double v, double min, double max)
{
    return model::jsMin(max, model::jsMax(min, v));
}

// A stored FM member as a number: bools count 0 or 1, strings read with parseFloat,
// null is 0 and arrays or objects are not numbers.
double fmMemberNumber(const json::Value& v)
{
    switch (v.kind) {
    case json::Kind::Bool:
        return v.b ? 1 : 0;
    case json::Kind::String:
        return model::parseFloatJs(v.str);
    case json::Kind::Number:
        return v.num;
    case json::Kind::Null:
        return 0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

void readFmVoice(mix::DrumFmState& s, const json::Value& voice)
{
    if (voice.kind != json::Kind::Object)
        return;
    // Checked on the double, so no stored number can reach the cast out of range.
    if (const json::Value* algo = voice.get("algo");
        algo && algo->kind == json::Kind::Number && algo->num >= 0 && algo->num < 4)
        s.algo = static_cast<int>(algo->num);
    for (const DrumFmKnob& k : DRUM_FM_KNOBS) {
        const json::Value* m = voice.get(k.name);
        if (!m)
            continue;
        const double v = fmMemberNumber(*m);
        if (std::isfinite(v))
            *fmField(s, k.name) = clampJs(v, k.min, k.max);
    }
}

} // namespace

double* paramField(mix::DrumParams& p, const std::string& name)
{
    if (name == "level")
        return &p.level;
    if (name == "tune")
        return &p.tune;
    if (name == "tone")
        return &p.tone;
    if (name == "decay")
        return &p.decay;
    if (name == "send")
        return &p.send;
    return nullptr;
}

double* fmField(mix::DrumFmState& s, const std::string& name)
{
    double* const fields[] = {&s.pEnv, &s.pTime, &s.ratio, &s.fmAmt, &s.fmDec, &s.fb,
                              &s.warp, &s.noise, &s.dec,   &s.drive, &s.blend};
    for (std::size_t i = 0; i < DRUM_FM_KNOBS.size(); ++i)
        if (name == DRUM_FM_KNOBS[i].name)
            return fields[i];
    return nullptr;
}

const char* drumEngineName(mix::DrumEngine engine)
{
    switch (engine) {
    case mix::kDrumFm:
        return "fm";
    case mix::kDrumHybrid:
        return "hybrid";
    default:
        return "analog";
    }
}

json::Value drumFmToJson(const DrumFmVoices& fm)
{
    json::Value root;
    root.kind = json::Kind::Object;
    for (int i = 0; i < mix::kDrumCount; ++i) {
        mix::DrumFmState s = fm[static_cast<std::size_t>(i)];
        json::Value voice;
        voice.kind = json::Kind::Object;
        voice.set("engine", json::stringValue(drumEngineName(s.engine)));
        voice.set("algo", json::numberValue(s.algo));
        for (const DrumFmKnob& k : DRUM_FM_KNOBS)
            voice.set(k.name, json::numberValue(*fmField(s, k.name)));
        root.set(mix::drumKey(i), std::move(voice));
    }
    return root;
}

DrumFmVoices drumFmFromText(const std::string* text)
{
    json::Value root;
    const bool counts = text && json::parse(*text, root, nullptr) && root.kind == json::Kind::Object;
    DrumFmVoices out;
    for (int i = 0; i < mix::kDrumCount; ++i) {
        mix::DrumFmState s = mix::drumFmDefaults(i);
        // The engine is stored but never read: every restored voice plays FM.
        s.engine = mix::kDrumFm;
        if (counts)
            if (const json::Value* voice = root.get(mix::drumKey(i)))
                readFmVoice(s, *voice);
        out[static_cast<std::size_t>(i)] = s;
    }
    return out;
}

json::Value drumChipToJson(const mix::DrumChipState& s)
{
    json::Value v;
    v.kind = json::Kind::Object;
    v.set("on", json::boolValue(s.on));
    v.set("era", json::numberValue(s.era));
    v.set("bits", json::numberValue(s.bits));
    v.set("rate", json::numberValue(s.rate));
    return v;
}

mix::DrumChipState drumChipFromJson(const json::Value* v)
{
    mix::DrumChipState s;
    if (!v || v->kind != json::Kind::Object)
        return s;
    if (const json::Value* on = v->get("on"); on && on->kind == json::Kind::Bool)
        s.on = on->b;
    const auto take = [v](const char* name, double& field) {
        const json::Value* m = v->get(name);
        if (m && m->kind == json::Kind::Number && std::isfinite(m->num))
            field = clampJs(m->num, 0, 1);
    };
    take("era", s.era);
    take("bits", s.bits);
    take("rate", s.rate);
    return s;
}

} // namespace tv8::synths
