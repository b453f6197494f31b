// Reading one slot with its songs, and the drums, over copies of the defaults.
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/PatternJson.h"
#include "project/LoadedLens.h"
#include "project/ProjectReadSteps.h"
#include "project/WholeNumber.h"
#include "sounds/SoundPreset.h"

namespace tv8::project {
namespace {

using tv8::json::Kind;
using tv8::json::Value;

bool knownSet(const std::string& s)
{
    return s == "orig" || s == "cap" || s == "build";
}

// True when the member is absent or JSON null, the two cases the Reader's getters pass over
// silently; callers use it to warn about a missing section that no getter would report.
bool absentOrNull(const Value& o, const char* member)
{
    const Value* m = o.get(member);
    return !m || m->kind == Kind::Null;
}

// Whether the preset reader takes the sound object; its message when it does not.
bool soundReads(const Value& sound, std::string& error)
{
    // The object is turned back into JSON text and parsed into a throwaway preset only to learn
    // whether it reads; the slot keeps the JSON object itself, not this parsed preset.
    tv8::synths::SoundPreset scratch;
    return tv8::synths::fromJson(tv8::json::stringify(sound, 0), scratch, &error);
}

void readSound(const Value& slot, Slot& s, Reader& r, const std::string& path)
{
    const Value* sound = slot.get("sound");
    // A sound that is not an object, or has no "format" member, is skipped without a warning, and
    // the slot keeps the default sound it was copied with.
    if (!sound || sound->kind != Kind::Object || !sound->get("format"))
        return;
    std::string error;
    // When the preset reader rejects the object, the default sound stays and the warning carries
    // the preset reader's own message.
    if (soundReads(*sound, error))
        s.sound = *sound;
    else
        r.warn(path + ".sound: " + error + ", the role's first sound used");
}

void readForm(const Value& sets, Form& form, Reader& r, const std::string& q)
{
    const Value* f = r.obj(&sets, "form", q);
    if (!f)
        return;
    const std::string path = q + ".form";
    if (const Value* segments = r.arr(f, "segments", path))
        form.segments = *segments;
    // Only indexes that both the file array and the 16-entry signature hold are taken, and a
    // non-text entry keeps the default at its index, so a short or mixed array fills the signature
    // in part.
    if (const Value* sig = r.arr(f, "renderSig", path))
        for (std::size_t i = 0; i < form.renderSig.size() && i < sig->arr.size(); ++i)
            if (sig->arr[i].kind == Kind::String)
                form.renderSig[i] = sig->arr[i].str;
    r.flag(f, "from16", path, form.from16);
}

void readVoice(const Value& v, const DrumVoice& defaults, DrumVoice& voice, Reader& r, const std::string& path)
{
    if (const Value* params = r.obj(&v, "params", path)) {
        const std::string p = path + ".params";
        r.num(params, "level", p, voice.params.level);
        r.num(params, "tune", p, voice.params.tune);
        r.num(params, "tone", p, voice.params.tone);
        r.num(params, "decay", p, voice.params.decay);
        r.num(params, "send", p, voice.params.send);
    }
    if (const Value* fm = r.obj(&v, "fm", path)) {
        const std::string p = path + ".fm";
        tv8::mix::DrumFmState& s = voice.fm;
        // algo goes through a double so the file's value can be rounded and range-checked before
        // the int conversion; a value of 2 is kept, while 7 or -1 falls back to the default
        // voice's algo with a warning.
        double algo = s.algo;
        r.num(fm, "algo", p, algo);
        r.num(fm, "pEnv", p, s.pEnv);
        r.num(fm, "pTime", p, s.pTime);
        r.num(fm, "ratio", p, s.ratio);
        r.num(fm, "fmAmt", p, s.fmAmt);
        r.num(fm, "fmDec", p, s.fmDec);
        r.num(fm, "fb", p, s.fb);
        r.num(fm, "warp", p, s.warp);
        r.num(fm, "noise", p, s.noise);
        r.num(fm, "dec", p, s.dec);
        r.num(fm, "drive", p, s.drive);
        r.num(fm, "blend", p, s.blend);
        // Set after the fields whatever was read, so even an empty fm object selects the FM
        // engine.
        s.engine = tv8::mix::kDrumFm;
        // Range-checked while still a double.
        algo = roundWhole(algo);
        if (algo >= 0 && algo <= 3) {
            s.algo = static_cast<int>(algo);
        } else {
            r.warn(p + ".algo: out of range, default used");
            s.algo = defaults.fm.algo;
        }
    }
    r.flag(&v, "mute", path, voice.mute);
    r.flag(&v, "solo", path, voice.solo);
}

} // namespace

tv8::model::PatternRow songOf(const Value* song, const tv8::model::PatternRow& defaults, Reader& r,
                              const std::string& path)
{
    tv8::model::PatternRow out;
    out.reserve(16);
    // Always yields exactly 16 patterns: entries past the sixteenth are ignored, and positions
    // past a short array fall back to the defaults.
    for (int i = 0; i < 16; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        const Value* entry = song && idx < song->arr.size() ? &song->arr[idx] : nullptr;
        // A fresh default pattern for position i is built every round; it is the target the entry
        // is read over, and the fallback when the default song has no pattern there.
        auto fresh = tv8::model::makeDefaultSequence(i);
        if (entry && tv8::model::fromJson(*entry, *fresh)) {
            // Only patterns read from the file get their lens tidied; default copies and fresh
            // patterns are pushed as they are.
            tidyLoadedLens(*fresh);
            out.push_back(std::move(fresh));
            continue;
        }
        // A null song takes all sixteen defaults silently; a present song warns once for each
        // position it cannot supply.
        if (song)
            r.warn(path + " pattern " + std::to_string(i + 1) + ": unreadable, default used");
        // The default's pattern is cloned rather than its pointer copied, so the returned song
        // shares no pattern with the default record.
        if (idx < defaults.size() && defaults[idx])
            out.push_back(tv8::model::jsonClone(*defaults[idx]));
        else
            out.push_back(std::move(fresh));
    }
    // Example: a 12-entry song warns for positions 13 to 16 in the loop and then once here; a
    // 20-entry song warns only here, its last four entries ignored.
    if (song && song->arr.size() != 16)
        r.warn(path + ": " + std::to_string(song->arr.size()) + " patterns instead of 16");
    return out;
}

Slot slotOf(const Value& slot, const Slot& defaults, Reader& r, const std::string& p)
{
    // The copy still points at the default songs' patterns, but all three songs are rebuilt by
    // songOf below, so the returned slot shares none of them.
    Slot s = defaults;
    r.text(&slot, "role", p, s.role);
    readSound(slot, s, r, p);
    // voice, chip and reverb are taken whole when they are objects; any other kind is dropped
    // without a warning and the default stays.
    for (auto [member, target] : {std::pair{"voice", &s.voice}, std::pair{"chip", &s.chip},
                                  std::pair{"reverb", &s.reverb}})
        if (const Value* v = slot.get(member); v && v->kind == Kind::Object)
            *target = *v;
    if (const Value* mix = r.obj(&slot, "mix", p)) {
        const std::string m = p + ".mix";
        r.num(mix, "vol", m, s.vol);
        r.flag(mix, "mute", m, s.mute);
        r.flag(mix, "solo", m, s.solo);
        r.flag(mix, "off", m, s.off);
        r.flag(mix, "single", m, s.single);
    }
    // The getters say nothing about a missing or null member, so this is the only notice that the
    // songs come from the defaults; a sets member of the wrong kind is warned about inside r.obj
    // instead.
    if (absentOrNull(slot, "sets"))
        r.warn(p + ".sets: missing, default used");
    const Value* sets = r.obj(&slot, "sets", p);
    const std::string q = p + ".sets";
    // The songs are read even when sets is null: songOf with a null array then copies the default
    // songs with no further warnings.
    s.sets.original = songOf(r.arr(sets, "original", q), defaults.sets.original, r, q + ".original");
    s.sets.captured = songOf(r.arr(sets, "captured", q), defaults.sets.captured, r, q + ".captured");
    s.sets.build = songOf(r.arr(sets, "build", q), defaults.sets.build, r, q + ".build");
    // Without a sets object the form, playing and recLock keep their defaults.
    if (!sets)
        return s;
    readForm(*sets, s.sets.form, r, q);
    r.text(sets, "playing", q, s.sets.playing);
    // A text member with an unknown name, say "live", is replaced by "orig" with a warning.
    if (!knownSet(s.sets.playing)) {
        r.warn(q + ".playing: \"" + s.sets.playing + "\" unknown, ORIGINAL used");
        s.sets.playing = "orig";
    }
    r.flag(sets, "recLock", q, s.sets.recLock);
    return s;
}

Drums drumsOf(const Value& music, const Drums& defaults, Reader& r)
{
    Drums d = defaults;
    const Value* drums = r.obj(&music, "drums", "music");
    if (!drums) {
        // A drums member of the wrong kind has already been warned about inside r.obj, so this
        // warning only comes when the member is missing or null.
        if (absentOrNull(music, "drums"))
            r.warn("music.drums: missing, default used");
        return d;
    }
    if (const Value* mix = r.obj(drums, "mix", "music.drums")) {
        r.num(mix, "volume", "music.drums.mix", d.volume);
        r.flag(mix, "mute", "music.drums.mix", d.mute);
        r.flag(mix, "solo", "music.drums.mix", d.solo);
    }
    if (const Value* voices = r.obj(drums, "voices", "music.drums"))
        for (std::size_t i = 0; i < d.voices.size(); ++i) {
            const std::string key = tv8::model::kDrumKeys[i];
            const std::string path = "music.drums.voices." + key;
            const Value* v = voices->get(key);
            if (!v)
                r.warn(path + ": missing, default used");
            else if (v->kind == Kind::Object)
                readVoice(*v, defaults.voices[i], d.voices[i], r, path);
        }
    r.text(drums, "kit", "music.drums", d.kit);
    if (const Value* chip = drums->get("chip"); chip && chip->kind == Kind::Object)
        d.chip = *chip;
    if (const Value* echo = r.obj(drums, "echo", "music.drums")) {
        for (const auto& [name, value] : echo->obj) {
            // Only knob ids already in the default echo map are accepted, so the map never gains
            // keys beyond the defaults; a known id holding a non-number is skipped without a
            // warning.
            if (!defaults.echo.count(name)) {
                r.warn("music.drums.echo." + name + ": unknown, left out");
                continue;
            }
            // As for every other number: a non-finite one would be written as
            // null and lost on the next read.
            if (value.kind == Kind::Number && std::isfinite(value.num))
                d.echo[name] = value.num;
        }
        // An echo saved without its switch but with some wet signal was heard: keep it on.
        if (!echo->get("knobDrumEchoOn")) {
            // The wet level checked is the merged one, so a default wet above 0 also turns the
            // switch on whenever the file's echo object lacks the switch; a wet of 0 leaves it as
            // it was.
            const auto wet = d.echo.find("knobDrumEchoWet");
            if (wet != d.echo.end() && wet->second > 0)
                d.echo["knobDrumEchoOn"] = 1;
        }
    }
    return d;
}

} // namespace tv8::project
