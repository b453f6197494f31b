// The project file writer.
#include "project/ProjectWriter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "model/PatternJson.h"

namespace tv8::project {
namespace {

using tv8::json::Kind;
using tv8::json::Value;
using tv8::json::boolValue;
using tv8::json::numberValue;
using tv8::json::stringValue;

// The record's JSON member when it has the expected kind, else an empty one of that kind.
Value copyOrEmpty(const Value& v, Kind kind)
{
    if (v.kind == kind)
        return v;
    // Only the kind is set on a fresh value, so a record member of the wrong kind is written as an
    // empty container of the expected kind; for example, a null "segments" with Kind::Array is
    // written as [].
    Value empty;
    empty.kind = kind;
    return empty;
}

// Builds a two-member object with the members in argument order, so small nested objects such as
// engine {drums, seq} or loop {from, to} always come out in the same order.
Value pair(const char* a, Value x, const char* b, Value y)
{
    Value o;
    o.set(a, std::move(x));
    o.set(b, std::move(y));
    return o;
}

// A record value that is not an object is left out entirely rather than written as null, so
// "sound", "voice", "chip" and "reverb" can each be absent from a slot or the drums.
void setIfObject(Value& o, const char* key, const Value& v)
{
    if (v.kind == Kind::Object)
        o.set(key, v);
}

// Members go out as name, created, modified, app, engine; "migratedFrom" is appended last, and
// only when it is not empty.
Value metaToJson(const Meta& m)
{
    Value o;
    o.set("name", stringValue(m.name));
    o.set("created", stringValue(m.created));
    o.set("modified", stringValue(m.modified));
    o.set("app", stringValue(m.app));
    o.set("engine", pair("drums", numberValue(m.engineDrums), "seq", numberValue(m.engineSeq)));
    if (!m.migratedFrom.empty())
        o.set("migratedFrom", stringValue(m.migratedFrom));
    return o;
}

// All three songs go through songToJson, so their notes lose "rec" and "_fresh"; the form's
// segments are copied as they are, and renderSig keeps the record's order.
Value setsToJson(const Sets& s)
{
    Value o;
    o.set("original", songToJson(s.original));
    o.set("captured", songToJson(s.captured));
    o.set("build", songToJson(s.build));
    Value form;
    form.set("segments", copyOrEmpty(s.form.segments, Kind::Array));
    Value sig;
    sig.kind = Kind::Array;
    for (const std::string& t : s.form.renderSig)
        sig.arr.push_back(stringValue(t));
    form.set("renderSig", std::move(sig));
    form.set("from16", boolValue(s.form.from16));
    o.set("form", std::move(form));
    o.set("playing", stringValue(s.playing));
    o.set("recLock", boolValue(s.recLock));
    return o;
}

// The sound settings go out in another order than the record keeps them.
Value slotToJson(const Slot& s)
{
    Value o;
    o.set("role", stringValue(s.role));
    setIfObject(o, "sound", s.sound);
    setIfObject(o, "voice", s.voice);
    setIfObject(o, "chip", s.chip);
    setIfObject(o, "reverb", s.reverb);
    // Volume and the four switches are grouped under one "mix" object in the file, although the
    // record keeps them as separate slot fields.
    Value mix;
    mix.set("vol", numberValue(s.vol));
    mix.set("mute", boolValue(s.mute));
    mix.set("solo", boolValue(s.solo));
    mix.set("off", boolValue(s.off));
    mix.set("single", boolValue(s.single));
    o.set("mix", std::move(mix));
    o.set("sets", setsToJson(s.sets));
    return o;
}

Value voiceToJson(const DrumVoice& v)
{
    // The five per-voice parameters are grouped under "params", and the FM settings follow under
    // "fm".
    Value params;
    params.set("level", numberValue(v.params.level));
    params.set("tune", numberValue(v.params.tune));
    params.set("tone", numberValue(v.params.tone));
    params.set("decay", numberValue(v.params.decay));
    params.set("send", numberValue(v.params.send));
    // The engine is not part of the file.
    Value fm;
    fm.set("algo", numberValue(v.fm.algo));
    fm.set("pEnv", numberValue(v.fm.pEnv));
    fm.set("pTime", numberValue(v.fm.pTime));
    fm.set("ratio", numberValue(v.fm.ratio));
    fm.set("fmAmt", numberValue(v.fm.fmAmt));
    fm.set("fmDec", numberValue(v.fm.fmDec));
    fm.set("fb", numberValue(v.fm.fb));
    fm.set("warp", numberValue(v.fm.warp));
    fm.set("noise", numberValue(v.fm.noise));
    fm.set("dec", numberValue(v.fm.dec));
    fm.set("drive", numberValue(v.fm.drive));
    fm.set("blend", numberValue(v.fm.blend));
    Value o;
    o.set("params", std::move(params));
    o.set("fm", std::move(fm));
    o.set("mute", boolValue(v.mute));
    o.set("solo", boolValue(v.solo));
    return o;
}

Value laneToJson(const Lane& l)
{
    Value o;
    o.set("id", stringValue(l.id));
    o.set("mode", stringValue(l.mode));
    o.set("hue", numberValue(l.hue));
    o.set("color", stringValue(l.color));
    return o;
}

Value editorToJson(const Editor& e)
{
    Value o;
    o.set("activeSlot", numberValue(e.activeSlot));
    o.set("editingSeq", numberValue(e.editingSeq));
    o.set("selectedStep", numberValue(e.selectedStep));
    o.set("selection", pair("lo", numberValue(e.selectionLo), "hi", numberValue(e.selectionHi)));
    Value view;
    view.kind = Kind::Array;
    // "view" holds one string per editor slot, in slot order, and nothing else from each slot.
    for (const EditorSlot& s : e.slots)
        view.arr.push_back(stringValue(s.view));
    o.set("view", std::move(view));
    o.set("generator", pair("val", numberValue(e.generatorVal), "en", numberValue(e.generatorEn)));
    o.set("drumSync", boolValue(e.drumSync));
    return o;
}

// Any object holding all four of "s", "l", "p" and "v" counts as a note, whatever the kinds of
// those members. For example, {"s":1,"l":2,"p":60,"v":90,"rec":true} is a note, but the same
// object without "v" is not.
bool isNote(const Value& o)
{
    return o.get("s") && o.get("l") && o.get("p") && o.get("v");
}

} // namespace

void stripNoteFlags(Value& value)
{
    // Arrays are walked element by element, so notes inside any list are reached.
    if (value.kind == Kind::Array) {
        for (Value& e : value.arr)
            stripNoteFlags(e);
        return;
    }
    // Numbers, strings, booleans and nulls hold no members and are left unchanged.
    if (value.kind != Kind::Object)
        return;
    if (isNote(value)) {
        auto& members = value.obj;
        // Erase-remove drops every member named "rec" or "_fresh", duplicates included, and keeps
        // the remaining members in their original order.
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const auto& m) { return m.first == "rec" || m.first == "_fresh"; }),
                      members.end());
    }
    // The walk also descends into a note's remaining members and into non-note objects, so notes
    // nested at any depth are reached.
    for (auto& member : value.obj)
        stripNoteFlags(member.second);
}

