// The session: the hub's whole working state as one JSON document, saved into the store and
// read back when the hub is built. Projects and resets put whole states in place through the
// same reader, so it takes partial documents: a missing member keeps the current value or
// takes its stated default, and two older forms (a FORM as "capFrom", scale-bound free-note
// patterns) are converted on the way in.
// Every function here runs with the hub's lock held.
#include "app/Tavrin.h"

#include <algorithm>
#include <cmath>

#include "model/ScriptNumber.h"
#include "model/StepPitch.h"
#include "project/SessionRead.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "synths/VoiceMapping.h"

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

// Writes the 16 values in index order.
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
    // NaN as the default separates a missing member from every real value. For example, 2.5 rounds
    // to 3, 0 becomes 1 and 40 becomes 16.
    const double v = getNum(doc, key, NAN);
    if (std::isnan(v))
        return def;
    return std::clamp(model::jsRound(v), 1.0, 16.0);
}

// Only the first 16 elements are used, and each is clamped to 0..100; an element that is not a
// finite number keeps the curve's current value. For example, [120,"x",-5] sets 100, keeps index 1
// and sets 0.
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

// jsNumber formats the hue; for example, 200 gives "hsl(200, 72%, 62%)".
std::string laneColor(double hue)
{
    return "hsl(" + json::jsNumber(hue) + ", 72%, 62%)";
}

} // namespace

// ------ Writing

