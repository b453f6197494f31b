#pragma once
// The idea generator's part of the hub: the preview overlay the transport plays while it is
// engaged, the generator's state (made on demand by genEnsure), the idea as last read, and
// the plain view model the panel draws from. Read and written with the hub's lock held.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/Tavrin.h"
#include "app/gen/GenRecords.h"
#include "model/Pattern.h"

namespace tv8::app {

// The generator's preview overlay: while engaged the transport plays these lists.
struct Tavrin::GenPreview {
    std::array<tv8::model::PatternRow, 4> songs;
    tv8::model::PatternRow drums;
    int bars = 1; // patterns 1..bars play, then it wraps
};

// The generator's state; made on demand by genEnsure.
struct Tavrin::GenState {
    // What CONVERT leaves for UNDO CONVERT.
    struct Undo {
        std::array<tv8::model::PatternRow, 4> song; // JSON-level copies of ORIGINAL
        std::array<std::optional<std::pair<std::string, std::string>>, 4> sets; // source, view
    };
    std::map<std::string, bool> dev; // part ticks; a missing key is unticked
    std::vector<gen::VarPick> vars;
    int selected = -1;
    int playing = -1; // -1 nothing, -2 the idea itself, else a variation index
    std::optional<Undo> undo;
    double val = 0; // mood valence -1..1
    double en = 0;  // mood energy -1..1
    bool open = false;
    std::string status;
    bool nothing = false;
    double key = 0;
    bool minor = false;
    bool keyKnown = false;
    bool previewPlaying = false;
};

// The panel's view model (src/app/gen/TavrinGenView.cpp): a plain copy of what the
// generator panel shows, built under the hub lock.
struct Tavrin::GenView {
    struct Cat {
        std::string key;
        std::string label;
        bool has = false;      // the idea has this part
        bool ticked = false;
        bool enabled = false;  // the tick box can be used
        int slot = -1;         // -1 none; 0 for drums and perc
        int first = 0;         // 1-based bars, 0 none
        int last = 0;
        std::vector<int> slots;
    };
    struct Var {
        bool simKnown = false;
        double sim = -1;       // similarity to the idea, -1 when not known
        std::vector<std::string> words;
        bool flipped = false;
        bool minor = false;
    };
    bool open = false;
    bool nothing = false;
    bool canGo = false;
    bool undoable = false;
    std::string status;
    int bars = 0;
    int selected = -1;
    int playing = -1;
    std::vector<Cat> cats; // empty until the idea was read
    std::vector<Var> vars;
};

// Owned by the hub as Tavrin::idea.
struct IdeaState {
    // The generator's preview overlay (src/app/gen/TavrinGenPreview.cpp).
    std::optional<Tavrin::GenPreview> genPreview;
    std::shared_ptr<Tavrin::GenState> genState;   // empty until genEnsure
    std::shared_ptr<const gen::Proj> genProj;     // the idea as last read
};

} // namespace tv8::app
