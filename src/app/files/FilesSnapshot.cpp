// The state snapshot: one area of the hub (transport, a slot's song or sets, the generator,
// the piano roll, the editor fields, the drums, the store) as a fresh JSON value for
// inspection. Nothing reads it back.
// Every function here runs with the hub's lock held.
#include "app/files/Files.h"

#include <algorithm>
#include <cstdlib>

#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/PatternJson.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

using json::arrayValue;
using json::objectValue;

// Only the lens's density, chance and seed are written as numbers; with inSets its undo list is
// given as a count and its original, memories and pending value only as whether each is present,
// never as their contents.
json::Value lensValue(const model::Xf& xf, bool inSets)
{
    json::Value o;
    o.set("density", json::numberValue(xf.density));
    o.set("prob", json::numberValue(xf.prob));
    o.set("seed", json::numberValue(xf.seed));
    if (inSets) {
        o.set("undo", json::numberValue(static_cast<double>(xf.undo.size())));
        o.set("orig", json::boolValue(xf.orig.has_value()));
        // One boolean per memory entry, true where that entry holds a value, so the array length
        // is the number of memory entries.
        json::Value dumps = arrayValue();
        for (const auto& d : xf.dumps)
            dumps.arr.push_back(json::boolValue(d.has_value()));
        o.set("dumps", std::move(dumps));
        o.set("pending", json::boolValue(xf.pending.has_value()));
    }
    return o;
}

// Playback fields are written as they stand. The lens is written as null when the pattern has
// none, and in sets the chaos member is written the same way.
json::Value patternValue(const model::Pattern& p, bool inSets)
{
    json::Value o;
    o.set("start", json::numberValue(p.start));
    o.set("length", json::numberValue(p.length));
    o.set("loop", json::numberValue(p.loop));
    o.set("direction", json::numberValue(p.direction));
    o.set("next", json::numberValue(p.next));
    o.set("part", model::toJson(p.part));
    o.set("xf", p.xf ? lensValue(*p.xf, inSets) : json::Value{});
    // The pattern's full JSON form is built only to lift its automation member out; when that form
    // has no such member, the snapshot leaves it out too.
    const json::Value own = model::toJson(p, false);
    if (const json::Value* automation = own.get("automation"))
        o.set("automation", *automation);
    if (inSets) {
        o.set("tv8Filled", json::boolValue(p.tv8Filled));
        o.set("chaos", p.chaos ? model::toJson(*p.chaos) : json::Value{});
    }
    return o;
}

// One element per row entry in order, with null for an empty entry, so array indexes match pattern
// indexes in the row.
json::Value rowValue(const model::PatternRow& row, bool inSets)
{
    json::Value a = arrayValue();
    for (const auto& p : row)
        a.arr.push_back(p ? patternValue(*p, inSets) : json::Value{});
    return a;
}

// The slot index after a four-letter prefix, read as strtol does in base 10; -1 when no
// number follows or it is not 0..3.
int slotAfterPrefix(const std::string& area)
{
    // Parsing starts after the "song" or "sets" prefix, and callers only come here when the area
    // is longer than four characters. Leading spaces are skipped and trailing text is ignored:
    // "sets2" gives 2, "sets2x" gives 2, "sets9" gives -1, and "setsx" gives -1 because no digit
    // is read.
    const char* digits = area.c_str() + 4;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    return end != digits && n >= 0 && n <= 3 ? static_cast<int>(n) : -1;
}

// Any engine other than the two named ones reads as "analog".
const char* engineName(mix::DrumEngine e)
{
    return e == mix::kDrumFm ? "fm" : e == mix::kDrumHybrid ? "hybrid" : "analog";
}

} // namespace

