#pragma once
// One of the hub's four instrument slots: its ORIGINAL patterns and, once made, its sets;
// its sound with voice, reverb and CHIP MODE settings; and its mix and chain flags.
// Touched only with the hub's lock held.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/LensPlay.h"
#include "model/Pattern.h"
#include "model/Sets.h"
#include "model/StepPitch.h"
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::app {

// A note the sequencer started in a slot.
struct Sounding {
    double pitch = 0;      // the note number that was sent
    double remaining = 0;  // clock ticks until its note-off
};

struct TavrinSlot {
    std::int32_t id = 0;                     // 1..4, set by the hub
    tv8::model::PatternRow song;             // ORIGINAL
    tv8::seq::Gate gate;                     // slots 2-4; the first slot's is the engine's
    double step = 0;                         // playhead step 1..16; 0 before the first
    std::vector<Sounding> sounding;          // in the order the notes started
    std::optional<tv8::seq::ProbCount> prob; // PROB counters of the lens
    std::optional<tv8::seq::Sets> sets;      // CAPTURED and BUILD, once made
    std::string name;                        // the role: BASS, CHORDS, LEAD, PAD
    tv8::synths::SoundPreset sound;
    tv8::synths::SlotVoice voice;
    tv8::synths::SlotReverb reverb;
    tv8::synths::SlotChip chip;
    // Mix and chain flags.
    bool ready = false;      // the host has its sound since audio started
    bool muted = false;
    bool soloed = false;
    bool silenced = false;   // from off, mute and solo: no notes start
    bool off = false;
    double volume = 1.0;     // bus gain 0..1.25, linear
    bool routed = false;     // the bus gain has reached the current engine
    bool single = false;     // the voicing switch
};

} // namespace tv8::app
