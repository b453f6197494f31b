// The bridge between the live hub and the project file: capturing the work into a record,
// putting a record in place with a report, the factory record from a private hub, opening
// project text over it, and the stamped record a save writes. A record is put in place through the
// session reader; only what the session does not carry (mix, tempo, drums, echo, meta) is
// applied here.
// Every function here runs with the hub's lock held.
#include "app/files/Files.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "app/automation/Automation.h"
#include "app/base/Bake.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/PrivateHub.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Segment.h"
#include "project/Project.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "project/SessionRead.h"
#include "sounds/DrumSettings.h"
#include "sounds/SlotSound.h"

namespace tv8::app {

using json::Kind;
using json::Value;

namespace {

// These knob ids are captured into the record's drum echo map and set again on apply.
const char* const kEchoKnobIds[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone",
                                    "knobDrumEchoWow", "knobDrumEchoWet", "knobDrumEchoOn"};

// A deep copy: the record is serialized and rendered outside the hub lock, so it must share
// nothing mutable with the live hub.
model::PatternRow cloneSong(const model::PatternRow& song)
{
    // An empty (null) pattern stays null in the copy.
    model::PatternRow out;
    out.reserve(song.size());
    for (const auto& p : song)
        out.push_back(p ? model::jsonClone(*p) : nullptr);
    return out;
}

Value songJson(const model::PatternRow& song)
{
    return project::session::songToJson(song);
}

// Any value that is not an object, such as null or an array, is replaced by an empty object, so
// later code can always treat it as one.
Value objectOrEmpty(const Value& v)
{
    if (v.kind == Kind::Object)
        return v;
    Value o;
    o.kind = Kind::Object;
    return o;
}

// Whole numbers for the record's key; a value that is not one in the int range gives 0.
std::int32_t whole(double x)
{
    // Truncation goes toward zero: 3.9 gives 3 and -2.5 gives -2. A value of 3e9 gives 0, and so
    // does NaN, because both comparisons fail for it.
    const double t = std::trunc(x);
    return t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<std::int32_t>(t) : 0;
}

// A boolean member gives 1 or 0, a number gives its value, and a missing member or any other kind
// gives 0.
double genMember(const Value& gen, const char* key)
{
    const Value* v = gen.get(key);
    if (!v)
        return 0;
    if (v->kind == Kind::Bool)
        return v->b ? 1 : 0;
    return v->kind == Kind::Number ? v->num : 0;
}

// Only the on, era, bits and rate fields are compared.
bool sameChip(const mix::DrumChipState& a, const mix::DrumChipState& b)
{
    return a.on == b.on && a.era == b.era && a.bits == b.bits && a.rate == b.rate;
}

// The record as a session document (the session reader's form).
Value sessionOf(const project::Project& r)
{
    Value doc;
    auto num = [](double v) { return json::numberValue(v); };
    doc.set("v", num(1));
    doc.set("activeSlot", num(r.editor.activeSlot));
    doc.set("bpm", num(r.music.tempo));
    doc.set("clockDiv", num(r.music.clockDiv));
    doc.set("keyRoot", num(r.music.keyRoot));
    doc.set("keyScale", num(r.music.keyScale));
    doc.set("editingSeq", num(r.editor.editingSeq));
    doc.set("selectedStep", num(r.editor.selectedStep));
    doc.set("selLo", num(r.editor.selectionLo));
    doc.set("selHi", num(r.editor.selectionHi));
    // The session document is always written as not playing, so putting a record in place never
    // starts playback.
    doc.set("playing", json::boolValue(false));
    doc.set("drumSync", json::boolValue(r.editor.drumSync));
    Value gen;
    gen.set("val", num(r.editor.generatorVal));
    gen.set("en", num(r.editor.generatorEn));
    doc.set("gen", std::move(gen));
    Value lanes;
    lanes.kind = Kind::Array;
    for (const project::Lane& l : r.music.lanes) {
        Value o;
        o.set("id", json::stringValue(l.id));
        o.set("mode", json::stringValue(l.mode));
        o.set("hue", num(l.hue));
        o.set("color", json::stringValue(l.color));
        lanes.arr.push_back(std::move(o));
    }
    doc.set("lanes", std::move(lanes));
    Value slots;
    slots.kind = Kind::Array;
    for (std::size_t i = 0; i < 4; ++i) {
        const project::Slot& s = r.music.slots[i];
        Value o;
        o.set("role", json::stringValue(s.role));
        // Only sound parts that are objects are written; any others are left out of the slot's
        // entry.
        const std::pair<const char*, const Value*> sound[] = {
            {"sound", &s.sound}, {"voice", &s.voice}, {"chip", &s.chip}, {"reverb", &s.reverb}};
        for (const auto& [key, v] : sound)
            if (v->kind == Kind::Object)
                o.set(key, *v);
        o.set("muted", json::boolValue(s.mute));
        o.set("solo", json::boolValue(s.solo));
        o.set("off", json::boolValue(s.off));
        o.set("vol", num(s.vol));
        o.set("single", json::boolValue(s.single));
        o.set("song", songJson(s.sets.original));
        Value st;
        st.set("src", json::stringValue(s.sets.playing));
        st.set("view", json::stringValue(r.editor.slots[i].view));
        st.set("captured", songJson(s.sets.captured));
        st.set("build", songJson(s.sets.build));
        st.set("recLock", json::boolValue(s.sets.recLock));
        // A segments value that is not an array is written as an empty array.
        Value segs = s.sets.form.segments;
        if (segs.kind != Kind::Array) {
            segs = Value{};
            segs.kind = Kind::Array;
        }
        st.set("segments", std::move(segs));
        Value sig;
        sig.kind = Kind::Array;
        for (const std::string& t : s.sets.form.renderSig)
            sig.arr.push_back(json::stringValue(t));
        st.set("renderSig", std::move(sig));
        st.set("from16", json::boolValue(s.sets.form.from16));
        o.set("sets", std::move(st));
        slots.arr.push_back(std::move(o));
    }
    doc.set("slots", std::move(slots));
    return doc;
}

} // namespace

// ------ Capture

project::Project Files::projectCapture()
{
    project::Project r;
    r.meta = projectMeta;
    // Extensions and random state come from the last record put in place, so a capture gives them
    // back unchanged.
    r.extensions = objectOrEmpty(carriedExtensions);

    project::Music& m = r.music;
    m.random = objectOrEmpty(carriedRandom);
    m.tempo = hub.tempo().bpm();
    m.clockDiv = hub.tempo().clockDiv();
    m.chain = hub.selection().nextChain();
    m.loopFrom = hub.selection().loopLo();
    m.loopTo = hub.selection().loopHi();
    m.keyRoot = whole(hub.edit().keyRoot());
    m.keyScale = whole(hub.edit().keyScale());
    m.master = hub.panel().instrumentMaster();

    for (std::size_t i = 0; i < 4; ++i) {
        const TavrinSlot& s = hub.slots[i];
        project::Slot& o = m.slots[i];
        o.role = s.name;
        o.sound = synths::soundToJson(s.sound);
        o.voice = synths::voiceToJson(s.voice);
        o.chip = synths::chipToJson(s.chip);
        o.reverb = synths::reverbToJson(s.reverb);
        o.vol = s.volume;
        o.mute = s.muted;
        o.solo = s.soloed;
        o.off = s.off;
        o.single = s.single;
        // Every song is deep-copied, so the record can be used after the lock is released.
        o.sets.original = cloneSong(s.song);
        // A slot with no sets gets fresh captured and build sets and no segments; its editor view
        // is left at the record's default.
        if (s.sets) {
            const seq::Sets& st = *s.sets;
            o.sets.captured = cloneSong(st.captured);
            o.sets.build = cloneSong(st.build);
            o.sets.form.segments.arr.clear();
            for (const seq::Segment& g : st.segments)
                o.sets.form.segments.arr.push_back(seq::toJson(g));
            o.sets.form.renderSig = st.renderSig;
            o.sets.form.from16 = st.from16;
            o.sets.playing = st.src;
            o.sets.recLock = st.recLock;
            r.editor.slots[i].view = st.view;
        } else {
            o.sets.captured = model::freshSet();
            o.sets.build = model::freshSet();
        }
    }

    project::Drums& d = m.drums;
    d.volume = hub.drums().drumVolume();
    d.mute = hub.drums().drumMuted();
    d.solo = hub.drums().drumSolo();
    for (std::size_t j = 0; j < d.voices.size(); ++j) {
        d.voices[j].params = hub.drums().params()[j];
        d.voices[j].fm = hub.drums().fm()[j];
        d.voices[j].mute = hub.drums().mutes()[j];
        d.voices[j].solo = hub.drums().solos()[j];
    }
    d.kit = hub.drums().kitName();
    // The chip is written only when it differs from the default chip, so a record with an
    // untouched chip keeps the record's default there.
    if (!sameChip(hub.drums().chip(), synths::drumChipFromJson(nullptr)))
        d.chip = synths::drumChipToJson(hub.drums().chip());
    d.echo.clear();
    for (const char* id : kEchoKnobIds)
        if (const Knob* k = hub.knobs().knob(id))
            d.echo[id] = k->value;

    for (const model::AutoLane& l : hub.automation().lanes())
        m.lanes.push_back(project::Lane{l.param, l.mode, l.hue, l.color});

    project::Editor& e = r.editor;
    e.activeSlot = hub.activeSlot;
    e.editingSeq = hub.editingSeq;
    e.selectedStep = hub.selectedStep;
    e.selectionLo = hub.selection().selLo();
    e.selectionHi = hub.selection().selHi();
    e.drumSync = hub.transport().drumSync();
    const Value gen = hub.gen().genSettingsJson();
    e.generatorVal = genMember(gen, "val");
    e.generatorEn = genMember(gen, "en");
    return r;
}

// ------ Apply

project::Report Files::projectApply(const project::Project& record)
{
    project::Report report;
    // Warnings leave ok true; only the failure below sets it to false.
    report.ok = true;
    const project::Music& m = record.music;

    // These checks only warn: the lanes and segments are still passed on in the session document.
    for (const project::Lane& l : m.lanes)
        if (!hub.automation().params().count(l.id))
            report.warn("music.automation: lane \"" + l.id + "\" is not a parameter here, left out");
    for (std::size_t n = 0; n < 4; ++n) {
        const Value& segs = m.slots[n].sets.form.segments;
        if (segs.kind != Kind::Array)
            continue;
        for (const Value& e : segs.arr) {
            seq::Segment g;
            if (!seq::fromJson(e, g))
                report.warn("music.slots[" + std::to_string(n + 1) +
                            "].sets.form: a segment is unreadable, left out");
        }
    }

    projectForget();
    // On failure this returns before the mix, tempo, drums and meta are applied.
    if (!sessionFromJson(sessionOf(record))) {
        report.fail("the project could not be put in place");
        report.ok = false;
        return report;
    }
    hub.mix().tv8SyncChains({true, true, true, true});
    for (const std::string& line : hub.edit().bakeReport())
        report.warn(line + ": DIV turned into its notes (it plays the same)");
    for (std::size_t n = 0; n < 4; ++n) {
        model::PatternRow& song = hub.slots[n].song;
        for (std::size_t j = 0; j < song.size(); ++j)
            if (song[j] && tv8BakeXf(*song[j]))
                report.warn("music.slots[" + std::to_string(n + 1) + "] P" + std::to_string(j + 1) +
                            ": ORIGINAL's DIV / DENSITY turned into its notes (it plays the same)");
    }

    for (int i = 0; i < 4; ++i)
        hub.mix().setSlotGain(i);
    hub.mix().saveSlotMix();
    hub.panel().setInstrumentMaster(m.master);
    hub.panel().releaseBend();
    hub.panel().sendModWheel(0, false);
    hub.panel().setSustain(false, false);

    hub.tempo().setTempo(m.tempo);
    hub.tempo().setClockDiv(m.clockDiv);
    // toggleChain flips the chain, so it is called only when the hub's chain differs from the
    // record's.
    if (hub.selection().nextChain() != m.chain)
        hub.selection().toggleChain();
    // The tick code indexes patterns with the LOOP ends: a record built in code gets the
    // range's own rule, which changes nothing for one the reader or a capture made.
    hub.selection().setLoopRange(m.loopFrom, m.loopTo);

    const project::Drums& d = m.drums;
    hub.drums().putDrumMuted(d.mute);
    // The drum mute and solo flags are also stored as the raw values "1" and "0".
    hub.persistRaw("drumMuted", d.mute ? "1" : "0");
    hub.drums().putDrumSolo(d.solo);
    hub.persistRaw("drumSolo", d.solo ? "1" : "0");
    hub.drums().setDrumVolume(d.volume);
    for (int j = 0; j < model::kDrumLaneCount; ++j) {
        const project::DrumVoice& v = d.voices[static_cast<std::size_t>(j)];
        hub.drums().drumSetParam(j, "level", v.params.level);
        hub.drums().drumSetParam(j, "tune", v.params.tune);
        hub.drums().drumSetParam(j, "tone", v.params.tone);
        hub.drums().drumSetParam(j, "decay", v.params.decay);
        hub.drums().drumSetParam(j, "send", v.params.send);
        mix::DrumFmState fm = v.fm;
        // The FM engine is always set to kDrumFm, whatever the record holds.
        fm.engine = mix::kDrumFm;
        hub.drums().putFm(j, fm);
        hub.drums().putVoiceMute(j, v.mute);
        hub.drums().putVoiceSolo(j, v.solo);
        hub.drums().drumPushVoice(j);
    }
    hub.drums().putSelectedVoice(0);
    // A chip that is not an object falls back to the default chip, the same one capture compares
    // against.
    hub.drums().setDrumChip(synths::drumChipFromJson(d.chip.kind == Kind::Object ? &d.chip : nullptr));
    hub.drums().putKitName(d.kit);
    hub.drums().drumFmSave();
    for (const auto& [id, value] : d.echo)
        if (Knob* k = hub.knobs().knob(id))
            k->set(value, false);
    // Mutes are applied once, after every slot and voice mute and solo value has been set.
    hub.applyMutes();
    // The rewind also selects pattern 1; the record's editor state is kept, so that a
    // project opens on the pattern and selection it was saved with.
    const double editing = hub.editingSeq, step = hub.selectedStep, lo = hub.selection().selLo(), hi = hub.selection().selHi();
    hub.resetSequencer();
    hub.editingSeq = editing;
    hub.selectedStep = step;
    hub.selection().setPatternSelection(lo, hi);

    // The meta and carried values are stored only after the hub is in place, so the next capture
    // returns them.
    projectMeta = record.meta;
    carriedExtensions = objectOrEmpty(record.extensions);
    carriedRandom = objectOrEmpty(m.random);

    hub.hooks.drumFmPaintPanel();
    hub.hooks.renderAutoLanes();
    hub.hooks.paintSlots();
    hub.renderAll();
    // The session is saved last, once everything above has been applied.
    sessionSave();
    return report;
}

// ------ Factory, open and text

project::Project Files::projectFactory()
{
    project::Project r;
    {
        // The private hub lives only in this block, so it is destroyed before the record is
        // returned; the meta, extensions and random state are then cleared.
        PrivateHub fresh(hub.random);
        r = fresh.hub.files().projectCapture();
    }
    r.meta = project::Meta{};
    r.extensions = objectOrEmpty(Value{});
    r.music.random = objectOrEmpty(Value{});
    return r;
}

project::Report Files::projectOpen(const std::string& text)
{
    project::Project record;
    // A new factory record is built for each open and passed to the loader along with the text.
    const project::Project factory = projectFactory();
    project::Report report = project::load(text, factory, record);
    // A load failure returns before anything in the hub changes.
    if (!report.ok)
        return report;
    project::Report applied = projectApply(record);
    // The loader's failures and warnings come first in the report, followed by those from the
    // apply.
    report.ok = applied.ok;
    report.failures.insert(report.failures.end(), applied.failures.begin(), applied.failures.end());
    report.warnings.insert(report.warnings.end(), applied.warnings.begin(), applied.warnings.end());
    return report;
}

project::Project Files::projectForSave(const std::string& name, const std::string& now, const std::string& app)
{
    project::Project r = projectCapture();
    project::Meta& m = r.meta;
    m.name = name;
    // The creation stamp is kept from the current meta, which was set by the last apply or the
    // last projectSaved; it is set only when empty.
    if (m.created.empty())
        m.created = now;
    m.modified = now;
    m.app = app;
    m.engineDrums = 1;
    m.engineSeq = 1;
    // The saved file records no migration source.
    m.migratedFrom.clear();
    return r;
}

void Files::projectSaved(const project::Meta& stamped)
{
    // Storing the stamped meta lets the next save keep its creation stamp.
    projectMeta = stamped;
}

} // namespace tv8::app
