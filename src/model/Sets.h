#pragma once
// A slot's sets: ORIGINAL lives in the slot itself; CAPTURED and BUILD live here, with
// the names of the set the slot plays and the set it shows ("orig", "cap" or "build"),
// the sets undo steps and the song FORM. A snapshot holds JSON clones only, so it never
// shares a pattern with the live sets; it is moved, never copied, onto and off the list.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Pattern.h"
#include "model/Segment.h"

namespace tv8::seq {

// The most sets steps a slot keeps; pushing one more drops the oldest.
inline constexpr std::size_t kSetsUndoLimit = 16;

// One undo step of a slot's sets.
struct SetsSnap {
    double stamp = 0; // drawn from the hub's counter shared with lens steps
    std::string src;
    std::string view;
    bool recLock = false;
    std::vector<Segment> segments;
    std::array<std::string, 16> renderSig;
    bool from16 = false;
    tv8::model::PatternRow orig; // only when ORIGINAL was asked for
    std::vector<tv8::model::DrumKit> drums;
    std::string drumSig;
    tv8::model::PatternRow captured;
    tv8::model::PatternRow build;
};

struct Sets {
    std::string src = "orig";   // the set the slot plays
    std::string view = "orig";  // the set the slot shows
    tv8::model::PatternRow captured;
    tv8::model::PatternRow build;
    std::vector<SetsSnap> undo; // oldest first; not saved
    bool recLock = false;       // raised by FORM renders, lowered by ACCEPT BUILD
    std::vector<Segment> segments;
    std::array<std::string, 16> renderSig;
    bool from16 = false;
};

// Moves a step onto the list and keeps the newest kSetsUndoLimit.
void pushSetsStep(Sets& sets, SetsSnap snap);

} // namespace tv8::seq
