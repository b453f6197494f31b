/*
 * Converts patterns, notes, lens records and chaos records to and from the JSON value tree.
 * Writers emit the members that are set. Readers start from the type's or the record's defaults
 * and take only members of the expected kind, so a malformed member falls back to a default
 * instead of failing. A fromJson returns false only when its top value is not an object. Numbers
 * that later index or divide are truncated and bounded on read: the window, loop, next, step
 * lengths and divVel slots. PROB and the direction are written but come back as 100 and forward
 * play.
 */
#include "model/PatternJson.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace tv8::model {
namespace {

using tv8::json::Kind;
using tv8::json::Value;
using tv8::json::boolValue;
using tv8::json::numberValue;
using tv8::json::stringValue;

Value emptyOf(Kind kind)
{
    Value v;
    v.kind = kind;
    return v;
}

// A null pointer, as get gives for a missing member, counts as not of that kind.
bool isNum(const Value* v) { return v && v->kind == Kind::Number; }
bool isObj(const Value* v) { return v && v->kind == Kind::Object; }
bool isArr(const Value* v) { return v && v->kind == Kind::Array; }

// A member read as a flag: only the literal true counts.
bool flagOf(const Value* v) { return v && v->kind == Kind::Bool && v->b; }

std::string textOf(const Value* v, const char* fallback)
{
    return v && v->kind == Kind::String ? v->str : std::string(fallback);
}

// A missing member or one of another kind gives the fallback. A NaN stored as a number passes
// through unchanged.
double getNum(const Value& obj, const char* key, double fallback)
{
    const Value* m = obj.get(key);
    return isNum(m) ? m->num : fallback;
}

// Bool arrays are written as JSON booleans and every other element type as numbers.
template <typename T, std::size_t N>
Value arr(const std::array<T, N>& a)
{
    Value out = emptyOf(Kind::Array);
    out.arr.reserve(N);
    for (const T& x : a) {
        if constexpr (std::is_same_v<T, bool>)
            out.arr.push_back(boolValue(x));
        else
            out.arr.push_back(numberValue(x));
    }
    return out;
}

// Elements of the wrong kind leave their entry; entries past the array's end stay.
void getArr(const Value& obj, const char* key, std::array<double, 16>& a)
{
    const Value* m = obj.get(key);
    if (!isArr(m))
        return;
    // At most 16 elements are read; a shorter array leaves the later entries as they were.
    const std::size_t n = std::min<std::size_t>(16, m->arr.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Value& e = m->arr[i];
        if (e.kind == Kind::Number)
            a[i] = e.num;
        else if (e.kind == Kind::Bool)
            a[i] = e.b ? 1 : 0;
    }
}

void getArr(const Value& obj, const char* key, std::array<bool, 16>& a)
{
    const Value* m = obj.get(key);
    if (!isArr(m))
        return;
    const std::size_t n = std::min<std::size_t>(16, m->arr.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Value& e = m->arr[i];
        if (e.kind == Kind::Bool)
            a[i] = e.b;
        else if (e.kind == Kind::Number)
            a[i] = e.num != 0; // NaN counts as true
        else
            a[i] = false;
    }
}

Value notesJson(const std::vector<Note>& notes)
{
    Value out = emptyOf(Kind::Array);
    out.arr.reserve(notes.size());
    for (const Note& n : notes)
        out.arr.push_back(toJson(n));
    return out;
}

std::vector<Note> notesOf(const Value* v)
{
    std::vector<Note> out;
    if (!isArr(v))
        return out;
    for (const Value& e : v->arr) {
        Note n;
        // Elements that are not objects are skipped, and the remaining notes keep their order.
        if (fromJson(e, n))
            out.push_back(n);
    }
    return out;
}

Value divVelJson(const std::map<int, double>& divVel)
{
    Value out = emptyOf(Kind::Array);
    // Each entry becomes a pair [slot, velocity]; the map {3: 0.5} is written as [[3, 0.5]].
    for (const auto& [slot, vel] : divVel) {
        Value pair = emptyOf(Kind::Array);
        pair.arr.push_back(numberValue(slot));
        pair.arr.push_back(numberValue(vel));
        out.arr.push_back(std::move(pair));
    }
    return out;
}

std::map<int, double> divVelOf(const Value* v)
{
    std::map<int, double> out;
    if (!isArr(v))
        return out;
    for (const Value& e : v->arr) {
        if (e.kind != Kind::Array || e.arr.size() != 2 || !isNum(&e.arr[0]) || !isNum(&e.arr[1]))
            continue;
        const double x = e.arr[0].num;
        if (!(x >= 0 && x < 16)) // checked on the double before the cast; NaN fails
            continue;
        // 15.7 passes the check and the cast makes it slot 15; -0.5 and 16 are skipped. A repeated
        // slot keeps the last velocity read.
        out[static_cast<int>(x)] = e.arr[1].num;
    }
    return out;
}

Value snapOrNull(const std::optional<XfSnap>& snap)
{
    // An absent snapshot is written as Value{}, the same value the automation writer uses for an
    // empty point.
    return snap ? toJson(*snap) : Value{};
}

void setOf(const Value* v, ChaosSet& set)
{
    if (!isObj(v))
        return;
    const Value* groups = v->get("groups");
    const Value* algo = v->get("algo");
    // Only group names from kChGroups are looked up. A name missing from the file keeps the set's
    // earlier flag and algorithm.
    for (std::size_t g = 0; g < kChGroups.size(); ++g) {
        if (isObj(groups))
            if (const Value* m = groups->get(kChGroups[g]))
                set.groups[g] = flagOf(m);
        if (isObj(algo))
            if (const Value* m = algo->get(kChGroups[g]))
                set.algo[g] = textOf(m, "auto");
    }
    set.amount = getNum(*v, "amount", 50); // also when missing: not the record's earlier value
    const Value* keep = v->get("keep");
    for (std::size_t k = 0; k < kChKeep.size(); ++k)
        if (isObj(keep))
            if (const Value* m = keep->get(kChKeep[k]))
                set.keep[k] = flagOf(m);
    // A listen member of any kind other than true sets false; a missing one keeps the earlier
    // value.
    if (const Value* listen = v->get("listen"))
        set.listen = flagOf(listen);
}

Value resJson(const ChaosRes& res)
{
    Value o = emptyOf(Kind::Object);
    // Each member is written only when its flag is set. identity goes out only together with
    // notes.
    if (res.same)
        o.set("same", boolValue(true));
    if (res.hasError)
        o.set("error", stringValue(res.error));
    if (res.hasNotes)
        o.set("notes", notesJson(res.notes));
    if (res.hasDesc)
        o.set("desc", stringValue(res.desc));
    if (res.hasNotes)
        o.set("identity", numberValue(res.identity));
    Value used = emptyOf(Kind::Object);
    for (const auto& [group, algo] : res.used)
        used.set(group, stringValue(algo)); // a repeated group keeps its first place, last text
    o.set("used", std::move(used));
    return o;
}

ChaosRes resOf(const Value& v)
{
    ChaosRes res;
    res.same = flagOf(v.get("same"));
    // The presence of a member alone raises its flag: "error": 5 gives hasError true with an empty
    // error text.
    if (const Value* e = v.get("error")) {
        res.hasError = true;
        res.error = textOf(e, "");
    }
    if (const Value* n = v.get("notes")) {
        res.hasNotes = true;
        res.notes = notesOf(n);
    }
    if (const Value* d = v.get("desc")) {
        res.hasDesc = true;
        res.desc = textOf(d, "");
    }
    res.identity = getNum(v, "identity", 0);
    // used is read in the object's member order, and members that are not strings give empty text.
    if (const Value* used = v.get("used"); isObj(used))
        for (const auto& [group, algo] : used->obj)
            res.used.emplace_back(group, textOf(&algo, ""));
    return res;
}

Value xfJson(const Xf& xf)
{
    Value o = emptyOf(Kind::Object);
    o.set("density", numberValue(xf.density));
    o.set("prob", numberValue(xf.prob));
    o.set("seed", numberValue(xf.seed));
    // A div of 1 or less is left out and reads back as 0, so both mean no division.
    if (xf.div > 1)
        o.set("div", numberValue(xf.div));
    if (!xf.divVel.empty())
        o.set("divVel", divVelJson(xf.divVel));
    Value undo = emptyOf(Kind::Array);
    for (const XfSnap& s : xf.undo)
        undo.arr.push_back(toJson(s));
    o.set("undo", std::move(undo));
    // orig and pending are always written, as null-like Value{} when absent, so the reader must
    // test their kind.
    o.set("orig", snapOrNull(xf.orig));
    Value dumps = emptyOf(Kind::Array);
    for (const auto& d : xf.dumps)
        dumps.arr.push_back(snapOrNull(d));
    o.set("dumps", std::move(dumps));
    o.set("pending", snapOrNull(xf.pending));
    return o;
}

Xf xfOf(const Value& v)
{
    Xf xf;
    // A missing density reads as 100.
    xf.density = getNum(v, "density", 100);
    // PROB is never read back: a loaded lens always plays every note.
    xf.seed = getNum(v, "seed", 1);
    // A missing div reads as 0, which means no division.
    xf.div = getNum(v, "div", 0);
    xf.divVel = divVelOf(v.get("divVel"));
    if (const Value* undo = v.get("undo"); isArr(undo))
        for (const Value& e : undo->arr) {
            XfSnap s;
            if (fromJson(e, s))
                xf.undo.push_back(std::move(s));
        }
    // Pushing only ever drops one step, so a longer list from a file would stay
    // longer for good: keep its newest steps.
    if (xf.undo.size() > kXfUndoLimit)
        xf.undo.erase(xf.undo.begin(), xf.undo.end() - static_cast<std::ptrdiff_t>(kXfUndoLimit));
    // Only an object restores orig, so the Value{} written for an absent orig leaves it empty.
    if (const Value* orig = v.get("orig"); isObj(orig))
        fromJson(*orig, xf.orig.emplace());
    if (const Value* dumps = v.get("dumps"); isArr(dumps)) {
        // dumps has a fixed number of slots. File entries beyond them are ignored, and slots past
        // the file's entries stay empty.
        const std::size_t n = std::min(xf.dumps.size(), dumps->arr.size());
        for (std::size_t i = 0; i < n; ++i)
            if (isObj(&dumps->arr[i]))
                fromJson(dumps->arr[i], xf.dumps[i].emplace());
    }
    // A saved open gesture comes back as pending, so a later xfEnd can still record it.
    if (const Value* pending = v.get("pending"); isObj(pending))
        fromJson(*pending, xf.pending.emplace());
    return xf;
}

// Window and chain numbers index the song and divide step counts, so a file
// must not bring in fractions, zero, non-finite or out-of-range values.
double windowNumber(double x, double fallback)
{
    // 3.9 gives 3; 0.4 truncates to 0 and takes the fallback; -2 clamps to 1; 40 clamps to 16; NaN
    // and infinity take the fallback.
    if (!std::isfinite(x))
        return fallback;
    const double t = std::trunc(x);
    if (t == 0)
        return fallback;
    return std::clamp(t, 1.0, 16.0);
}

} // namespace

