// The session: the hub's whole working state as one JSON document, saved into the store and
// read back when the hub is built. Projects and resets put whole states in place through the
// same reader, so it takes partial documents: a missing member keeps the current value or
// takes its stated default, and two older forms (a FORM as "capFrom", scale-bound free-note
// patterns) are converted on the way in.
// Every function here runs with the hub's lock held.
#include "app/files/Files.h"

#include <algorithm>
#include <cmath>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"
#include "model/StepPitch.h"
#include "project/SessionRead.h"
#include "project/SessionRecord.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

using json::Kind;
using json::Value;
using project::session::bakeScale;
using project::session::getBool;
using project::session::getNum;
using project::session::getStr;
using project::session::songFromJson;
using project::session::songToJson;

namespace {

Value arrayOf(const std::array<double, 16>& values)
{
    Value a;
    a.kind = Kind::Array;
    for (const double v : values)
        a.arr.push_back(json::numberValue(v));
    return a;
}

// Rounded half up and clamped to 1..16; the default when missing or not finite.
double patternNumber(const Value& doc, const std::string& key, double def)
{
    const double v = getNum(doc, key, NAN);
    if (std::isnan(v))
        return def;
    return std::clamp(model::jsRound(v), 1.0, 16.0);
}

void readCurve(const Value* member, std::array<double, 16>& curve)
{
    if (!member || member->kind != Kind::Array)
        return;
    const std::size_t n = std::min<std::size_t>(16, member->arr.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Value& e = member->arr[i];
        if (e.kind == Kind::Number && std::isfinite(e.num))
            curve[i] = std::clamp(e.num, 0.0, 100.0);
    }
}

std::string laneColor(double hue)
{
    return "hsl(" + json::jsNumber(hue) + ", 72%, 62%)";
}

} // namespace

Files::Files(Tavrin& hub_) : hub(hub_) {}

// ------ Writing

Value Files::sessionToJson()
{
    Value doc;
    auto num = [&doc](const char* key, double v) { doc.set(key, json::numberValue(v)); };
    auto flag = [&doc](const char* key, bool v) { doc.set(key, json::boolValue(v)); };
    num("v", 1);
    num("activeSlot", hub.activeSlot);
    num("bpm", hub.tempo().bpm());
    num("clockDiv", hub.tempo().clockDiv());
    num("keyRoot", hub.edit().keyRoot());
    num("keyScale", hub.edit().keyScale());
    num("editingSeq", hub.editingSeq);
    num("selectedStep", hub.selectedStep);
    num("selLo", hub.selection().selLo());
    num("selHi", hub.selection().selHi());
    flag("playing", hub.transport().seqRunning());
    doc.set("recMode", json::stringValue(hub.input().recMode()));
    flag("recQuantize", hub.input().recQuantize());
    flag("velocityMode", hub.input().velocityMode());
    flag("nextChain", hub.selection().nextChain());
    num("loopLo", hub.selection().loopLo());
    num("loopHi", hub.selection().loopHi());
    num("devAmount", hub.sets().developAmount());
    num("devSeed", hub.sets().developSeed());
    flag("devDrums", hub.sets().developDrums());
    flag("devPattern", hub.sets().developPattern());
    doc.set("devEnergy", arrayOf(hub.sets().developEnergy()));
    doc.set("devGroove", arrayOf(hub.sets().developGroove()));
    flag("drumSync", hub.transport().drumSync());
    doc.set("gen", hub.gen().genSettingsJson());

    Value laneList;
    laneList.kind = Kind::Array;
    for (const model::AutoLane& l : hub.automation().lanes()) {
        Value o;
        o.set("id", json::stringValue(l.param));
        o.set("mode", json::stringValue(l.mode));
        o.set("hue", json::numberValue(l.hue));
        o.set("color", json::stringValue(l.color));
        laneList.arr.push_back(std::move(o));
    }
    doc.set("lanes", std::move(laneList));

    Value slotList;
    slotList.kind = Kind::Array;
    for (const TavrinSlot& s : hub.slots) {
        Value o;
        o.set("role", json::stringValue(s.name));
        o.set("sound", synths::soundToJson(s.sound));
        o.set("voice", synths::voiceToJson(s.voice));
        o.set("chip", synths::chipToJson(s.chip));
        o.set("reverb", synths::reverbToJson(s.reverb));
        o.set("muted", json::boolValue(s.muted));
        o.set("solo", json::boolValue(s.soloed));
        o.set("off", json::boolValue(s.off));
        o.set("vol", json::numberValue(s.volume));
        o.set("single", json::boolValue(s.single));
        o.set("song", songToJson(s.song));
        if (s.sets) {
            const seq::Sets& st = *s.sets;
            Value so;
            so.set("src", json::stringValue(st.src));
            so.set("view", json::stringValue(st.view));
            so.set("captured", songToJson(st.captured));
            so.set("build", songToJson(st.build));
            so.set("recLock", json::boolValue(st.recLock));
            Value segs;
            segs.kind = Kind::Array;
            for (const seq::Segment& g : st.segments)
                segs.arr.push_back(seq::toJson(g));
            so.set("segments", std::move(segs));
            Value sig;
            sig.kind = Kind::Array;
            for (const std::string& t : st.renderSig)
                sig.arr.push_back(json::stringValue(t));
            so.set("renderSig", std::move(sig));
            so.set("from16", json::boolValue(st.from16));
            o.set("sets", std::move(so));
        }
        slotList.arr.push_back(std::move(o));
    }
    doc.set("slots", std::move(slotList));

    // Written last, after the members older readers know.
    Value voiceFlags;
    Value mute;
    Value solo;
    mute.kind = solo.kind = Kind::Array;
    for (std::size_t j = 0; j < hub.drums().mutes().size(); ++j) {
        mute.arr.push_back(json::boolValue(hub.drums().mutes()[j]));
        solo.arr.push_back(json::boolValue(hub.drums().solos()[j]));
    }
    voiceFlags.set("mute", std::move(mute));
    voiceFlags.set("solo", std::move(solo));
    doc.set("drumVoices", std::move(voiceFlags));
    return doc;
}

