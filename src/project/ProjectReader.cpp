// The project reader: the checks before reading, the report, the member readers
// and the reading of the whole file in its fixed order.
#include "project/ProjectReader.h"

#include <cmath>
#include <utility>

#include "project/ProjectReadSteps.h"
#include "project/WholeNumber.h"

namespace tv8::project {
namespace {

using tv8::json::Kind;
using tv8::json::Value;

// The root members read by name; readExtensions moves every other root member into extensions.
const char* const kKnownRootMembers[] = {"format", "version", "meta", "music", "editor", "extensions"};

bool knownRootMember(const std::string& name)
{
    for (const char* k : kKnownRootMembers)
        if (name == k)
            return true;
    return false;
}

// The first failed check before anything is read, or an empty text.
std::string checkRoot(const Value& root)
{
    if (root.kind != Kind::Object)
        return "not a project: the file is not a JSON object";
    const Value* format = root.get("format");
    if (!format || format->kind != Kind::String || format->str != "tavrin8-project")
        return "not a Tavrin 8 project (format is not \"tavrin8-project\")";
    const Value* version = root.get("version");
    // The negated comparison also rejects NaN, and the floor test rejects fractions, so 1.5 fails
    // here while 2 passes on to the newer-version message.
    if (!version || version->kind != Kind::Number || !(version->num >= 1) || std::floor(version->num) != version->num)
        return "the project's version is missing or unreadable";
    // After the checks above only 1 gets through, so every whole number above 1 is refused as too
    // new.
    if (version->num > 1)
        return "this project was made by a newer Tavrin (format " + tv8::json::jsNumber(version->num) +
               "); this one reads up to format 1";
    const Value* music = root.get("music");
    const Value* slots = music && music->kind == Kind::Object ? music->get("slots") : nullptr;
    // Exactly four entries are required because readMusic indexes the array by the four slots with
    // no size test of its own; each entry's kind is checked there.
    if (!slots || slots->kind != Kind::Array || slots->arr.size() != 4)
        return "the project has no four slots (music.slots)";
    return {};
}

void readMeta(const Value& root, const Meta& defaults, Meta& meta, Reader& r)
{
    // With no meta object the function returns here and the meta keeps the defaults' engine
    // versions.
    const Value* m = r.obj(&root, "meta", "");
    if (!m)
        return;
    r.text(m, "name", "meta", meta.name);
    r.text(m, "created", "meta", meta.created);
    r.text(m, "modified", "meta", meta.modified);
    r.text(m, "app", "meta", meta.app);
    r.text(m, "migratedFrom", "meta", meta.migratedFrom);
    // These start at 1, not at the defaults, so a meta without an engine object is taken as model
    // 1 whatever this system's versions are.
    double drums = 1;
    double seq = 1;
    if (const Value* engine = r.obj(m, "engine", "meta")) {
        r.num(engine, "drums", "meta.engine", drums);
        r.num(engine, "seq", "meta.engine", seq);
    }
    const std::int32_t fileDrums = toWhole(drums);
    const std::int32_t fileSeq = toWhole(seq);
    // Warns only when the file's version is above this system's; either way the file's versions
    // are stored in the meta below.
    const auto newer = [&](const char* model, std::int32_t file, std::int32_t ours) {
        if (ours < file)
            r.warn(std::string("made with a newer ") + model + " model (" + tv8::json::jsNumber(file) + " > " +
                   tv8::json::jsNumber(ours) + "): it may sound different here");
    };
    newer("drum", fileDrums, defaults.engineDrums);
    newer("sequencer", fileSeq, defaults.engineSeq);
    meta.engineDrums = fileDrums;
    meta.engineSeq = fileSeq;
}

void readLoop(const Value& music, Music& m, Reader& r)
{
    const Value* loop = music.get("loop");
    if (!loop || loop->kind != Kind::Object)
        return;
    double from = m.loopFrom;
    double to = m.loopTo;
    r.num(loop, "from", "music.loop", from);
    r.num(loop, "to", "music.loop", to);
    // Rounded and clamped as doubles, so no value of the file reaches a conversion.
    const auto fit = [](double x) {
        const double w = roundWhole(x);
        return w < 1 ? 1.0 : w > 16 ? 16.0 : w;
    };
    from = fit(from);
    to = fit(to);
    if (from > to)
        std::swap(from, to);
    m.loopFrom = from;
    m.loopTo = to;
}

void readMusic(const Value& music, const Project& defaults, Music& m, Reader& r)
{
    // tempo, clockDiv and, below, master take any finite number; no range is applied here.
    r.num(&music, "tempo", "music", m.tempo);
    r.num(&music, "clockDiv", "music", m.clockDiv);
    r.flag(&music, "chain", "music", m.chain);
    readLoop(music, m, r);
    if (const Value* key = r.obj(&music, "key", "music")) {
        // No range is enforced; toWhole only keeps the conversion defined.
        double root = m.keyRoot;
        double scale = m.keyScale;
        r.num(key, "root", "music.key", root);
        r.num(key, "scale", "music.key", scale);
        m.keyRoot = toWhole(root);
        m.keyScale = toWhole(scale);
    }
    if (const Value* mix = r.obj(&music, "mix", "music"))
        r.num(mix, "master", "music.mix", m.master);

    const Value& slots = *music.get("slots"); // checked before reading
    for (std::size_t i = 0; i < m.slots.size(); ++i) {
        const std::string path = "music.slots[" + std::to_string(i) + "]";
        // A slot entry that is not an object leaves the default slot in place and warns.
        if (slots.arr[i].kind == Kind::Object)
            m.slots[i] = slotOf(slots.arr[i], defaults.music.slots[i], r, path);
        else
            r.warn(path + ": unreadable, default used");
    }

    m.drums = drumsOf(music, defaults.music.drums, r);

    // Lanes come from the file alone: the defaults' lanes are dropped even when the file has no
    // automation.
    m.lanes.clear();
    if (const Value* automation = r.obj(&music, "automation", "music"))
        if (const Value* lanes = r.arr(automation, "lanes", "music.automation"))
            for (const Value& e : lanes->arr) {
                const Value* id = e.get("id");
                // A lane needs a text id to be kept; its other members fall back to Lane's own
                // defaults, not to the default record's lanes, and their warnings use the path
                // "lane".
                if (!id || id->kind != Kind::String) {
                    r.warn("music.automation: a lane without an id, left out");
                    continue;
                }
                Lane lane;
                r.text(&e, "id", "lane", lane.id);
                r.text(&e, "mode", "lane", lane.mode);
                r.num(&e, "hue", "lane", lane.hue);
                r.text(&e, "color", "lane", lane.color);
                m.lanes.push_back(std::move(lane));
            }

    // random is copied whole, with no check of its members.
    if (const Value* random = r.obj(&music, "random", "music"))
        m.random = *random;
}

void readEditor(const Value& root, Editor& e, Reader& r)
{
    const Value* ed = r.obj(&root, "editor", "");
    if (!ed)
        return;
    // Range-checked while still a double.
    double active = e.activeSlot;
    r.num(ed, "activeSlot", "editor", active);
    active = roundWhole(active);
    // A rounded value outside 0 to 3, say 4 or -1, becomes 0 rather than the default's active
    // slot, and without a warning.
    e.activeSlot = active >= 0 && active <= 3 ? static_cast<std::int32_t>(active) : 0;
    r.num(ed, "editingSeq", "editor", e.editingSeq);
    r.num(ed, "selectedStep", "editor", e.selectedStep);
    if (const Value* sel = r.obj(ed, "selection", "editor")) {
        r.num(sel, "lo", "editor.selection", e.selectionLo);
        r.num(sel, "hi", "editor.selection", e.selectionHi);
    }
    if (const Value* view = r.arr(ed, "view", "editor"))
        for (std::size_t i = 0; i < e.slots.size() && i < view->arr.size(); ++i) {
            const Value& v = view->arr[i];
            if (v.kind == Kind::String && (v.str == "orig" || v.str == "cap" || v.str == "build"))
                e.slots[i].view = v.str;
        }
    if (const Value* gen = r.obj(ed, "generator", "editor")) {
        r.num(gen, "val", "editor.generator", e.generatorVal);
        r.num(gen, "en", "editor.generator", e.generatorEn);
    }
    r.flag(ed, "drumSync", "editor", e.drumSync);
}

void readExtensions(const Value& root, Value& extensions, Reader& r)
{
    // Reset to an empty object first, so the defaults' extensions never reach the read record; a
    // file extensions member of another kind is dropped silently.
    extensions = Value{};
    extensions.kind = Kind::Object;
    if (const Value* ext = root.get("extensions"); ext && ext->kind == Kind::Object)
        extensions = *ext;
    // Unknown root members are added after the file's own extensions object is copied, each with a
    // warning, so they are kept with the record rather than lost.
    for (const auto& [name, value] : root.obj) {
        if (knownRootMember(name))
            continue;
        extensions.set(name, value);
        r.warn("\"" + name + "\": not known to this Tavrin, kept as it is");
    }
}

} // namespace

void Report::fail(std::string text)
{
    failures.push_back(std::move(text));
    // Every failure clears ok, so a report that has failed once stays failed.
    ok = false;
}

void Report::warn(std::string text)
{
    warnings.push_back(std::move(text));
}

// ------ Member readers

const Value* Reader::given(const Value* o, const std::string& member)
{
    // The common filter of all five getters: a null or non-object container, a missing member and
    // JSON null all give null, which each getter takes as keeping the value silently.
    if (!o || o->kind != Kind::Object)
        return nullptr;
    const Value* m = o->get(member);
    return m && m->kind != Kind::Null ? m : nullptr;
}

void Reader::wrongKind(const std::string& member, const std::string& path, const char* complaint)
{
    // At the root the path is empty, so the warning starts with the member alone, as in "meta: not
    // an object, default used".
    report.warn((path.empty() ? member : path + "." + member) + ": " + complaint + ", default used");
}

const Value* Reader::obj(const Value* o, const std::string& member, const std::string& path)
{
    const Value* m = given(o, member);
    if (!m)
        return nullptr;
    if (m->kind != Kind::Object) {
        wrongKind(member, path, "not an object");
        return nullptr;
    }
    return m;
}

void Reader::text(const Value* o, const std::string& member, const std::string& path, std::string& value)
{
    if (const Value* m = given(o, member)) {
        if (m->kind == Kind::String)
            value = m->str;
        else
            wrongKind(member, path, "not text");
    }
}

void Reader::num(const Value* o, const std::string& member, const std::string& path, double& value)
{
    if (const Value* m = given(o, member)) {
        // Infinities and NaN count as the wrong kind, so they warn and the value keeps its
        // default.
        if (m->kind == Kind::Number && std::isfinite(m->num))
            value = m->num;
        else
            wrongKind(member, path, "not a number");
    }
}

void Reader::flag(const Value* o, const std::string& member, const std::string& path, bool& value)
{
    if (const Value* m = given(o, member)) {
        if (m->kind == Kind::Bool)
            value = m->b;
        else
            wrongKind(member, path, "not true/false");
    }
}

const Value* Reader::arr(const Value* o, const std::string& member, const std::string& path)
{
    const Value* m = given(o, member);
    if (!m)
        return nullptr;
    if (m->kind != Kind::Array) {
        wrongKind(member, path, "not a list");
        return nullptr;
    }
    return m;
}

// ------ The file

Report fromJson(const Value& root, const Project& defaults, Project& out)
{
    Report report;
    // Every check runs before any reading, so a failed check returns with ok false and out
    // untouched.
    if (std::string failure = checkRoot(root); !failure.empty()) {
        report.fail(std::move(failure));
        return report;
    }
    Reader r(report);
    // Reading works on a copy of the defaults and moves it into out only at the end; warnings
    // gathered on the way never stop the read.
    Project w = defaults;
    readMeta(root, defaults.meta, w.meta, r);
    readMusic(*root.get("music"), defaults, w.music, r);
    readEditor(root, w.editor, r);
    readExtensions(root, w.extensions, r);
    out = std::move(w);
    report.ok = true;
    return report;
}

Report load(const std::string& text, const Project& defaults, Project& out)
{
    Value root;
    std::string error;
    // A parse failure is reported like a failed check: out is untouched, and the parser's message
    // is added when it gives one.
    if (!tv8::json::parse(text, root, &error)) {
        Report report;
        report.fail(error.empty() ? "the file is not readable JSON" : "the file is not readable JSON (" + error + ")");
        return report;
    }
    return fromJson(root, defaults, out);
}

} // namespace tv8::project