Value toJson(const Note& note)
{
    Value o = emptyOf(Kind::Object);
    o.set("s", numberValue(note.s));
    o.set("l", numberValue(note.l));
    o.set("p", numberValue(note.p));
    o.set("v", numberValue(note.v));
    if (note.r != 0) // NaN included; it prints as null
        o.set("r", numberValue(note.r));
    if (note.rec)
        o.set("rec", boolValue(true));
    if (note._fresh)
        o.set("_fresh", boolValue(true));
    return o;
}

Value toJson(const Part& part)
{
    Value o = emptyOf(Kind::Object);
    o.set("steps", arr(part.steps));
    o.set("gateLength", numberValue(part.gateLength));
    o.set("scale", numberValue(part.scale));
    o.set("octaveSpan", numberValue(part.octaveSpan));
    o.set("noteOffset", numberValue(part.noteOffset));
    o.set("accents", arr(part.accents));
    o.set("slides", arr(part.slides));
    o.set("velocities", arr(part.velocities));
    // Notes are written only when the part plays them, and the reader sets usesNotes from whether
    // the notes array is there.
    if (part.usesNotes) {
        Value notes = emptyOf(Kind::Array);
        notes.arr.reserve(part.notes.size());
        for (const auto& n : part.notes)
            notes.arr.push_back(toJson(*n));
        o.set("notes", std::move(notes));
    }
    return o;
}