// The area name picks one branch; an unknown area, or one with nothing to show, gives a null value
// rather than an error.
json::Value Files::snapshot(const std::string& area)
{
    if (area == "transport")
        return hub.transport().engineState() ? seq::toJson(*hub.transport().engineState()) : json::Value{};

    if (area.rfind("song", 0) == 0) {
        // A bare "song" means the first slot, while a bare "sets" below gives null because no slot
        // is named.
        const int k = area.size() == 4 ? 0 : slotAfterPrefix(area);
        return k < 0 ? json::Value{} : rowValue(hub.slots[static_cast<std::size_t>(k)].song, false);
    }

    if (area.rfind("sets", 0) == 0) {
        const int k = area.size() == 4 ? -1 : slotAfterPrefix(area);
        // A slot whose sets were never made yields null, not an empty object.
        if (k < 0 || !hub.slots[static_cast<std::size_t>(k)].sets)
            return json::Value{};
        const TavrinSlot& slot = hub.slots[static_cast<std::size_t>(k)];
        const auto& sets = *slot.sets;
        json::Value o;
        o.set("src", json::stringValue(sets.src));
        o.set("view", json::stringValue(sets.view));
        o.set("recLock", json::boolValue(sets.recLock));
        o.set("undo", json::numberValue(static_cast<double>(sets.undo.size())));
        // "orig" is the slot's own song, written with the same set detail as the captured and
        // build rows.
        o.set("orig", rowValue(slot.song, true));
        o.set("captured", rowValue(sets.captured, true));
        o.set("build", rowValue(sets.build, true));
        return o;
    }

    if (area == "gen")
        return hub.gen().genSnapshot();

    if (area == "roll") {
        json::Value notes = arrayValue();
        // With no pattern under the roll the notes stay empty. Null notes are skipped, so "n"
        // counts only the notes written.
        if (const auto pattern = hub.rollSeqPtr())
            for (const auto& n : patNotes(*pattern))
                if (n)
                    notes.arr.push_back(model::toJson(*n));
        json::Value o;
        o.set("view", json::numberValue(hub.rollViewNum()));
        o.set("n", json::numberValue(static_cast<double>(notes.arr.size())));
        o.set("drag", json::boolValue(hub.edit().rollGesture().has_value()));
        o.set("ro", json::boolValue(hub.readOnlyView()));
        o.set("notes", std::move(notes));
        return o;
    }

    if (area == "editor") {
        json::Value o;
        o.set("editingSeq", json::numberValue(hub.editingSeq));
        o.set("selectedStep", json::numberValue(hub.selectedStep));
        o.set("bpm", json::numberValue(hub.tempo().bpm()));
        o.set("clockDiv", json::numberValue(hub.tempo().clockDiv()));
        o.set("recArmed", json::boolValue(hub.input().recArmed()));
        o.set("recMode", json::stringValue(hub.input().recMode()));
        o.set("active", json::numberValue(hub.activeSlot));
        return o;
    }

    if (area == "drums") {
        // Voices are walked in the order of the drum keys. "state", "muted" and "solo" are keyed
        // by voice name, while "params" is an array of rows in the form name, level, tune, tone,
        // decay, send.
        json::Value state = objectValue(), params = arrayValue(), muted = objectValue(), solo = objectValue();
        for (std::size_t v = 0; v < model::kDrumKeys.size(); ++v) {
            const std::string name = model::kDrumKeys[v];
            const mix::DrumFmState& f = hub.drums().fm()[v];
            json::Value s;
            s.set("engine", json::stringValue(engineName(f.engine)));
            s.set("algo", json::numberValue(f.algo));
            for (const auto& [key, x] : {std::pair<const char*, double>{"pEnv", f.pEnv}, {"pTime", f.pTime},
                                         {"ratio", f.ratio}, {"fmAmt", f.fmAmt}, {"fmDec", f.fmDec},
                                         {"fb", f.fb}, {"warp", f.warp}, {"noise", f.noise},
                                         {"dec", f.dec}, {"drive", f.drive}, {"blend", f.blend}})
                s.set(key, json::numberValue(x));
            state.set(name, std::move(s));
            const mix::DrumParams& p = hub.drums().params()[v];
            json::Value row = arrayValue();
            row.arr = {json::stringValue(name), json::numberValue(p.level), json::numberValue(p.tune),
                       json::numberValue(p.tone), json::numberValue(p.decay), json::numberValue(p.send)};
            params.arr.push_back(std::move(row));
            muted.set(name, json::boolValue(hub.drums().mutes()[v]));
            solo.set(name, json::boolValue(hub.drums().solos()[v]));
        }
        json::Value o;
        o.set("state", std::move(state));
        o.set("params", std::move(params));
        o.set("muted", std::move(muted));
        o.set("solo", std::move(solo));
        return o;
    }

    if (area == "storage") {
        std::vector<std::pair<std::string, std::string>> items;
        // A key whose value cannot be read back is left out rather than written with an empty
        // value.
        for (const std::string& key : hub.store.keys())
            if (auto value = hub.store.getItem(key))
                items.emplace_back(key, std::move(*value));
        // Byte order of key + "," + value, as the read-out promises.
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            // The joined strings are rebuilt on each comparison and compared by bytes. For
            // example, key "a" with value "z" gives "a,z" and sorts before key "ab" with value "1"
            // ("ab,1"), because ',' comes before 'b'.
            return a.first + "," + a.second < b.first + "," + b.second;
        });
        json::Value out = arrayValue();
        for (auto& [k, v] : items) {
            json::Value pair = arrayValue();
            // Each entry is a two-element array of key and value, so the result can be read as an
            // ordered list of pairs.
            pair.arr = {json::stringValue(k), json::stringValue(v)};
            out.arr.push_back(std::move(pair));
        }
        return out;
    }
    // Reached only by area names that match no branch above.
    return json::Value{};
}

} // namespace tv8::app