void Files::sessionSave()
{
    // Raised while all slot sounds are applied again: the states in between are not work.
    if (hub.slotSounds().applyingSounds())
        return;
    if (writer)
        writer(sessionToJson());
    else
        hub.persistRaw("tavrin8.session", json::stringify(sessionToJson(), 0));
}

bool Files::sessionRestore()
{
    const std::optional<std::string> text = hub.store.getItem(sessionStoreKey());
    if (!text)
        return false;
    Value doc;
    if (!json::parse(*text, doc, nullptr))
        return false;
    // The reader puts nothing in place until the whole document has been read, so a throw
    // while reading leaves the hub as it was.
    try {
        return sessionFromJson(doc);
    } catch (...) {
        return false;
    }
}

// ------ Reading
//
// A document is read in full into a record first and put in place after that, so a reader
// that stops part-way leaves the hub as it was. Members are applied in the order below: slot
// sounds see the tempo from before the document, as they always have.

namespace {

project::session::SlotSoundRecord readSlotSound(const Value& element, const std::string& role)
{
    project::session::SlotSoundRecord r;
    r.sound.name = "Init";
    r.sound.engine = "vudid";
    const Value* given = element.get("sound");
    if (!given || !synths::soundFromJson(*given, r.sound))
        r.sound = synths::defaultSoundFor(role);
    const Value* voice = element.get("voice");
    r.voice = synths::voiceFromJson(voice, synths::voiceOf(r.sound));
    r.chip = synths::chipFromJson(element.get("chip"));
    r.reverb = synths::reverbFromJson(element.get("reverb"));
    r.resetVoice = voice == nullptr;
    return r;
}

void applySlotSound(Tavrin& hub, int i, const project::session::SlotSoundRecord& r)
{
    TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
    s.voice = r.voice;
    s.chip = r.chip;
    s.reverb = r.reverb;
    hub.slotSounds().setSlotSound(i, r.sound, r.resetVoice);
}

// A song member read into a new list with its scale-bound free notes baked; empty when the
// member leaves the current list alone.
std::optional<model::PatternRow> readSong(const Value* member)
{
    model::PatternRow row;
    if (!songFromJson(member, row))
        return std::nullopt;
    bakeScale(row);
    return row;
}

// Eleven flags of a drum voice member: a boolean element replaces the flag, others keep it.
void readVoiceFlags(const Value* member, std::array<bool, 11>& flags)
{
    if (!member || member->kind != Kind::Array)
        return;
    const std::size_t n = std::min<std::size_t>(flags.size(), member->arr.size());
    for (std::size_t j = 0; j < n; ++j)
        if (member->arr[j].kind == Kind::Bool)
            flags[j] = member->arr[j].b;
}

} // namespace