Value toJson(const Pattern& p, bool contentOnly)
{
    Value o = emptyOf(Kind::Object);
    o.set("start", numberValue(p.start));
    o.set("length", numberValue(p.length));
    o.set("loop", numberValue(p.loop));
    o.set("direction", numberValue(p.direction));
    // With contentOnly, next and the drums are left out, so only the melodic content and its
    // settings are written.
    if (!contentOnly)
        o.set("next", numberValue(p.next));
    o.set("stepLength", arr(p.stepLength));
    o.set("part", toJson(p.part));
    if (!contentOnly) {
        Value drums = emptyOf(Kind::Object);
        for (std::size_t i = 0; i < p.drums.size(); ++i) {
            if (!p.drums[i])
                continue;
            Value lane = emptyOf(Kind::Object);
            lane.set("pattern", arr(p.drums[i]->pattern));
            lane.set("velocity", arr(p.drums[i]->velocity));
            drums.set(kDrumKeys[i], std::move(lane));
        }
        o.set("drums", std::move(drums));
    }
    if (p.hasAutomation) {
        Value automation = emptyOf(Kind::Object);
        for (const auto& [id, data] : p.automation) {
            // The lane's other members come first and points is set after them.
            Value lane = data.extra.kind == Kind::Object ? data.extra : emptyOf(Kind::Object);
            Value points = emptyOf(Kind::Array);
            for (const auto& pt : data.points)
                points.arr.push_back(pt ? numberValue(*pt) : Value{});
            lane.set("points", std::move(points));
            automation.set(id, std::move(lane));
        }
        o.set("automation", std::move(automation));
    }
    if (p.xf)
        o.set("xf", xfJson(*p.xf));
    if (p.chaos)
        o.set("chaos", toJson(*p.chaos));
    if (p.tv8Filled)
        o.set("tv8Filled", boolValue(true));
    return o;
}

