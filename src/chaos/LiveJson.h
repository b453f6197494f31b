#pragma once
// The JSON form of a variation run's inputs and Result, for the golden files and the
// development tool that runs chaosLive by hand. Not a file format of the program.
#include <string>
#include <vector>

#include "chaos/Live.h"
#include "model/Json.h"

namespace tv8::chaos {

json::Value notesToJson(const std::vector<ChNote>& notes);
json::Value optionsToJson(const Options& options);
json::Value resultToJson(const Result& result);

// Missing members keep their defaults; values of the wrong kind are ignored.
std::vector<ChNote> notesFromJson(const json::Value& value);
Options optionsFromJson(const json::Value& value);

} // namespace tv8::chaos
