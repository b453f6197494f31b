/*
 * Builds the records, JSON values and file texts that the project reader and writer tests share.
 * factoryLike is the base record, and busyPattern and busyProject layer values over it for every
 * part of the format, chosen so that writing, reading and writing again gives the same bytes. A
 * test changes a file by parsing it, editing the tree through at() and stringifying it again in
 * edited(); parsed() and object() build the small values those edits put in. projectDataPath and
 * readProjectData find and read the committed texts under the directory named by
 * TV8_TEST_DATA_DIR.
 */
#pragma once
// Records and files shared by the project tests: a record shaped like the hub's
// factory project, a busy one that uses every part of the format, and access to
// the committed texts in tests/data/project.
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "model/Json.h"
#include "model/Pattern.h"
#include "model/PatternJson.h"
#include "model/Segment.h"
#include "project/Project.h"
#include "project/ProjectWriter.h"

namespace tv8test {

using tv8::json::Kind;
using tv8::json::Value;
using tv8::json::boolValue;
using tv8::json::numberValue;
using tv8::json::stringValue;

// TV8_TEST_DATA_DIR must be defined as text when this is compiled.
inline std::string projectDataPath(const std::string& name)
{
    return std::string(TV8_TEST_DATA_DIR) + "/project/" + name;
}

inline std::string readProjectData(const std::string& name)
{
    // Binary mode keeps the stored line endings, so byte comparisons with writer output hold on
    // every platform. A file that cannot be opened reads as an empty string.
    std::ifstream in(projectDataPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Value parsed(const std::string& text)
{
    Value v;
    // Meant only for texts known to parse: the result is not checked and no error text is asked
    // for.
    tv8::json::parse(text, v, nullptr);
    return v;
}

inline Value object(std::initializer_list<std::pair<const char*, Value>> members)
{
    Value o;
    // The kind is set first, so an empty list still gives an empty object.
    o.kind = Kind::Object;
    for (const auto& [k, v] : members)
        o.set(k, v);
    return o;
}

// The default record with what the hub's factory project adds: roles, sixteen
// patterns in every song and the six drum echo settings. Project{} itself has
// empty songs, which a reader fills with warnings.
inline tv8::project::Project factoryLike()
{
    tv8::project::Project p;
    // The slot order of the roles, which tests read back, e.g. slot 1 is CHORDS.
    const char* roles[] = {"BASS", "CHORDS", "LEAD", "PAD"};
    for (int i = 0; i < 4; ++i) {
        auto& s = p.music.slots[static_cast<std::size_t>(i)];
        s.role = roles[i];
        s.sets.original = tv8::model::freshSet();
        s.sets.captured = tv8::model::freshSet();
        s.sets.build = tv8::model::freshSet();
    }
    // Wet and On are 0, so echo starts off. The reader tests expect Fb 0.35 whenever a file leaves
    // it out or gives the wrong kind.
    p.music.drums.echo = {{"knobDrumEchoDiv", 3},   {"knobDrumEchoFb", 0.35},  {"knobDrumEchoTone", 0.5},
                          {"knobDrumEchoWow", 0.2}, {"knobDrumEchoWet", 0},    {"knobDrumEchoOn", 0}};
    return p;
}

inline tv8::model::Note note(double s, double l, double p, double v, double r = 0)
{
    tv8::model::Note n;
    n.s = s;
    n.l = l;
    n.p = p;
    n.v = v;
    n.r = r;
    return n;
}

// A pattern as the program makes it, so that writing, reading and writing
// again gives the same bytes: forward play, whole window numbers, lens PROB 100,
// snapshot notes without flags and ratchets only above 1.
inline std::shared_ptr<tv8::model::Pattern> busyPattern(int slot, int i, int notes, bool lens)
{
    auto p = tv8::model::makeDefaultSequence(i);
    // Each slot gets its own base of 36, 48, 60 or 72, used for steps[0] and for the note values
    // below.
    const double base = 36 + 12 * slot;
    // start 1..3, length 12..16 and loop 0..3 follow i, so neighbouring patterns differ from each
    // other and from the default.
    p->start = 1 + (i % 3);
    p->length = 12 + (i % 5);
    p->loop = i % 4;
    // One step per pattern, chosen by i % 16, gets stepLength 3.
    p->stepLength[static_cast<std::size_t>(i % 16)] = 3;
    p->part.steps[0] = base;
    p->part.steps[4] = 254;
    p->part.gateLength = 4.5;
    p->part.scale = slot % 3;
    p->part.noteOffset = slot - 1;
    p->part.accents[2] = true;
    p->part.slides[5] = true;
    p->part.velocities[3] = 0.625;
    p->part.usesNotes = notes > 0;
    for (int n = 0; n < notes; ++n) {
        // For n = 5 this gives note(5, 0.5, base + 11, 0.55, 2): 35 % 24 is 11, and every fifth
        // note has 2 as its last value, the rest 0.
        auto nn = std::make_shared<tv8::model::Note>(
            note(n % 16, 0.25 * (1 + n % 4), base + (n * 7) % 24, 0.3 + 0.05 * (n % 10), n % 5 == 0 ? 2 : 0));
        // Flags a live take leaves on notes; the writer strips them.
        nn->rec = n == 1;
        nn->_fresh = n == 2;
        p->part.notes.push_back(std::move(nn));
    }
    // Only slot 0 gets drum lanes: lane 0 on steps 0 and 8 with 0.7 on step 8, lane 7 on every
    // even step.
    if (slot == 0) {
        auto& bd = tv8::model::ensureDrumLane(p->drums, 0);
        bd.pattern[0] = bd.pattern[8] = true;
        bd.velocity[8] = 0.7;
        auto& ch = tv8::model::ensureDrumLane(p->drums, 7);
        for (int k = 0; k < 16; k += 2)
            ch.pattern[static_cast<std::size_t>(k)] = true;
    }
    // Patterns with i % 4 == 1 get a lane knobCutoff1..4 by slot, two set points and an extra
    // member kept as written.
    if (i % 4 == 1) {
        auto& lane = p->ensureAutoLane("knobCutoff" + std::to_string(slot + 1));
        lane.points[0] = 0.2;
        lane.points[15] = 0.9;
        lane.extra = object({{"mode", stringValue("smooth")}});
    }
    // Three undo snapshots, orig, one dump and a pending with only a seed. The snapshot notes
    // carry no flags, as the round trip requires.
    if (lens) {
        tv8::model::Xf xf;
        xf.density = 80;
        xf.seed = 7 + i;
        xf.div = 3;
        xf.divVel = {{0, 0.5}, {4, 1}};
        for (int u = 0; u < 3; ++u) {
            tv8::model::XfSnap s;
            s.notes = {note(0, 1, base, 0.8), note(4, 0.5, base + 7, 0.6, 3)};
            s.density = 90 - u;
            s.seed = u + 1;
            s.t = 10 + u;
            xf.undo.push_back(std::move(s));
        }
        xf.orig.emplace().notes = {note(0, 2, base, 1)};
        xf.dumps[2].emplace().notes = {note(1, 1, base + 3, 0.5)};
        xf.pending.emplace().seed = 4;
        p->xf = std::move(xf);
        tv8::model::ChaosState chaos;
        chaos.base = {note(0, 1, base, 0.9)};
        chaos.committed = chaos.base;
        // Only committed[0] is flagged, so committed differs from base and the writer must strip
        // the flag for bytes to match.
        chaos.committed[0]._fresh = true;
        chaos.seed = 99;
        chaos.vars[1] = tv8::model::ChaosVar{};
        chaos.undo = {chaos.base};
        p->chaos = std::move(chaos);
    }
    return p;
}

// Every part of the format in use. `notes` notes per pattern; `songLength`
// patterns per song (16 for a real project).
inline tv8::project::Project busyProject(int notes = 6, int songLength = 16)
{
    tv8::project::Project p = factoryLike();
    // Quotes and a backslash in the name put the writer's escaping into every round trip.
    p.meta.name = "Busy \"night\" \\ session";
    p.meta.created = "2026-03-01T10:00:00.000Z";
    p.meta.modified = "2026-03-02T11:30:00.000Z";
    p.meta.app = "Tavrin 8 0.1";
    p.meta.migratedFrom = "an older program";
    auto& m = p.music;
    m.tempo = 97.5;
    m.clockDiv = 3;
    m.keyRoot = 9;
    m.keyScale = 2;
    m.chain = true;
    m.loopFrom = 3;
    m.loopTo = 12;
    m.master = 85;
    for (int si = 0; si < 4; ++si) {
        auto& s = m.slots[static_cast<std::size_t>(si)];
        s.sound = object({{"format", stringValue("tavrin8.sound")},
                          {"version", numberValue(1)},
                          {"name", stringValue("Sound " + std::to_string(si))},
                          {"engine", stringValue(si == 1 ? "ulvara" : si == 2 ? "brown" : "vudid")},
                          {"tags", parsed("[\"bass\"]")},
                          {"params", parsed("{\"cutoff\":0.4}")},
                          {"macros", parsed("[]")}});
        s.voice = object({{"glide", numberValue(0.1 * si)}, {"octave", numberValue(-1)}});
        s.chip = object({{"on", boolValue(si % 2 == 0)}, {"arp", stringValue("up")}});
        s.reverb = object({{"mix", numberValue(0.25)}, {"size", numberValue(0.6)}});
        s.vol = 0.5 + 0.125 * si;
        s.mute = si == 1;
        s.solo = si == 2;
        s.off = si == 3;
        s.single = si == 0;
        // Each slot's three songs are rebuilt with songLength patterns. build gets notes / 2
        // notes, and only original patterns with i % 3 == 0 get lens data. busyProject(2, 1)
        // therefore gives one pattern per song, with one note in build.
        tv8::model::PatternRow* songs[] = {&s.sets.original, &s.sets.captured, &s.sets.build};
        for (int k = 0; k < 3; ++k) {
            songs[k]->clear();
            for (int i = 0; i < songLength; ++i)
                songs[k]->push_back(busyPattern(si, i, k == 2 ? notes / 2 : notes, k == 0 && i % 3 == 0));
        }
        tv8::seq::Segment seg;
        seg.at = 5;
        seg.kind = "playback";
        seg.src = 2;
        tv8::seq::Segment vary;
        vary.at = 9;
        vary.vary.emplace().energy = {0.5, -0.25};
        // An empty JSON array is needed before the two segments can be appended.
        s.sets.form.segments = parsed("[]");
        s.sets.form.segments.arr.push_back(tv8::seq::toJson(seg));
        s.sets.form.segments.arr.push_back(tv8::seq::toJson(vary));
        s.sets.form.renderSig[4] = "sig-5";
        s.sets.form.renderSig[8] = "sig-9";
        s.sets.form.from16 = si % 2 == 1;
        s.sets.playing = si == 1 ? "cap" : si == 2 ? "build" : "orig";
        s.sets.recLock = si == 3;
    }
    auto& d = m.drums;
    d.volume = 64;
    d.mute = true;
    d.solo = true;
    // All eleven voices get distinct values; mute falls on voices 0, 3, 6 and 9 and solo on voices
    // 0, 5 and 10.
    for (int v = 0; v < 11; ++v) {
        auto& voice = d.voices[static_cast<std::size_t>(v)];
        voice.params = {0.5 + 0.03125 * v, v - 5.0, 0.25, 0.75, 0.125 * (v % 3)};
        voice.fm.algo = v % 4;
        voice.fm.pEnv = 12;
        voice.fm.pTime = 0.02;
        voice.fm.ratio = 1.5 + v;
        voice.fm.fmAmt = 0.4;
        voice.fm.fmDec = 0.05;
        voice.fm.fb = 0.1;
        voice.fm.warp = 0.2;
        voice.fm.noise = 0.3;
        voice.fm.dec = 0.6;
        voice.fm.drive = 0.7;
        voice.fm.blend = 0.8;
        voice.mute = v % 3 == 0;
        voice.solo = v % 5 == 0;
    }
    d.echo = {{"knobDrumEchoDiv", 4},   {"knobDrumEchoFb", 0.45}, {"knobDrumEchoTone", 0.6},
              {"knobDrumEchoWow", 0.1}, {"knobDrumEchoWet", 0.3}, {"knobDrumEchoOn", 1}};
    d.kit = "Tavrin Dusty";
    d.chip = object({{"on", boolValue(false)}, {"era", numberValue(0.5)}, {"bits", numberValue(0.33)}});
    m.lanes = {{"knobCutoff1", "step", 210, "#44aaff"}, {"pad2x", "smooth", 0.5, ""}};
    m.random = parsed("{\"seed\":12345,\"gen\":{\"mood\":[0.5,-0.25],\"ticks\":{\"bass\":true}}}");
    auto& e = p.editor;
    e.activeSlot = 2;
    e.editingSeq = 5;
    e.selectedStep = 9;
    e.selectionLo = 3;
    e.selectionHi = 6;
    e.generatorVal = 0.25;
    e.generatorEn = -0.5;
    e.drumSync = true;
    e.slots[1].view = "cap";
    e.slots[2].view = "build";
    // Nested objects, an array and a null, so unknown members of any depth must survive a round
    // trip.
    p.extensions = parsed("{\"vendor\":{\"nested\":{\"deep\":[1,{\"x\":\"y\"}],\"on\":null}},\"flag\":true}");
    return p;
}

// A file text after an edit of its parsed tree.
inline std::string edited(const std::string& text, const std::function<void(Value&)>& edit)
{
    // The whole text goes through parse and stringify, so an edited text is in the writer's JSON
    // form whatever the input looked like.
    Value root = parsed(text);
    edit(root);
    return tv8::json::stringify(root, 0);
}

// The member at a path of object keys and array indices ("music", "slots", "0", ...).
inline Value& at(Value& v, std::initializer_list<std::string> path)
{
    Value* cur = &v;
    for (const std::string& key : path)
        cur = cur->kind == Kind::Array ? &cur->arr[std::stoul(key)] : cur->get(key);
    return *cur;
}

} // namespace tv8test
