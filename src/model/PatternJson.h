#pragma once
// JSON form of notes, parts, patterns and their lens and variation records.
// Writers leave out members at their neutral value; readers write into the
// record they are given, treat a member of the wrong kind as missing and
// return false only when the value is not an object.
#include "model/ChaosState.h"
#include "model/Json.h"
#include "model/Lens.h"
#include "model/Pattern.h"

namespace tv8::model {

tv8::json::Value toJson(const Note& note);
tv8::json::Value toJson(const Part& part);
// contentOnly leaves out "next" and "drums" (content signatures).
tv8::json::Value toJson(const Pattern& pattern, bool contentOnly);
tv8::json::Value toJson(const XfSnap& snap);
tv8::json::Value toJson(const ChaosSet& set);
tv8::json::Value toJson(const ChaosState& state);

bool fromJson(const tv8::json::Value& value, Note& note);
// Reads the part inside; never restores the direction (always 3) or the lens PROB.
bool fromJson(const tv8::json::Value& value, Pattern& pattern);
bool fromJson(const tv8::json::Value& value, XfSnap& snap);
// Members the object does not give take their defaults.
bool fromJson(const tv8::json::Value& value, ChaosSet& set);
bool fromJson(const tv8::json::Value& value, ChaosState& state);

} // namespace tv8::model
