#pragma once
// The idea as the generator reads it: a self-contained copy of what the four slots play
// (in steps and sounding pitches), the drum lanes of the sixteen drum patterns, the bar
// count, the pattern lengths and a summary per part category. Built under the hub lock by
// genReadImpl; everything after the read works from this record alone.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app::gen {

// One note: start and length in steps within its pattern, sounding pitch, velocity.
struct GNote {
    double start = 0;
    double length = 0;
    double pitch = 0;
    double velocity = 0;
};

using GLine = std::vector<GNote>;

struct GSlot {
    int index = 0;
    std::string name;
    std::string role; // "bass", "chords", "melody", "pad" or ""
    // The list the slot played when read: its set ("orig", "cap" or "build"), resolved
    // again at use so that it can never dangle, and the pattern objects it held then.
    std::string songSet = "orig";
    tv8::model::PatternRow patterns;
    std::array<GLine, 16> notes; // per pattern, as played
};

// One drum lane of one pattern; an absent lane reads as all off, velocities 1.
struct GLane {
    std::array<bool, 16> on{};
    std::array<double, 16> vel;
    GLane() { vel.fill(1.0); }
};

using GDrumBar = std::array<GLane, 11>; // model lane order (drumKeyIndex)

struct GCat {
    std::vector<int> slots; // slots of this role with notes in the idea's bars
    int slot = -1;          // where the part lives or would be written; 0 for drums and perc
    bool has = false;
    int first = 0;          // 1-based bars, 0 none
    int last = 0;
};

struct Proj {
    std::array<GSlot, 4> slots;
    int nBars = 0;
    std::array<double, 16> len{}; // 1..16
    std::map<std::string, GCat> cats;
    std::array<GDrumBar, 16> drums;
};

// The category keys in their two orders: reading and ticks, then free-slot assignment.
inline const std::array<std::string, 6> G_CATS[2] = {
    {"bass", "chords", "melody", "pad", "perc", "drums"},
    {"chords", "melody", "pad", "bass", "drums", "perc"}};
inline const std::array<std::string, 4> G_DRUMS = {"BD", "SD", "CH", "OH"};
inline const std::array<std::string, 7> G_PERC = {"LT", "MT", "HT", "RS", "HC", "CY", "RD"};

// A slot's role from its name, "" when the name names none.
std::string roleByName(const std::string& name);
// A slot's role from all its notes together: chords, bass, pad, melody, or "" for none.
std::string roleByNotes(const std::array<GLine, 16>& notes);
// Steps 5 to 10 of the read: bar count, lengths, categories, free slots and bars per
// category, from the slots (roles and notes), the drums and slot 0's pattern lengths.
void genSummarise(Proj& proj, const std::array<double, 16>& slot0Lengths);

} // namespace tv8::app::gen