Value toJson(const XfSnap& snap)
{
    Value o = emptyOf(Kind::Object);
    o.set("notes", notesJson(snap.notes));
    o.set("density", numberValue(snap.density));
    o.set("prob", numberValue(snap.prob));
    o.set("seed", numberValue(snap.seed));
    if (snap.div > 1)
        o.set("div", numberValue(snap.div));
    if (!snap.divVel.empty())
        o.set("divVel", divVelJson(snap.divVel));
    if (snap.hasDir)
        o.set("dir", numberValue(snap.dir));
    if (snap.t)
        o.set("t", numberValue(*snap.t));
    return o;
}

Value toJson(const ChaosSet& set)
{
    Value o = emptyOf(Kind::Object);
    Value groups = emptyOf(Kind::Object);
    Value algo = emptyOf(Kind::Object);
    for (std::size_t g = 0; g < kChGroups.size(); ++g) {
        groups.set(kChGroups[g], boolValue(set.groups[g]));
        algo.set(kChGroups[g], stringValue(set.algo[g]));
    }
    o.set("groups", std::move(groups));
    o.set("algo", std::move(algo));
    o.set("amount", numberValue(set.amount));
    Value keep = emptyOf(Kind::Object);
    for (std::size_t k = 0; k < kChKeep.size(); ++k)
        keep.set(kChKeep[k], boolValue(set.keep[k]));
    o.set("keep", std::move(keep));
    // Only a false listen is written; when it is absent, the reader keeps its starting value.
    if (!set.listen)
        o.set("listen", boolValue(false));
    return o;
}

Value toJson(const ChaosState& st)
{
    Value o = emptyOf(Kind::Object);
    o.set("base", notesJson(st.base));
    o.set("committed", notesJson(st.committed));
    o.set("out", st.out ? notesJson(*st.out) : Value{});
    o.set("live", boolValue(st.live));
    o.set("set", toJson(st.set));
    o.set("seed", numberValue(st.seed));
    Value vars = emptyOf(Kind::Array);
    for (const auto& var : st.vars) {
        // An empty variation slot is still written, as Value{}, so each later variation keeps its
        // index.
        if (!var) {
            vars.arr.emplace_back();
            continue;
        }
        Value v = emptyOf(Kind::Object);
        v.set("set", toJson(var->set));
        v.set("seed", numberValue(var->seed));
        v.set("key", stringValue(var->key));
        vars.arr.push_back(std::move(v));
    }
    o.set("vars", std::move(vars));
    Value undo = emptyOf(Kind::Array);
    for (const auto& list : st.undo)
        undo.arr.push_back(notesJson(list));
    o.set("undo", std::move(undo));
    o.set("res", st.res ? resJson(*st.res) : Value{});
    return o;
}

