// Member getters, song arrays and the scale bake of the session document.
#include "project/SessionRead.h"

#include <cmath>

#include "model/NotePitch.h"
#include "model/PatternJson.h"
#include "model/StepPitch.h"
#include "project/LoadedLens.h"

namespace tv8::project::session {

using tv8::json::Kind;
using tv8::json::Value;

double getNum(const Value& obj, const std::string& key, double def)
{
    const Value* v = obj.get(key);
    // A string such as "120" falls back to def just as a missing member does.
    return v && v->kind == Kind::Number && std::isfinite(v->num) ? v->num : def;
}

bool getBool(const Value& obj, const std::string& key, bool def)
{
    const Value* v = obj.get(key);
    return v && v->kind == Kind::Bool ? v->b : def;
}

std::string getStr(const Value& obj, const std::string& key, const std::string& def)
{
    const Value* v = obj.get(key);
    return v && v->kind == Kind::String ? v->str : def;
}

Value songToJson(const tv8::model::PatternRow& song)
{
    Value out;
    out.kind = Kind::Array;
    out.arr.reserve(song.size());
    for (const auto& p : song)
        out.arr.push_back(p ? tv8::model::toJson(*p, false) : Value{});
    return out;
}

bool songFromJson(const Value* arr, tv8::model::PatternRow& song)
{
    // Anything other than exactly 16 elements is rejected; for example, 15 patterns leave the song
    // unchanged.
    if (!arr || arr->kind != Kind::Array || arr->arr.size() != 16)
        return false;
    // The patterns are built in a local list, so a failure at element i leaves the caller's song
    // untouched.
    tv8::model::PatternRow read;
    read.reserve(16);
    for (int i = 0; i < 16; ++i) {
        // Each element starts from the default sequence for its index, so members the element
        // lacks keep that pattern's defaults.
        auto p = tv8::model::makeDefaultSequence(i);
        if (!tv8::model::fromJson(arr->arr[static_cast<std::size_t>(i)], *p))
            return false;
        tidyLoadedLens(*p);
        read.push_back(std::move(p));
    }
    song = std::move(read);
    return true;
}

void bakeScale(tv8::model::PatternRow& song)
{
    for (const auto& p : song) {
        if (!p)
            continue;
        tv8::model::Part& part = p->part;
        const double s = part.scale;
        // The range check comes before the int cast so that the cast is defined; a scale of 0 or
        // one with no intervals entry is skipped.
        if (s == 0 || !(std::floor(s) == s) || std::fabs(s) > 1e9 ||
            !tv8::seq::kScaleIntervals.count(static_cast<int>(s)))
            continue;
        bool free = true;
        // The pattern counts as free only when every step is 254 or 255; an empty step list also
        // counts as free.
        for (const double step : part.steps)
            free = free && (step == 254 || step == 255);
        if (!free)
            continue;
        for (const auto& n : part.notes)
            if (n)
                n->p = tv8::model::tv8ScaleQ(n->p, s);
        // Clearing the scale makes a later bake skip this pattern, since its pitches are already
        // snapped.
        part.scale = 0;
    }
}

} // namespace tv8::project::session
