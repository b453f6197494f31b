#pragma once
// What the MIDI export's private hub played, and the file made of it: notes, drum hits and
// automation values cut to one pass of the song, in ticks at 480 per quarter note from the
// pass's first step, as four slot tracks and a drum track. Pure functions of the recording.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/AutoParam.h"
#include "midi/ExportRecords.h"
#include "midi/MidiFile.h"

namespace tv8::midi {

struct Recording {
    std::vector<PlayedEvent> events;     // every kind but StepStart, as reported
    std::vector<PlayedEvent> stepStarts; // StepStart, up to the end
    double end = -1;      // seconds of the step that began the next pass; -1: never found
    double stopTime = 0;  // seconds when the render stopped, the end when none was found
    double bpm = 120;
    double clockDiv = 6;
    std::array<std::string, 4> roles; // slot role names, for the track names
};

// llround((t - t0) x bpm / 60 x 480).
std::int64_t exportTick(double t, double t0, double bpm);

// The file of the recording; `info` gets the counts, lengths and controller lines. False,
// with info.error "nothing played", when no step started.
bool exportFile(const Recording& rec, const std::map<std::string, tv8::model::AutoParam>& params,
                const std::vector<std::string>& paramOrder, File& out, MidiExportInfo& info);

} // namespace tv8::midi
