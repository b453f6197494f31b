#pragma once
// The project file writer: a record as the compact "tavrin8-project" text, every
// object built member by member so that the file's member order is fixed. Pure:
// it reads only the record, and copies the record's JSON members unchecked.
#include <string>

#include "model/Json.h"
#include "project/Project.h"

namespace tv8::project {

// The top-level file object.
tv8::json::Value toJson(const Project& project);
// The file text: toJson written compact.
std::string serialize(const Project& project);

// The "music" object.
tv8::json::Value musicToJson(const Music& music);
// The "drums" object.
tv8::json::Value drumsToJson(const Drums& drums);
// One song array: each pattern's full JSON with its note flags stripped; a
// missing pattern is null.
tv8::json::Value songToJson(const tv8::model::PatternRow& song);
// Removes "rec" and "_fresh" from every note object (one with "s", "l", "p" and
// "v") at any depth, keeping the other members in their order.
void stripNoteFlags(tv8::json::Value& value);

} // namespace tv8::project
