#pragma once

// The forgiving reads shared by the sound and pad map readers: a member of the
// wrong type gives its default, numbers come back clamped.

#include "model/Json.h"

#include <string>
#include <utility>

namespace tv8::synths::jsonread {

// A number as is, a boolean as 0 or 1, anything else (or nothing) as fallback.
inline double numberOr(const json::Value* v, double fallback)
{
    if (!v)
        return fallback;
    if (v->kind == json::Kind::Number)
        return v->num;
    if (v->kind == json::Kind::Bool)
        return v->b ? 1.0 : 0.0;
    return fallback;
}

// NaN goes to lo, so that a stored value is always a number.
inline double clampTo(double x, double lo, double hi)
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}

inline bool isString(const json::Value* v)
{
    return v && v->kind == json::Kind::String;
}

using json::arrayValue;
using json::objectValue;

// Appends without looking for an earlier key: the writers never repeat one.
inline void add(json::Value& object, std::string key, json::Value member)
{
    object.obj.emplace_back(std::move(key), std::move(member));
}

// Opens a file text: it must parse, be an object and carry the given "format". On failure
// `message` holds the reader's sentence ("not JSON: ..." or notFormat) and false comes back.
inline bool openDocument(const std::string& text, const char* format, const char* notFormat,
                         json::Value& doc, std::string& message)
{
    std::string parseError;
    if (!json::parse(text, doc, &parseError)) {
        message = "not JSON: " + parseError;
        return false;
    }
    if (doc.kind != json::Kind::Object) {
        message = "not JSON: ";
        return false;
    }
    const json::Value* f = doc.get("format");
    if (!isString(f) || f->str != format) {
        message = notFormat;
        return false;
    }
    return true;
}

} // namespace tv8::synths::jsonread
