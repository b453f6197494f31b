// The "tavrin8.sound" file text, its reader, and a sound's file name.

#include "sounds/JsonRead.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"

#include <algorithm>
#include <string_view>

namespace tv8::synths {

namespace {

using namespace jsonread;

json::Value stringArray(const std::vector<std::string>& items)
{
    // Item order is kept as given.
    json::Value v = arrayValue();
    for (const std::string& s : items)
        v.arr.push_back(json::stringValue(s));
    return v;
}

json::Value macroToJson(const Macro& m)
{
    // Targets are written in their stored order, each as param, at0 and at1.
    json::Value v = objectValue();
    add(v, "name", json::stringValue(m.name));
    add(v, "value", json::numberValue(m.value));
    json::Value targets = arrayValue();
    for (const MacroTarget& t : m.targets) {
        json::Value item = objectValue();
        add(item, "param", json::stringValue(t.param));
        add(item, "at0", json::numberValue(t.at0));
        add(item, "at1", json::numberValue(t.at1));
        targets.arr.push_back(std::move(item));
    }
    add(v, "targets", std::move(targets));
    return v;
}

// Appends to the macros already in the list; callers pass an empty one.
void readMacros(const json::Value& list, std::vector<Macro>& macros)
{
    for (const json::Value& item : list.arr) {
        // The limit skips rather than stops, so only the first four accepted macros survive;
        // non-object items are dropped.
        if (item.kind != json::Kind::Object || macros.size() >= 4)
            continue;
        const json::Value* nameValue = item.get("name");
        const std::string name = isString(nameValue) ? nameValue->str : std::string();
        // A name macroNameIndex rejects, or one already taken by an earlier macro, drops the whole
        // item: the first macro of a name wins.
        if (macroNameIndex(name) < 0 ||
            std::any_of(macros.begin(), macros.end(), [&](const Macro& m) { return m.name == name; }))
            continue;
        Macro m;
        m.name = name;
        // A missing or non-number value gives 0.5; any value is clamped to 0..1.
        m.value = clampTo(numberOr(item.get("value"), 0.5), 0.0, 1.0);
        const json::Value* targets = item.get("targets");
        if (targets && targets->kind == json::Kind::Array) {
            for (const json::Value& t : targets->arr) {
                const json::Value* param = t.get("param");
                // A target without a string param is dropped; missing at0 or at1 become 0.0, and
                // both are clamped to 0..1.
                if (!isString(param))
                    continue;
                m.targets.push_back({param->str, clampTo(numberOr(t.get("at0"), 0.0), 0.0, 1.0),
                                     clampTo(numberOr(t.get("at1"), 0.0), 0.0, 1.0)});
            }
        }
        macros.push_back(std::move(m));
    }
}

} // namespace

std::string toJson(const SoundPreset& sound)
{
    // A sound with all pads centred and no overrides is written as version 1 without pad members,
    // so older readers still open it; anything else needs version 2.
    const bool plain = atCentre(sound.pads) && sound.padOverrides.empty();
    json::Value v = objectValue();
    add(v, "format", json::stringValue("tavrin8.sound"));
    add(v, "version", json::numberValue(plain ? 1 : 2));
    add(v, "name", json::stringValue(sound.name));
    add(v, "engine", json::stringValue(sound.engine));
    add(v, "tags", stringArray(sound.tags));
    json::Value params = objectValue();
    for (const auto& [id, value] : sound.params)
        add(params, id, json::numberValue(value));
    add(v, "params", std::move(params));
    json::Value macros = arrayValue();
    for (const Macro& m : sound.macros)
        macros.arr.push_back(macroToJson(m));
    add(v, "macros", std::move(macros));
    if (!plain) {
        add(v, "pads", padsToJson(sound.pads));
        // Pads go in whenever the file is version 2, overrides only when there are any.
        if (!sound.padOverrides.empty())
            add(v, "padOverrides", overridesToJson(sound.padOverrides));
    }
    // Indented by two spaces, with a closing newline for a clean text file.
    return json::stringify(v, 2) + "\n";
}

bool fromJson(const std::string& text, SoundPreset& out, std::string* error)
{
    // The message is stored only when the caller asked for one; the lambda returns false so each
    // check can end with return fail(...).
    auto fail = [error](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    json::Value doc;
    std::string message;
    if (!openDocument(text, "tavrin8.sound", "not a Tavrin 8 sound preset", doc, message))
        return fail(message);
    const json::Value* version = doc.get("version");
    const double versionNumber = numberOr(version, 0.0);
    // A missing version fails, and so does any version above 2: version 3 is refused as coming
    // from a newer Tavrin.
    if (!version || versionNumber > 2.0)
        return fail("a preset from a newer Tavrin (format version " +
                    json::jsNumber(versionNumber) + ")");

    // Everything is built in a local sound, so out stays untouched on every failure.
    SoundPreset s;
    const json::Value* name = doc.get("name");
    if (!isString(name))
        return fail("name: missing");
    s.name = name->str;
    const json::Value* engine = doc.get("engine");
    if (!isString(engine))
        return fail("engine: missing");
    const auto& ids = engineIds();
    // The engine id must be one the engine factory lists; any other id fails the whole file.
    if (std::find(ids.begin(), ids.end(), engine->str) == ids.end())
        return fail("engine: unknown \"" + engine->str + "\"");
    s.engine = engine->str;

    const json::Value* tags = doc.get("tags");
    // Tags that are not strings are dropped without failing the file.
    if (tags && tags->kind == json::Kind::Array)
        for (const json::Value& t : tags->arr)
            if (t.kind == json::Kind::String)
                s.tags.push_back(t.str);
    const json::Value* params = doc.get("params");
    // Only number values are kept, clamped to 0..1; unknown ids are kept too, to be skipped later
    // when an engine is given the values.
    if (params && params->kind == json::Kind::Object)
        for (const auto& [id, value] : params->obj)
            if (value.kind == json::Kind::Number)
                s.params[id] = clampTo(value.num, 0.0, 1.0);
    const json::Value* macros = doc.get("macros");
    if (macros && macros->kind == json::Kind::Array)
        readMacros(*macros, s.macros);
    // Absent pad members leave the defaults; what the pad readers accept is their own rule.
    if (const json::Value* pads = doc.get("pads"))
        padsFromJson(*pads, s.pads);
    if (const json::Value* overrides = doc.get("padOverrides"))
        overridesFromJson(*overrides, s.padOverrides);

    out = std::move(s);
    return true;
}

std::string fileNameFor(const SoundPreset& sound)
{
    std::string name = sound.name;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return name + ".json";
}

} // namespace tv8::synths
