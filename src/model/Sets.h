#pragma once
// A slot's sets: ORIGINAL lives in the slot itself; CAPTURED and BUILD live here, with
// the names of the set the slot plays and the set it shows ("orig", "cap" or "build").
#include <string>

#include "model/Pattern.h"

namespace tv8::seq {

struct Sets {
    std::string src = "orig";   // the set the slot plays
    std::string view = "orig";  // the set the slot shows
    tv8::model::PatternRow captured;
    tv8::model::PatternRow build;
};

} // namespace tv8::seq
