/*
 * Converts sequence segments and their variation records to and from JSON, and compares them.
 * toJson always writes "at" and "kind" and leaves out src, seed, prob, dir and vary when they are
 * unset or not positive. fromJson accepts only an object with a numeric "at" in 1..16 and a kind
 * of "plain" or "playback". It builds a fresh Segment and moves it into the target only once those
 * checks pass.
 */
#include "model/Segment.h"

#include <algorithm>
#include <cmath>

#include "model/PatternJson.h"

namespace tv8::seq {
namespace {

using tv8::json::Kind;
using tv8::json::Value;
using tv8::json::boolValue;
using tv8::json::numberValue;
using tv8::json::stringValue;

Value numbers(const std::vector<double>& xs)
{
    Value v;
    v.kind = Kind::Array;
    for (double x : xs)
        v.arr.push_back(numberValue(x));
    return v;
}

// Curve entries: a number clamped to -1..1; anything else (NaN included) 0.
std::vector<double> curveOf(const Value* v)
{
    std::vector<double> out;
    // Each entry maps on its own, so [2, "x", -0.3] becomes [1, 0, -0.3] and the curve keeps its
    // length.
    for (const Value& e : v->arr)
        out.push_back(e.kind == Kind::Number && !std::isnan(e.num) ? std::clamp(e.num, -1.0, 1.0) : 0.0);
    return out;
}

} // namespace

bool Vary::operator==(const Vary& o) const
{
    return seed == o.seed && walk == o.walk && energy == o.energy && groove == o.groove
        && set.groups == o.set.groups && set.algo == o.set.algo && set.amount == o.set.amount
        && set.keep == o.set.keep && set.listen == o.set.listen;
}

bool Segment::operator==(const Segment& o) const
{
    const auto sameOpt = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    // A src below 1 stands for the segment's own slot, so {at 3, src 0} equals {at 3, src 3}, in
    // step with toJson leaving such a src out.
    const auto source = [](const Segment& s) { return s.src >= 1 ? s.src : s.at; };
    return at == o.at && kind == o.kind && source(*this) == source(o) && sameOpt(seed, o.seed) &&
           sameOpt(prob, o.prob) && sameOpt(dir, o.dir) && vary.has_value() == o.vary.has_value() &&
           (!vary || *vary == *o.vary);
}

Value toJson(const Segment& s)
{
    Value o;
    o.kind = Kind::Object;
    o.set("at", numberValue(s.at));
    Value kind;
    kind.kind = Kind::String;
    kind.str = s.kind;
    o.set("kind", std::move(kind));
    // A src of 0 or less is omitted rather than written.
    if (s.src > 0)
        o.set("src", numberValue(s.src));
    if (s.seed)
        o.set("seed", numberValue(*s.seed));
    if (s.prob)
        o.set("prob", numberValue(*s.prob));
    if (s.dir)
        o.set("dir", numberValue(*s.dir));
    if (s.vary) {
        Value r;
        r.kind = Kind::Object;
        r.set("set", tv8::model::toJson(s.vary->set));
        r.set("seed", numberValue(s.vary->seed));
        // Walk is written only when true; a missing "walk" on reading leaves the Vary's own value.
        if (s.vary->walk) {
            Value walk;
            walk.kind = Kind::Bool;
            walk.b = true;
            r.set("walk", std::move(walk));
        }
        if (!s.vary->energy.empty())
            r.set("energy", numbers(s.vary->energy));
        if (!s.vary->groove.empty())
            r.set("groove", numbers(s.vary->groove));
        o.set("vary", std::move(r));
    }
    return o;
}

bool fromJson(const Value& v, Segment& target)
{
    if (v.kind != Kind::Object)
        return false;
    const Value* at = v.get("at");
    const Value* kind = v.get("kind");
    if (!at || at->kind != Kind::Number || !kind || kind->kind != Kind::String)
        return false;
    if (kind->str != "plain" && kind->str != "playback")
        return false;
    // Range checked on the double, so the cast below is always defined.
    if (!(at->num >= 1 && at->num < 17))
        return false;

    Segment s;
    // The check above keeps the value in [1, 17), so truncation gives 1..16, e.g. 16.9 becomes 16.
    s.at = static_cast<std::int32_t>(at->num);
    s.kind = kind->str;
    if (const Value* src = v.get("src"); src && src->kind == Kind::Number)
        s.src = src->num > -1 && src->num < 17 ? static_cast<std::int32_t>(src->num) : 0;
    if (const Value* vary = v.get("vary"); vary && vary->kind == Kind::Object) {
        Vary r;
        if (const Value* set = vary->get("set"))
            tv8::model::fromJson(*set, r.set);
        if (const Value* seed = vary->get("seed"); seed && seed->kind == Kind::Number)
            r.seed = seed->num;
        if (const Value* walk = vary->get("walk"); walk && walk->kind == Kind::Bool)
            r.walk = walk->b;
        if (const Value* e = vary->get("energy"); e && e->kind == Kind::Array)
            r.energy = curveOf(e);
        if (const Value* g = vary->get("groove"); g && g->kind == Kind::Array)
            r.groove = curveOf(g);
        s.vary = std::move(r);
    }
    // The target changes only here, so any rejected value leaves it untouched.
    target = std::move(s);
    return true;
}

} // namespace tv8::seq
