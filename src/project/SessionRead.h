#pragma once
// Pieces of the session reader and writer that work on plain values: member getters that
// treat a member of the wrong kind as missing, and the song arrays with their two repairs
// (lens clean-up on reading, scale-bound free notes baked into plain notes). No hub lock.
#include <string>

#include "model/Json.h"
#include "model/Pattern.h"

namespace tv8::project::session {

// The member when it is a finite number, else the default. A non-finite number never comes
// from the writer (it writes null), so it counts as missing.
double getNum(const tv8::json::Value& obj, const std::string& key, double def);
// The member when it is a boolean (a number does not count), else the default.
bool getBool(const tv8::json::Value& obj, const std::string& key, bool def);
std::string getStr(const tv8::json::Value& obj, const std::string& key, const std::string& def);

// One element per pattern, each in its full form; null where the list holds none.
tv8::json::Value songToJson(const tv8::model::PatternRow& song);
// Nothing unless arr is an array of exactly 16 patterns that all read; then the song becomes
// 16 new patterns with their lenses tidied. False when the song was left as it was.
bool songFromJson(const tv8::json::Value* arr, tv8::model::PatternRow& song);
// Free-note patterns (every step hold or rest) still bound to a scale get their pitches
// snapped to it and lose the scale.
void bakeScale(tv8::model::PatternRow& song);

} // namespace tv8::project::session
