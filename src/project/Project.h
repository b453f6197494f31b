#pragma once
// The project record: everything a project file holds, as plain values with the
// factory defaults. Songs share their patterns by pointer, so copying a record
// copies the pointers, not the patterns; a reader that must not share patterns
// with its default record clones them itself. Sound settings, FORM segments,
// drum chip settings and the opaque objects are kept as JSON exactly as the hub
// writes them, so the record never interprets them.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/DrumValues.h"
#include "model/Json.h"
#include "model/Pattern.h"
#include "project/Meta.h"

namespace tv8::project {

namespace detail {
using tv8::json::arrayValue;
using tv8::json::objectValue;
} // namespace detail

// The song FORM that renders CAPTURED.
struct Form {
    tv8::json::Value segments = detail::arrayValue(); // segment objects, kept as they are
    std::array<std::string, 16> renderSig;
    bool from16 = false;
};

// A slot's songs and FORM. A song may hold null entries (a missing pattern);
// after reading, every song holds exactly 16.
struct Sets {
    tv8::model::PatternRow original;
    tv8::model::PatternRow captured;
    tv8::model::PatternRow build;
    Form form;
    std::string playing = "orig"; // "orig", "cap" or "build"
    bool recLock = false;
};

// One instrument slot. A sound setting that is not an object is left out of the file.
struct Slot {
    std::string role;
    tv8::json::Value voice;
    tv8::json::Value reverb;
    tv8::json::Value chip;
    tv8::json::Value sound; // a "tavrin8.sound" preset object
    double vol = 1.0;
    bool mute = false;
    bool solo = false;
    bool off = false;
    bool single = false;
    Sets sets;
};

// The FM settings a voice starts from. They differ from tv8::mix::DrumFmState{}
// (fmAmt 0 there), so every field is set here.
inline tv8::mix::DrumFmState defaultDrumFm()
{
    tv8::mix::DrumFmState fm;
    fm.engine = tv8::mix::kDrumAnalog;
    fm.algo = 0;
    fm.pEnv = 0;
    fm.pTime = 0.01;
    fm.ratio = 1.0;
    fm.fmAmt = 0.3;
    fm.fmDec = 0.03;
    fm.fb = 0;
    fm.warp = 0;
    fm.noise = 0;
    fm.dec = 0.5;
    fm.drive = 0;
    fm.blend = 0.5;
    return fm;
}

// One drum voice. Its FM engine is not stored in the file; reading an "fm"
// object switches it to FM.
struct DrumVoice {
    tv8::mix::DrumParams params{1.0, 0, 0.5, 0.5, 0};
    tv8::mix::DrumFmState fm = defaultDrumFm();
    bool mute = false;
    bool solo = false;
};

// The drum kit; voices in the order of tv8::model::kDrumKeys.
struct Drums {
    double volume = 70;
    bool mute = false;
    bool solo = false;
    std::array<DrumVoice, tv8::model::kDrumLaneCount> voices;
    std::map<std::string, double> echo; // by knob id, byte-wise ascending
    std::string kit = "Tavrin";
    tv8::json::Value chip;
};

// One automation lane.
struct Lane {
    std::string id;
    std::string mode = "step";
    double hue = 0;
    std::string color;
};

struct Music {
    double tempo = 120;
    double clockDiv = 6;
    std::int32_t keyRoot = 0;
    std::int32_t keyScale = 0;
    bool chain = false;
    double loopFrom = 1;
    double loopTo = 16;
    double master = 100;
    std::array<Slot, 4> slots;
    Drums drums;
    std::vector<Lane> lanes;
    tv8::json::Value random = detail::objectValue(); // carried unchanged between hub and file
};

// The set each slot's editor shows.
struct EditorSlot {
    std::string view = "orig";
};

// What the editor showed when the project was saved.
struct Editor {
    std::int32_t activeSlot = 0;
    double editingSeq = 1;
    double selectedStep = 1;
    double selectionLo = 1; // the selected pattern range
    double selectionHi = 1;
    double generatorVal = 0;
    double generatorEn = 0;
    bool drumSync = false;
    std::array<EditorSlot, 4> slots;
};

struct Project {
    Meta meta;
    Music music;
    Editor editor;
    tv8::json::Value extensions = detail::objectValue(); // unknown members, written back
};

} // namespace tv8::project