Value songToJson(const tv8::model::PatternRow& song)
{
    Value out;
    out.kind = Kind::Array;
    out.arr.reserve(song.size());
    for (const auto& p : song) {
        if (!p) {
            // A default value takes the empty entry's place, so element i of the array stays
            // pattern i of the song.
            out.arr.emplace_back();
            continue;
        }
        Value pj = tv8::model::toJson(*p, false);
        stripNoteFlags(pj);
        out.arr.push_back(std::move(pj));
    }
    return out;
}

Value drumsToJson(const Drums& d)
{
    Value o;
    Value mix;
    mix.set("volume", numberValue(d.volume));
    mix.set("mute", boolValue(d.mute));
    mix.set("solo", boolValue(d.solo));
    o.set("mix", std::move(mix));
    Value voices;
    voices.kind = Kind::Object;
    // Each voice is keyed by kDrumKeys at its own index, so kDrumKeys must hold a key for every
    // voice index.
    for (std::size_t i = 0; i < d.voices.size(); ++i)
        voices.set(tv8::model::kDrumKeys[i], voiceToJson(d.voices[i]));
    o.set("voices", std::move(voices));
    Value echo;
    echo.kind = Kind::Object;
    for (const auto& [key, value] : d.echo) // std::map: byte-wise ascending
        echo.obj.emplace_back(key, numberValue(value));
    o.set("echo", std::move(echo));
    o.set("kit", stringValue(d.kit));
    setIfObject(o, "chip", d.chip);
    return o;
}

Value musicToJson(const Music& m)
{
    Value o;
    o.set("tempo", numberValue(m.tempo));
    o.set("clockDiv", numberValue(m.clockDiv));
    o.set("chain", boolValue(m.chain));
    o.set("loop", pair("from", numberValue(m.loopFrom), "to", numberValue(m.loopTo)));
    o.set("key", pair("root", numberValue(m.keyRoot), "scale", numberValue(m.keyScale)));
    Value mix;
    mix.set("master", numberValue(m.master));
    o.set("mix", std::move(mix));
    Value slots;
    slots.kind = Kind::Array;
    for (const Slot& s : m.slots)
        slots.arr.push_back(slotToJson(s));
    o.set("slots", std::move(slots));
    o.set("drums", drumsToJson(m.drums));
    Value lanes;
    lanes.kind = Kind::Array;
    for (const Lane& l : m.lanes)
        lanes.arr.push_back(laneToJson(l));
    // The lanes are nested one level down, inside "automation".
    Value automation;
    automation.set("lanes", std::move(lanes));
    o.set("automation", std::move(automation));
    // Written as {} when the record's value is not an object.
    o.set("random", copyOrEmpty(m.random, Kind::Object));
    return o;
}

Value toJson(const Project& project)
{
    Value o;
    // The format name and version go first, fixed, ahead of all record data.
    o.set("format", stringValue("tavrin8-project"));
    o.set("version", numberValue(1));
    o.set("meta", metaToJson(project.meta));
    o.set("music", musicToJson(project.music));
    o.set("editor", editorToJson(project.editor));
    // Extensions are copied unchecked when they form an object; otherwise {} is written.
    o.set("extensions", copyOrEmpty(project.extensions, Kind::Object));
    return o;
}

std::string serialize(const Project& project)
{
    // An indent of 0 gives the compact text.
    return tv8::json::stringify(toJson(project), 0);
}

} // namespace tv8::project