Value Tavrin::sessionToJson()
{
    Value doc;
    auto num = [&doc](const char* key, double v) { doc.set(key, json::numberValue(v)); };
    auto flag = [&doc](const char* key, bool v) { doc.set(key, json::boolValue(v)); };
    // "v" must be at least 1, or sessionFromJson rejects the document.
    num("v", 1);
    num("activeSlot", activeSlot);
    num("bpm", bpm);
    num("clockDiv", clockDiv);
    num("keyRoot", keyRoot);
    num("keyScale", keyScale);
    num("editingSeq", editingSeq);
    num("selectedStep", selectedStep);
    num("selLo", selLo);
    num("selHi", selHi);
    flag("playing", seqRunning());
    doc.set("recMode", json::stringValue(recMode));
    flag("recQuantize", recQuantize);
    flag("velocityMode", velocityMode);
    flag("nextChain", nextChain);
    num("loopLo", loopLo);
    num("loopHi", loopHi);
    num("devAmount", devAmount);
    num("devSeed", devSeed);
    flag("devDrums", devDrums);
    flag("devPattern", devPattern);
    doc.set("devEnergy", arrayOf(devEnergy));
    doc.set("devGroove", arrayOf(devGroove));
    flag("drumSync", drumSync);
    doc.set("gen", genSettingsJson());

    Value laneList;
    laneList.kind = Kind::Array;
    for (const AutoLane& l : lanes) {
        Value o;
        // The lane's parameter is written as "id", which the reader matches against autoParams.
        o.set("id", json::stringValue(l.param));
        o.set("mode", json::stringValue(l.mode));
        o.set("hue", json::numberValue(l.hue));
        o.set("color", json::stringValue(l.color));
        laneList.arr.push_back(std::move(o));
    }
    doc.set("lanes", std::move(laneList));

    Value slotList;
    slotList.kind = Kind::Array;
    for (const TavrinSlot& s : slots) {
        Value o;
        o.set("role", json::stringValue(s.name));
        o.set("sound", soundToJson(s.sound));
        o.set("voice", voiceToJson(s.voice));
        o.set("chip", chipToJson(s.chip));
        o.set("reverb", reverbToJson(s.reverb));
        o.set("muted", json::boolValue(s.muted));
        o.set("solo", json::boolValue(s.soloed));
        o.set("off", json::boolValue(s.off));
        o.set("vol", json::numberValue(s.volume));
        o.set("single", json::boolValue(s.single));
        // The session keeps songs in full form, note flags included.
        o.set("song", songToJson(s.song));
        // "sets" is written only when the slot has one; the reader leaves a slot's sets unchanged
        // when the member is not an object.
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
    return doc;
}

void Tavrin::sessionSave()
{
    // Raised while all slot sounds are applied again: the states in between are not work.
    if (applyingSounds)
        return;
    // When sessionWriter is set, it receives the document itself; otherwise the document is stored
    // as compact text.
    if (sessionWriter)
        sessionWriter(sessionToJson());
    else
        persistRaw("tavrin8.session", json::stringify(sessionToJson(), 0));
}

bool Tavrin::sessionRestore()
{
    // Returns false when nothing is stored, when the text does not parse, or when the reader
    // rejects the document.
    const std::optional<std::string> text = store.getItem(sessionStoreKey());
    if (!text)
        return false;
    Value doc;
    if (!json::parse(*text, doc, nullptr))
        return false;
    try {
        return sessionFromJson(doc);
    } catch (...) {
        return false;
    }
}

// ------ Reading

void Tavrin::slotSoundFromJson(int i, const Value& element)
{
    // An index outside 0..3 changes nothing.
    if (i < 0 || i > 3)
        return;
    TavrinSlot& s = slots[static_cast<std::size_t>(i)];
    synths::SoundPreset sound;
    // This starting preset is what soundFromJson reads into; when "sound" is missing or does not
    // read, the slot's default for its name replaces it.
    sound.name = "Init";
    sound.engine = "vudid";
    const Value* given = element.get("sound");
    if (!given || !soundFromJson(*given, sound))
        sound = defaultSoundFor(s.name);
    const Value* voice = element.get("voice");
    // The voice is read after the sound is settled, because voiceOf(sound) is passed to
    // voiceFromJson alongside the member, which may be null.
    s.voice = voiceFromJson(voice, synths::voiceOf(sound));
    s.chip = chipFromJson(element.get("chip"));
    s.reverb = reverbFromJson(element.get("reverb"));
    // The last argument is true exactly when the element has no "voice" member.
    setSlotSound(i, sound, voice == nullptr);
}

bool Tavrin::sessionFromJson(const Value& doc)
{
    // The document must be an object with a finite "v" of at least 1; a missing or non-numeric "v"
    // reads as 0 and fails.
    if (doc.kind != Kind::Object || !(getNum(doc, "v", 0) >= 1))
        return false;
    const Value* slotList = doc.get("slots");
    // Both checks come before any change, so a rejected document leaves the whole state as it was.
    if (!slotList || slotList->kind != Kind::Array || slotList->arr.size() != 4)
        return false;

    for (int i = 0; i < 4; ++i) {
        const Value& el = slotList->arr[static_cast<std::size_t>(i)];
        // A slot whose element is not an object is left exactly as it was.
        if (el.kind != Kind::Object)
            continue;
        TavrinSlot& s = slots[static_cast<std::size_t>(i)];
        slotSoundFromJson(i, el);
        s.muted = getBool(el, "muted", s.muted);
        s.soloed = getBool(el, "solo", s.soloed);
        // A boolean "off" sets both off and silenced; any other kind leaves both alone.
        if (const Value* off = el.get("off"); off && off->kind == Kind::Bool)
            s.off = s.silenced = off->b;
        // A missing volume keeps the current one; for example, 2 is clamped to 1.25 and -1 to 0.
        s.volume = std::clamp(getNum(el, "vol", s.volume), 0.0, 1.25);
        s.single = getBool(el, "single", s.single);
        // When the song does not read, the current song stays, and bakeScale still runs over it.
        songFromJson(el.get("song"), s.song);
        bakeScale(s.song);

        const Value* so = el.get("sets");
        // Without a "sets" object the slot's sets, and their undo, stay as they were.
        if (!so || so->kind != Kind::Object)
            continue;
        seq::Sets& st = tv8Sets(s);
        st.src = getStr(*so, "src", st.src);
        st.view = getStr(*so, "view", st.view);
        songFromJson(so->get("captured"), st.captured);
        songFromJson(so->get("build"), st.build);
        bakeScale(st.captured);
        bakeScale(st.build);
        st.recLock = getBool(*so, "recLock", st.recLock);

        // These three are reset before either branch runs, so neither the new form nor the older
        // form inherits the previous values.
        st.segments.clear();
        st.renderSig.fill(std::string());
        st.from16 = false;
        const Value* segs = so->get("segments");
        if (segs && segs->kind == Kind::Array) {
            for (const Value& e : segs->arr) {
                seq::Segment g;
                if (seq::fromJson(e, g))
                    st.segments.push_back(std::move(g));
            }
            // The stable sort keeps document order among equal "at" values, so unique keeps the
            // first of them. For example, at values 1,5,1 keep the first 1 and the 5.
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
            // Unlike most members here, a missing "from16" becomes false rather than keeping the
            // current value.
            st.from16 = getBool(*so, "from16", false);
        } else {
            // The older form kept one playback FORM as the pattern CAPTURED starts from.
            const double capFrom = getNum(*so, "capFrom", 0);
            if (capFrom >= 1 && capFrom <= 16) {
                seq::Segment g;
                g.at = 1;
                g.kind = "playback";
                // capFrom 1 maps to src 0, and any other value keeps its own number; the cast
                // truncates, so 5.5 gives src 5.
                g.src = capFrom == 1 ? 0 : static_cast<std::int32_t>(capFrom);
                st.segments.push_back(std::move(g));
                st.from16 = true;
            }
            // Patterns made before signatures existed count as rendered, so that the next
            // FORM render leaves them alone.
            for (std::size_t k = 0; k < 16 && k < st.captured.size(); ++k) {
                const model::Pattern* p = st.captured[k].get();
                if (tv8Filled(p) && !tv8Worked(p))
                    st.renderSig[k] = tv8RenderSig(*p);
            }
        }
        // Undo steps recorded against the replaced patterns are dropped.
        st.undo.clear();
    }

    // The tempo goes through the knob, and bpm takes the knob's resulting value, so the knob's own
    // limits decide the tempo. Nothing changes when the knob is absent or "bpm" is not a number.
    if (Knob* k = knob("knobTempo"); k && !std::isnan(getNum(doc, "bpm", NAN))) {
        k->set(getNum(doc, "bpm", 0), false);
        bpm = k->value;
    }

    if (const double d = getNum(doc, "clockDiv", NAN); !std::isnan(d))
        setClockDiv(d);
    // The value is rounded, then reduced twice, so negative roots wrap around: -1 gives 11 and 14
    // gives 2.
    keyRoot = model::jsRem(model::jsRem(model::jsRound(getNum(doc, "keyRoot", 0)), 12) + 12, 12);
    {
        const double sc = std::trunc(getNum(doc, "keyScale", 0));
        // The range check comes before the int cast; a negative value, a value out of range or an
        // unknown scale gives 0.
        keyScale = sc >= 0 && sc < 1e6 && seq::kScaleIntervals.count(static_cast<int>(sc)) ? sc : 0;
    }
    recMode = getStr(doc, "recMode", recMode);
    recQuantize = getBool(doc, "recQuantize", recQuantize);
    velocityMode = getBool(doc, "velocityMode", velocityMode);
    nextChain = getBool(doc, "nextChain", nextChain);
    // The tick code indexes patterns with the LOOP ends, so they follow the range's own rule.
    setLoopRange(getNum(doc, "loopLo", loopLo), getNum(doc, "loopHi", loopHi));

    // The dev settings do not keep current values: missing members take 25, 0, true and true. For
    // example, a devAmount of 2 becomes 5.
    devAmount = std::clamp(getNum(doc, "devAmount", 25), 5.0, 100.0);
    devSeed = std::max(getNum(doc, "devSeed", 0), 0.0);
    devDrums = getBool(doc, "devDrums", true);
    devPattern = getBool(doc, "devPattern", true);
    drumSig.clear();
    // The curves are flattened before reading, so a missing or short curve is flat where the
    // document gives no value.
    devEnergy = flatCurve();
    devGroove = flatCurve();
    readCurve(doc.get("devGroove"), devGroove);
    readCurve(doc.get("devEnergy"), devEnergy);

    drumSync = getBool(doc, "drumSync", drumSync);
    if (const Value* gen = doc.get("gen"); gen && gen->kind == Kind::Object)
        genSettingsFromJson(*gen);
    // Lanes are replaced only when "lanes" is an array. Ids not in autoParams are dropped, and for
    // a repeated id only the first entry is kept.
    if (const Value* laneList = doc.get("lanes"); laneList && laneList->kind == Kind::Array) {
        lanes.clear();
        for (const Value& e : laneList->arr) {
            const std::string id = getStr(e, "id", "");
            if (!autoParams.count(id))
                continue;
            if (std::any_of(lanes.begin(), lanes.end(),
                            [&id](const AutoLane& l) { return l.param == id; }))
                continue;
            AutoLane l;
            l.param = id;
            l.mode = getStr(e, "mode", "step");
            l.hue = getNum(e, "hue", 0);
            // When the color is missing it is derived from the hue.
            l.color = getStr(e, "color", laneColor(l.hue));
            lanes.push_back(std::move(l));
        }
    }

    // Runs once, after every slot's songs are in place.
    tv8BakeDivAll();
    // Loaded lens steps keep their stamps; new steps must come after them.
    tv8StampCatchUp();

    {
        const double a = getNum(doc, "activeSlot", 0);
        // A non-integer index is truncated, so 2.7 gives 2; a value outside 0..3 gives 0.
        activeSlot = a >= 0 && a < 4 ? static_cast<int>(a) : 0;
    }
    // viewSong must follow activeSlot, so it is set again after activeSlot changes.
    viewSong = &tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);

    editingSeq = patternNumber(doc, "editingSeq", editingSeq);
    selectedStep = patternNumber(doc, "selectedStep", selectedStep);
    // When a selection end is missing it defaults to the editing pattern.
    setPatternSelection(patternNumber(doc, "selLo", editingSeq),
                        patternNumber(doc, "selHi", editingSeq));
    // When the editing pattern lies outside the loaded selection, the selection collapses onto it.
    // For example, editing 9 with a selection of 1..4 becomes 9..9.
    if (editingSeq < selLo || editingSeq > selHi)
        setPatternSelection(editingSeq, editingSeq);
    // Members that were ignored or left unchanged still count as a successful read.
    return true;
}

} // namespace tv8::app
