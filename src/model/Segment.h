#pragma once
// A stretch of the song FORM and its variation recipe, with their JSON form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ChaosState.h"
#include "model/Json.h"

namespace tv8::seq {

// The variation recipe of a RANDOM segment.
struct Vary {
    tv8::model::ChaosSet set;
    double seed = 1;
    bool walk = false;           // each pass varies the pass before
    std::vector<double> energy;  // per pass, -1..1
    std::vector<double> groove;  // per pass, -1..1

    // Every member equal; numbers by ==, so NaN equals nothing.
    bool operator==(const Vary& other) const;
};

struct Segment {
    std::int32_t at = 1;          // first position, 1..16
    std::string kind = "plain";   // "plain" or "playback"
    std::int32_t src = 0;         // playback source position; 0 = own position
    std::optional<double> seed;   // playback overrides, never read back from a file
    std::optional<double> prob;
    std::optional<double> dir;
    std::optional<Vary> vary;

    // Kind and position equal, the same source (0 meaning `at`), the same overrides and the
    // same vary; NaN equals nothing.
    bool operator==(const Segment& other) const;
};

tv8::json::Value toJson(const Segment& segment);
// False (target untouched) unless an object with "at" in 1..16 and a known "kind".
bool fromJson(const tv8::json::Value& value, Segment& segment);

} // namespace tv8::seq
