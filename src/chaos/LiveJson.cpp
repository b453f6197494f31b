/*
 * Converts notes, Options and Result to json::Value trees, and reads notes and Options back. The
 * writers always emit every member under fixed keys. The readers take a member only when its JSON
 * kind matches and otherwise keep either the Options default or the fallback passed here. Keep's
 * six flags go through one name table and one pointer table, so writing and reading use the same
 * keys in the same order. Context is written only when the optional holds one, and it is read back
 * only when "context" is an object.
 */
#include "chaos/LiveJson.h"

namespace tv8::chaos {
namespace {

using json::Kind;
using json::Value;

// Wraps the doubles as a JSON array in the same order; an empty list gives an empty array.
Value numbers(const std::vector<double>& xs)
{
    Value v = json::arrayValue();
    for (double x : xs)
        v.arr.push_back(json::numberValue(x));
    return v;
}

// Returns obj[key] only when it is a Number. A missing key and a key of another kind, such as the
// string "3", both give fallback.
double num(const Value& obj, const char* key, double fallback)
{
    const Value* v = obj.get(key);
    return v && v->kind == Kind::Number ? v->num : fallback;
}

// Same rule as num for Bool: a number 1 or a string "true" gives fallback.
bool flag(const Value& obj, const char* key, bool fallback)
{
    const Value* v = obj.get(key);
    return v && v->kind == Kind::Bool ? v->b : fallback;
}

std::string text(const Value& obj, const char* key, const std::string& fallback)
{
    const Value* v = obj.get(key);
    return v && v->kind == Kind::String ? v->str : fallback;
}

// Keeps only the Number elements and drops the rest without leaving gaps, so [1,"x",3] reads as
// {1,3}. A null pointer or a non-array gives an empty list.
std::vector<double> numbersOf(const Value* v)
{
    std::vector<double> out;
    if (v && v->kind == Kind::Array)
        for (const Value& x : v->arr)
            if (x.kind == Kind::Number)
                out.push_back(x.num);
    return out;
}

// Position i names the flag keepFlag returns for the same i, so the two tables must be reordered
// together.
const char* const kKeepNames[6] = {"pitch", "contour", "range", "ends", "rhythm", "motif"};

// i must lie in 0..5; every caller loops exactly over that range.
bool* keepFlag(Keep& k, int i)
{
    bool* flags[6] = {&k.pitch, &k.contour, &k.range, &k.ends, &k.rhythm, &k.motif};
    return flags[i];
}

} // namespace

Value notesToJson(const std::vector<ChNote>& notes)
{
    Value v = json::arrayValue();
    for (const ChNote& n : notes) {
        Value o = json::objectValue();
        o.set("s", json::numberValue(n.s));
        o.set("l", json::numberValue(n.l));
        o.set("p", json::numberValue(n.p));
        o.set("v", json::numberValue(n.v));
        v.arr.push_back(std::move(o));
    }
    return v;
}

Value optionsToJson(const Options& o)
{
    Value v = json::objectValue();
    Value groups = json::arrayValue();
    for (bool g : o.groups)
        groups.arr.push_back(json::boolValue(g));
    v.set("groups", std::move(groups));
    Value algo = json::objectValue();
    for (const auto& [g, id] : o.algo)
        algo.set(g, json::stringValue(id));
    v.set("algo", std::move(algo));
    v.set("amount", json::numberValue(o.amount));
    Value keep = json::objectValue();
    // A copy, because keepFlag needs a non-const Keep while o is const.
    Keep k = o.keep;
    for (int i = 0; i < 6; ++i)
        keep.set(kKeepNames[i], json::boolValue(*keepFlag(k, i)));
    v.set("keep", std::move(keep));
    v.set("seed", json::numberValue(o.seed));
    Value corpus = json::arrayValue();
    for (const auto& line : o.corpus)
        corpus.arr.push_back(numbers(line));
    v.set("corpus", std::move(corpus));
    if (o.context) {
        const Context& c = *o.context;
        Value ctx = json::objectValue();
        Value tones = json::arrayValue();
        for (const Context::Tone& t : c.tones) {
            Value x = json::objectValue();
            x.set("s", json::numberValue(t.s));
            x.set("l", json::numberValue(t.l));
            x.set("p", json::numberValue(t.p));
            x.set("w", json::numberValue(t.w));
            x.set("bass", json::boolValue(t.bass));
            tones.arr.push_back(std::move(x));
        }
        ctx.set("tones", std::move(tones));
        ctx.set("keyPcs", numbers(c.keyPcs));
        ctx.set("kicks", numbers(c.kicks));
        ctx.set("role", json::stringValue(c.role));
        ctx.set("keyGuessed", json::boolValue(c.keyGuessed));
        ctx.set("ownPcs", numbers(c.ownPcs));
        v.set("context", std::move(ctx));
    }
    v.set("role", json::stringValue(o.role));
    return v;
}

Value resultToJson(const Result& r)
{
    Value v = json::objectValue();
    v.set("same", json::boolValue(r.same));
    v.set("failed", json::boolValue(r.failed));
    v.set("hasNotes", json::boolValue(r.hasNotes));
    v.set("error", json::stringValue(r.error));
    v.set("desc", json::stringValue(r.desc));
    v.set("notes", notesToJson(r.notes));
    v.set("identity", json::numberValue(r.identity));
    Value used = json::arrayValue();
    for (const auto& [g, id] : r.used) {
        Value pair = json::arrayValue();
        pair.arr.push_back(json::stringValue(g));
        pair.arr.push_back(json::stringValue(id));
        used.arr.push_back(std::move(pair));
    }
    v.set("used", std::move(used));
    return v;
}

// Non-object entries are skipped. An object lacking fields gets s 0, l 1, p 60, v 1, so {} reads
// as a note of length 1 at pitch 60.
std::vector<ChNote> notesFromJson(const Value& value)
{
    std::vector<ChNote> out;
    if (value.kind != Kind::Array)
        return out;
    for (const Value& n : value.arr)
        if (n.kind == Kind::Object)
            out.push_back({num(n, "s", 0), num(n, "l", 1), num(n, "p", 60), num(n, "v", 1)});
    return out;
}

Options optionsFromJson(const Value& value)
{
    Options o;
    if (value.kind != Kind::Object)
        return o;
    // Only the first three entries are read, and each becomes true only for the Bool true. A
    // number 1 gives false, and groups past a short array stay false.
    if (const Value* g = value.get("groups"); g && g->kind == Kind::Array)
        for (std::size_t i = 0; i < 3 && i < g->arr.size(); ++i)
            o.groups[i] = g->arr[i].kind == Kind::Bool && g->arr[i].b;
    // Ids that are not strings are skipped, so their group is absent from the map.
    if (const Value* a = value.get("algo"); a && a->kind == Kind::Object)
        for (const auto& [group, id] : a->obj)
            if (id.kind == Kind::String)
                o.algo[group] = id.str;
    o.amount = num(value, "amount", o.amount);
    // When "keep" is an object, an absent flag reads as false rather than as Keep's default; when
    // "keep" is missing, o.keep keeps its defaults.
    if (const Value* k = value.get("keep"); k && k->kind == Kind::Object)
        for (int i = 0; i < 6; ++i)
            *keepFlag(o.keep, i) = flag(*k, kKeepNames[i], false);
    o.seed = num(value, "seed", o.seed);
    // A non-array line becomes an empty line rather than being dropped, so the corpus keeps its
    // line count.
    if (const Value* c = value.get("corpus"); c && c->kind == Kind::Array)
        for (const Value& line : c->arr)
            o.corpus.push_back(numbersOf(&line));
    // The context is set whenever "context" is an object, even when none of its members are
    // present.
    if (const Value* c = value.get("context"); c && c->kind == Kind::Object) {
        Context ctx;
        if (const Value* t = c->get("tones"); t && t->kind == Kind::Array)
            for (const Value& x : t->arr)
                if (x.kind == Kind::Object)
                    ctx.tones.push_back({num(x, "s", 0), num(x, "l", 1), num(x, "p", 60), num(x, "w", 1), flag(x, "bass", false)});
        ctx.keyPcs = numbersOf(c->get("keyPcs"));
        ctx.kicks = numbersOf(c->get("kicks"));
        ctx.role = text(*c, "role", "");
        ctx.keyGuessed = flag(*c, "keyGuessed", false);
        ctx.ownPcs = numbersOf(c->get("ownPcs"));
        o.context = std::move(ctx);
    }
    o.role = text(value, "role", "");
    return o;
}

} // namespace tv8::chaos