void Files::slotSoundFromJson(int i, const Value& element)
{
    if (i < 0 || i > 3)
        return;
    applySlotSound(hub, i, readSlotSound(element, hub.slots[static_cast<std::size_t>(i)].name));
}

bool Files::sessionRead(const Value& doc, project::session::Record& out)
{
    if (doc.kind != Kind::Object || !(getNum(doc, "v", 0) >= 1))
        return false;
    const Value* slotList = doc.get("slots");
    if (!slotList || slotList->kind != Kind::Array || slotList->arr.size() != 4)
        return false;

    for (int i = 0; i < 4; ++i) {
        const Value& el = slotList->arr[static_cast<std::size_t>(i)];
        project::session::SlotRecord& r = out.slots[static_cast<std::size_t>(i)];
        const TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        r.given = el.kind == Kind::Object;
        if (!r.given)
            continue;
        r.sound = readSlotSound(el, s.name);
        r.muted = getBool(el, "muted", s.muted);
        r.soloed = getBool(el, "solo", s.soloed);
        if (const Value* off = el.get("off"); off && off->kind == Kind::Bool)
            r.off = off->b;
        r.volume = std::clamp(getNum(el, "vol", s.volume), 0.0, 1.25);
        r.single = getBool(el, "single", s.single);
        r.song = readSong(el.get("song"));

        const Value* so = el.get("sets");
        if (!so || so->kind != Kind::Object)
            continue;
        project::session::SetsRecord& st = r.sets.emplace();
        // A slot without sets gets them as the sets rule makes them: ORIGINAL playing and shown.
        st.src = getStr(*so, "src", s.sets ? s.sets->src : seq::Sets{}.src);
        st.view = getStr(*so, "view", s.sets ? s.sets->view : seq::Sets{}.view);
        st.captured = readSong(so->get("captured"));
        st.build = readSong(so->get("build"));
        if (!s.sets) {
            if (!st.captured)
                st.captured = model::freshSet();
            if (!st.build)
                st.build = model::freshSet();
        }
        st.recLock = getBool(*so, "recLock", s.sets ? s.sets->recLock : false);

        const Value* segs = so->get("segments");
        if (segs && segs->kind == Kind::Array) {
            for (const Value& e : segs->arr) {
                seq::Segment g;
                if (seq::fromJson(e, g))
                    st.segments.push_back(std::move(g));
            }
            std::stable_sort(st.segments.begin(), st.segments.end(),
                             [](const seq::Segment& a, const seq::Segment& b) { return a.at < b.at; });
            st.segments.erase(std::unique(st.segments.begin(), st.segments.end(),
                                          [](const seq::Segment& a, const seq::Segment& b) {
                                              return a.at == b.at;
                                          }),
                              st.segments.end());
            if (const Value* sig = so->get("renderSig"); sig && sig->kind == Kind::Array) {
                const std::size_t n = std::min<std::size_t>(16, sig->arr.size());
                for (std::size_t k = 0; k < n; ++k)
                    if (sig->arr[k].kind == Kind::String)
                        st.renderSig[k] = sig->arr[k].str;
            }
            st.from16 = getBool(*so, "from16", false);
        } else {
            // The older form kept one playback FORM as the pattern CAPTURED starts from.
            const double capFrom = getNum(*so, "capFrom", 0);
            if (capFrom >= 1 && capFrom <= 16) {
                seq::Segment g;
                g.at = 1;
                g.kind = "playback";
                g.src = capFrom == 1 ? 0 : static_cast<std::int32_t>(capFrom);
                st.segments.push_back(std::move(g));
                st.from16 = true;
            }
            // Patterns made before signatures existed count as rendered, so that the next
            // FORM render leaves them alone. A kept list is signed as it will stand once its
            // scale-bound notes are baked, on copies, since nothing is changed yet.
            const model::PatternRow& captured = st.captured ? *st.captured : s.sets->captured;
            for (std::size_t k = 0; k < 16 && k < captured.size(); ++k) {
                const model::Pattern* p = captured[k].get();
                if (!st.captured && p) {
                    model::PatternRow one{model::jsonClone(*p)};
                    bakeScale(one);
                    if (hub.sets().tv8Filled(one[0].get()) && !hub.sets().tv8Worked(one[0].get()))
                        st.renderSig[k] = hub.sets().tv8RenderSig(*one[0]);
                } else if (hub.sets().tv8Filled(p) && !hub.sets().tv8Worked(p)) {
                    st.renderSig[k] = hub.sets().tv8RenderSig(*p);
                }
            }
        }
    }

    out.bpm = getNum(doc, "bpm", NAN);
    out.clockDiv = getNum(doc, "clockDiv", NAN);
    out.keyRoot = model::jsRem(model::jsRem(model::jsRound(getNum(doc, "keyRoot", 0)), 12) + 12, 12);
    {
        const double sc = std::trunc(getNum(doc, "keyScale", 0));
        out.keyScale = sc >= 0 && sc < 1e6 && seq::kScaleIntervals.count(static_cast<int>(sc)) ? sc : 0;
    }
    out.recMode = getStr(doc, "recMode", hub.input().recMode());
    out.recQuantize = getBool(doc, "recQuantize", hub.input().recQuantize());
    out.velocityMode = getBool(doc, "velocityMode", hub.input().velocityMode());
    out.nextChain = getBool(doc, "nextChain", hub.selection().nextChain());
    out.loopLo = getNum(doc, "loopLo", hub.selection().loopLo());
    out.loopHi = getNum(doc, "loopHi", hub.selection().loopHi());

    out.devAmount = std::clamp(getNum(doc, "devAmount", 25), 5.0, 100.0);
    out.devSeed = std::max(getNum(doc, "devSeed", 0), 0.0);
    out.devDrums = getBool(doc, "devDrums", true);
    out.devPattern = getBool(doc, "devPattern", true);
    out.devEnergy = Sets::flatCurve();
    out.devGroove = Sets::flatCurve();
    readCurve(doc.get("devGroove"), out.devGroove);
    readCurve(doc.get("devEnergy"), out.devEnergy);

    out.drumSync = getBool(doc, "drumSync", hub.transport().drumSync());
    if (const Value* gen = doc.get("gen"); gen && gen->kind == Kind::Object)
        out.gen = *gen;
    if (const Value* laneList = doc.get("lanes"); laneList && laneList->kind == Kind::Array) {
        std::vector<project::session::LaneRecord>& read = out.lanes.emplace();
        for (const Value& e : laneList->arr) {
            const std::string id = getStr(e, "id", "");
            if (!hub.automation().params().count(id))
                continue;
            if (std::any_of(read.begin(), read.end(),
                            [&id](const project::session::LaneRecord& l) { return l.id == id; }))
                continue;
            project::session::LaneRecord l;
            l.id = id;
            l.mode = getStr(e, "mode", "step");
            l.hue = getNum(e, "hue", 0);
            l.color = getStr(e, "color", laneColor(l.hue));
            read.push_back(std::move(l));
        }
    }

    {
        const double a = getNum(doc, "activeSlot", 0);
        out.activeSlot = a >= 0 && a < 4 ? static_cast<int>(a) : 0;
    }
    out.editingSeq = patternNumber(doc, "editingSeq", hub.editingSeq);
    out.selectedStep = patternNumber(doc, "selectedStep", hub.selectedStep);
    out.selLo = patternNumber(doc, "selLo", out.editingSeq);
    out.selHi = patternNumber(doc, "selHi", out.editingSeq);

    out.drumMute = hub.drums().mutes();
    out.drumSolo = hub.drums().solos();
    if (const Value* dv = doc.get("drumVoices"); dv && dv->kind == Kind::Object) {
        readVoiceFlags(dv->get("mute"), out.drumMute);
        readVoiceFlags(dv->get("solo"), out.drumSolo);
    }
    return true;
}

