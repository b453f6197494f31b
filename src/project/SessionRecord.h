#pragma once
// Everything a session document puts in place, read in full before any of it is applied, so
// that a reader that stops part-way (out of memory, a fault) leaves the hub as it was.
// Values that the document leaves alone already hold the hub's current ones.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Json.h"
#include "model/Pattern.h"
#include "model/Segment.h"
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::project::session {

// The sound part of one slot object.
struct SlotSoundRecord {
    tv8::synths::SoundPreset sound;
    tv8::synths::SlotVoice voice;
    tv8::synths::SlotChip chip;
    tv8::synths::SlotReverb reverb;
    bool resetVoice = false; // the object has no "voice"
};

struct SetsRecord {
    std::string src;
    std::string view;
    std::optional<tv8::model::PatternRow> captured; // empty: keep the current list
    std::optional<tv8::model::PatternRow> build;
    bool recLock = false;
    std::vector<tv8::seq::Segment> segments;
    std::array<std::string, 16> renderSig;
    bool from16 = false;
};

struct SlotRecord {
    bool given = false; // the slot's element is an object; nothing else counts otherwise
    SlotSoundRecord sound;
    bool muted = false;
    bool soloed = false;
    std::optional<bool> off;
    double volume = 1;
    bool single = false;
    std::optional<tv8::model::PatternRow> song; // empty: keep ORIGINAL
    std::optional<SetsRecord> sets;             // empty: "sets" is not an object
};

struct LaneRecord {
    std::string id;
    std::string mode;
    double hue = 0;
    std::string color;
};

struct Record {
    std::array<SlotRecord, 4> slots;
    double bpm = 0;                    // not a number: keep
    double clockDiv = 0;               // not a number: keep
    double keyRoot = 0;
    double keyScale = 0;
    std::string recMode;
    bool recQuantize = true;
    bool velocityMode = true;
    bool nextChain = false;
    double loopLo = 1;
    double loopHi = 16;
    double devAmount = 25;
    double devSeed = 0;
    bool devDrums = true;
    bool devPattern = true;
    std::array<double, 16> devEnergy{};
    std::array<double, 16> devGroove{};
    bool drumSync = true;
    std::optional<tv8::json::Value> gen;
    std::optional<std::vector<LaneRecord>> lanes; // empty: keep the lanes
    int activeSlot = 0;
    double editingSeq = 1;
    double selectedStep = 1;
    double selLo = 1;
    double selHi = 1;
    std::array<bool, 11> drumMute{};
    std::array<bool, 11> drumSolo{};
};

} // namespace tv8::project::session
