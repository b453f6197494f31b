#pragma once
// The records the MIDI export passes between a hub and the file writer: what a hub played,
// and what one export wrote. Plain data; the hub names them Tavrin::PlayedEvent and
// Tavrin::MidiExportInfo.
#include <array>
#include <string>
#include <vector>

namespace tv8::midi {

// What the hub played, for the recorder of a private hub (the MIDI export).
struct PlayedEvent {
    enum Kind : int {
        NoteOn = 0,
        NoteOff = 1,
        AllNotesOff = 2,
        DrumHit = 3,
        StepStart = 4,       // a tick that begins a step
        AutomationValue = 5,
    };
    int kind = NoteOn;
    int slot = 0;       // the drum voice for DrumHit
    double time = 0;    // engine seconds
    int note = 0;
    double value = 0;
    double a = 0;       // StepStart: pattern number
    double b = 0;       // StepStart: steps played in it
    double c = 0;       // StepStart: passes played
    std::string text;   // AutomationValue: the parameter id
};

// What one MIDI export wrote, or why it wrote nothing.
struct MidiExportInfo {
    double seconds = 0;            // the exported pass, from its first step
    double bars = 0;               // song ticks / 480 / 4
    std::array<int, 4> notes{};    // notes written per slot
    int drumHits = 0;
    int ccEvents = 0;              // control changes and pitch bends, all tracks
    std::vector<std::string> lines; // which controller each knob was given
    std::string error;             // why nothing was exported
};

} // namespace tv8::midi
