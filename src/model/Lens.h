#pragma once
// The per-pattern TRANSFORM lens, its snapshots and the cached play-time DIV.
// Xf and XfSnap are plain values: copies are deep and share nothing.
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/Note.h"

namespace tv8::model {

// One snapshot of a pattern's notes and lens settings.
struct XfSnap {
    std::vector<Note> notes;
    double density = 100;
    double prob = 100;
    double seed = 1;
    double div = 0;
    std::map<int, double> divVel; // velocity per step (the whole part of the onset)
    bool hasDir = true;           // whether `dir` holds a direction to restore
    double dir = 3;               // playhead direction when taken; 3 is forward
    std::optional<double> t;      // undo stamp, once on an undo list
};

// The most undo steps a lens keeps; older ones are dropped.
inline constexpr std::size_t kXfUndoLimit = 64;

// The lens of one pattern.
struct Xf {
    double density = 100;
    double prob = 100;
    double seed = 1;
    double div = 0;
    std::map<int, double> divVel;
    std::vector<XfSnap> undo;
    std::optional<XfSnap> orig;
    std::array<std::optional<XfSnap>, 6> dumps; // the memories
    std::optional<XfSnap> pending;
};

// Cached result of a pattern's play-time DIV; never saved, rebuilt when stale.
// It holds the pattern's notes by shared pointer, so a note it was built from
// stays alive and a new note can never pass for it at a reused address.
struct DivView {
    double div = 0;
    double start = 1;
    double length = 16;
    std::map<int, double> divVel;
    std::vector<std::shared_ptr<Note>> keyPtrs; // the pattern notes it was built from (identity)
    std::vector<Note> keyNotes;                 // their values at that time
    std::vector<std::shared_ptr<Note>> notes;   // what the pattern plays
    std::vector<std::shared_ptr<Note>> src;     // per entry of `notes`, the pattern note it came from
};

} // namespace tv8::model