bool fromJson(const Value& v, Note& note)
{
    if (v.kind != Kind::Object)
        return false;
    note.s = getNum(v, "s", 0);
    note.l = getNum(v, "l", 1);
    note.p = getNum(v, "p", 0);
    note.v = getNum(v, "v", 1);
    // A NaN ratchet prints as null, which is not a number, so it reads back as 0.
    note.r = getNum(v, "r", 0);
    note.rec = flagOf(v.get("rec"));
    note._fresh = flagOf(v.get("_fresh"));
    return true;
}

bool fromJson(const Value& v, Pattern& p)
{
    if (v.kind != Kind::Object)
        return false;
    // start and length go through windowNumber: a start of 0 becomes 1 and a length of 99 becomes
    // 16.
    p.start = windowNumber(getNum(v, "start", 1), 1);
    p.length = windowNumber(getNum(v, "length", 16), 16);
    const double loop = getNum(v, "loop", 0);
    // 3.7 gives 3, 20 clamps to 15, -1 clamps to 0 and NaN gives 0.
    p.loop = std::isfinite(loop) ? std::clamp(std::trunc(loop), 0.0, 15.0) : 0;
    p.direction = 3; // every pattern read from a file plays forward
    // The fallback is the current next, so a missing or out-of-range next leaves the pattern's own
    // value.
    const double next = getNum(v, "next", p.next);
    if (std::isfinite(next) && std::trunc(next) >= 1 && std::trunc(next) <= 16)
        p.next = std::trunc(next);
    getArr(v, "stepLength", p.stepLength);
    // A negative or non-finite length becomes 0, which means the slot's clock division.
    for (double& ticks : p.stepLength)
        if (!std::isfinite(ticks) || ticks < 0)
            ticks = 0;

    if (const Value* part = v.get("part"); isObj(part)) {
        Part& pt = p.part;
        getArr(*part, "steps", pt.steps);
        pt.gateLength = getNum(*part, "gateLength", 6);
        // A gate length of zero, a negative one or a non-finite one becomes 6 ticks.
        if (!std::isfinite(pt.gateLength) || pt.gateLength <= 0)
            pt.gateLength = 6;
        pt.scale = getNum(*part, "scale", 0);
        pt.octaveSpan = getNum(*part, "octaveSpan", 4);
        pt.noteOffset = getNum(*part, "noteOffset", 0);
        getArr(*part, "accents", pt.accents);
        getArr(*part, "slides", pt.slides);
        getArr(*part, "velocities", pt.velocities);
        pt.notes.clear();
        const Value* notes = part->get("notes");
        // An empty notes array still sets usesNotes, so the part plays silence rather than its
        // steps.
        pt.usesNotes = isArr(notes);
        if (pt.usesNotes)
            for (const Value& e : notes->arr) {
                auto n = std::make_shared<Note>();
                if (fromJson(e, *n))
                    pt.notes.push_back(std::move(n));
            }
    }

    // Only lanes named in the file are replaced; unknown keys are skipped, and lanes the file
    // leaves out keep what the pattern had.
    if (const Value* drums = v.get("drums"); isObj(drums))
        for (const auto& [key, laneValue] : drums->obj) {
            const int idx = drumKeyIndex(key);
            if (idx < 0)
                continue;
            DrumLane lane;
            // A lane whose value is not an object is still made present, with no hits and
            // velocities 1.
            if (laneValue.kind == Kind::Object) {
                getArr(laneValue, "pattern", lane.pattern);
                getArr(laneValue, "velocity", lane.velocity);
            }
            p.drums[static_cast<std::size_t>(idx)] = lane;
        }

    p.automation.clear();
    const Value* automation = v.get("automation");
    // hasAutomation follows the file, so a pattern read without automation is written back without
    // it.
    p.hasAutomation = isObj(automation);
    if (p.hasAutomation)
        for (const auto& [id, laneValue] : automation->obj) {
            AutoLaneData data;
            data.extra = emptyOf(Kind::Object);
            if (laneValue.kind == Kind::Object) {
                if (const Value* points = laneValue.get("points"); isArr(points)) {
                    const std::size_t n = std::min<std::size_t>(16, points->arr.size());
                    for (std::size_t i = 0; i < n; ++i)
                        if (points->arr[i].kind == Kind::Number)
                            data.points[i] = points->arr[i].num;
                }
                // Every member except points is kept in extra, in file order, so the writer can
                // put it back.
                for (const auto& [key, member] : laneValue.obj)
                    if (key != "points")
                        data.extra.obj.emplace_back(key, member);
            }
            p.automation.emplace_back(id, std::move(data));
        }

    // Reset first, so a pattern that is read over keeps no earlier lens or chaos state.
    p.xf.reset();
    if (const Value* xf = v.get("xf"); isObj(xf))
        p.xf = xfOf(*xf);

    p.chaos.reset();
    if (const Value* chaos = v.get("chaos"); isObj(chaos))
        fromJson(*chaos, p.chaos.emplace());

    p.tv8Filled = flagOf(v.get("tv8Filled"));
    return true;
}

