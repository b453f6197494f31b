#pragma once
// The editors' part of the hub: the KEY, the clipboards, the piano roll's selected note,
// gestures and UNDO SCALE record, and the last bake report. Read and written with the
// hub's lock held.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Tavrin.h"
#include "model/Json.h"
#include "model/Pattern.h"

namespace tv8::app {

// A copy of one pattern's music and settings (src/app/edit/TavrinClipboard.cpp).
struct Tavrin::PatternClip {
    std::array<double, 16> steps{};
    std::array<double, 16> velocities{};
    std::array<bool, 16> accents{};
    std::array<bool, 16> slides{};
    std::vector<std::shared_ptr<tv8::model::Note>> notes;
    tv8::json::Value settings;
    std::vector<std::pair<std::string, tv8::model::AutoLaneData>> automation;
};

// The roll gesture in progress (the piano roll fills it); while present, the shown
// pattern stays the one the gesture started on.
struct Tavrin::RollGesture {
    double num = 1;
    std::string mode;
    std::shared_ptr<tv8::model::Note> note;
    double s0 = 0;
    double p0 = 0;
};

// What UNDO SCALE needs; the pattern is held weakly so a replaced one is not kept alive.
struct Tavrin::FitUndo {
    std::weak_ptr<tv8::model::Pattern> pattern;
    std::vector<tv8::model::Note> before;
    std::vector<tv8::model::Note> after;
};
// A drag on the VEL strip.
struct Tavrin::VelGesture {
    std::shared_ptr<tv8::model::Pattern> pattern;
    bool active = false;
};

// Owned by the hub as Tavrin::edit.
struct EditState {
    // ------ Pattern field editing and the KEY (src/app/edit/TavrinFields.cpp)
    double keyRoot = 0;
    double keyScale = 0;

    // ------ Clipboards (src/app/edit/TavrinClipboard.cpp; the drum one is the drums')
    std::optional<Tavrin::PatternClip> clipboard;

    // ------ Piano roll and VEL strip (src/app/edit/TavrinRoll.cpp, TavrinRollFit.cpp)
    std::optional<Tavrin::RollGesture> rollGesture;
    std::shared_ptr<tv8::model::Note> rollNote; // the selected note; may be empty
    double newNoteLen = 1;                      // steps; a value that is not above 0 draws 1
    std::optional<Tavrin::VelGesture> velGesture;
    std::optional<Tavrin::FitUndo> fitUndo;

    // ------ Baking (src/app/edit/TavrinBake.cpp)
    std::vector<std::string> bakeReport; // one line per pattern tv8BakeDivAll changed
};

} // namespace tv8::app