bool Files::sessionFromJson(const Value& doc)
{
    project::session::Record r;
    if (!sessionRead(doc, r))
        return false;

    for (int i = 0; i < 4; ++i) {
        project::session::SlotRecord& sr = r.slots[static_cast<std::size_t>(i)];
        if (!sr.given)
            continue;
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        applySlotSound(hub, i, sr.sound);
        s.muted = sr.muted;
        s.soloed = sr.soloed;
        if (sr.off)
            s.off = s.silenced = *sr.off;
        s.volume = sr.volume;
        s.single = sr.single;
        if (sr.song)
            s.song = std::move(*sr.song);
        // A kept list may still hold scale-bound free notes of an older form.
        bakeScale(s.song);
        if (!sr.sets)
            continue;
        project::session::SetsRecord& so = *sr.sets;
        if (!s.sets)
            s.sets.emplace();
        seq::Sets& st = *s.sets;
        st.src = std::move(so.src);
        st.view = std::move(so.view);
        if (so.captured)
            st.captured = std::move(*so.captured);
        if (so.build)
            st.build = std::move(*so.build);
        bakeScale(st.captured);
        bakeScale(st.build);
        st.recLock = so.recLock;
        st.segments = std::move(so.segments);
        st.renderSig = std::move(so.renderSig);
        st.from16 = so.from16;
        st.undo.clear();
    }

    if (Knob* k = hub.knobs().knob("knobTempo"); k && !std::isnan(r.bpm)) {
        k->set(r.bpm, false);
        hub.tempo().putTempo(k->value);
        // At construction nothing reaches the port yet: startAudio sends the tempo.
        if (hub.audioStarted)
            hub.port.tempo(hub.tempo().bpm());
        else
            hub.port.holdTempo(hub.tempo().bpm());
    }

    if (!std::isnan(r.clockDiv))
        hub.tempo().setClockDiv(r.clockDiv);
    hub.edit().putKey(r.keyRoot, r.keyScale);
    hub.input().putRecMode(std::move(r.recMode));
    hub.input().putRecQuantize(r.recQuantize);
    hub.input().putVelocityMode(r.velocityMode);
    hub.selection().putChain(r.nextChain);
    // The tick code indexes patterns with the LOOP ends, so they follow the range's own rule.
    hub.selection().setLoopRange(r.loopLo, r.loopHi);

    hub.sets().putDevelopAmount(r.devAmount);
    hub.sets().putDevelopSeed(r.devSeed);
    hub.sets().putDevelopDrums(r.devDrums);
    hub.sets().putDevelopPattern(r.devPattern);
    hub.sets().setDrumSig({});
    hub.sets().putDevelopEnergy(r.devEnergy);
    hub.sets().putDevelopGroove(r.devGroove);

    hub.transport().putDrumSync(r.drumSync);
    if (r.gen)
        hub.gen().genSettingsFromJson(*r.gen);
    if (r.lanes) {
        hub.automation().clearLanes();
        for (project::session::LaneRecord& l : *r.lanes) {
            model::AutoLane lane;
            lane.param = std::move(l.id);
            lane.mode = std::move(l.mode);
            lane.hue = l.hue;
            lane.color = std::move(l.color);
            hub.automation().putLane(std::move(lane));
        }
    }
    hub.drums().putVoiceMutes(r.drumMute);
    hub.drums().putVoiceSolos(r.drumSolo);

    hub.edit().tv8BakeDivAll();
    // Loaded lens steps keep their stamps; new steps must come after them.
    hub.tv8StampCatchUp();

    hub.activeSlot = r.activeSlot;
    hub.viewSong = &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    // The pad knobs mirror the selected slot's pads; the sounds above synced them to the
    // slot selected before, so a document whose slot is another would leave the pads
    // showing, automating and recording that slot's positions.
    hub.slotSounds().syncPadKnobs();

    hub.editingSeq = r.editingSeq;
    hub.selectedStep = r.selectedStep;
    hub.selection().setPatternSelection(r.selLo, r.selHi);
    if (hub.editingSeq < hub.selection().selLo() || hub.editingSeq > hub.selection().selHi())
        hub.selection().setPatternSelection(hub.editingSeq, hub.editingSeq);
    return true;
}

} // namespace tv8::app