bool fromJson(const Value& v, XfSnap& snap)
{
    if (v.kind != Kind::Object)
        return false;
    snap.notes = notesOf(v.get("notes"));
    snap.density = getNum(v, "density", 100);
    snap.prob = 100; // never read back
    snap.seed = getNum(v, "seed", 1);
    snap.div = getNum(v, "div", 0);
    snap.divVel = divVelOf(v.get("divVel"));
    // hasDir only records that a dir member was there; whatever it held, the restored direction is
    // 3.
    snap.hasDir = isNum(v.get("dir"));
    snap.dir = 3; // a restored snapshot always brings back forward play
    const Value* t = v.get("t");
    // A stamp is taken only when it is a number; otherwise the snapshot has none.
    snap.t = isNum(t) ? std::optional<double>(t->num) : std::nullopt;
    return true;
}

bool fromJson(const Value& v, ChaosSet& set)
{
    if (v.kind != Kind::Object)
        return false;
    // Reading into a fresh set means members missing from the file take the defaults, not the old
    // values.
    ChaosSet fresh;
    setOf(&v, fresh);
    set = std::move(fresh);
    return true;
}

bool fromJson(const Value& v, ChaosState& st)
{
    if (v.kind != Kind::Object)
        return false;
    st.base = notesOf(v.get("base"));
    st.committed = notesOf(v.get("committed"));
    // out is restored only from an array; anything else, null included, leaves it empty.
    if (const Value* out = v.get("out"); isArr(out))
        st.out = notesOf(out);
    else
        st.out.reset();
    st.live = flagOf(v.get("live"));
    // Unlike fromJson for a set, this reads into the existing set, so members missing from the
    // file keep their earlier values, except amount.
    setOf(v.get("set"), st.set);
    st.seed = getNum(v, "seed", 1);
    if (const Value* vars = v.get("vars"); isArr(vars)) {
        // Entries beyond the slot count are ignored. An entry that is not an object leaves its
        // slot as it was.
        const std::size_t n = std::min(st.vars.size(), vars->arr.size());
        for (std::size_t i = 0; i < n; ++i) {
            const Value& e = vars->arr[i];
            if (e.kind != Kind::Object)
                continue;
            ChaosVar var;
            setOf(e.get("set"), var.set);
            var.seed = getNum(e, "seed", 1);
            var.key = textOf(e.get("key"), "");
            st.vars[i] = std::move(var);
        }
    }
    st.undo.clear();
    // Each entry goes through notesOf, so one that is not an array becomes an empty list rather
    // than being dropped, and the count is kept.
    if (const Value* undo = v.get("undo"); isArr(undo))
        for (const Value& e : undo->arr)
            st.undo.push_back(notesOf(&e));
    st.res.reset();
    if (const Value* res = v.get("res"); isObj(res))
        st.res = resOf(*res);
    return true;
}

} // namespace tv8::model
