#pragma once
// A Standard MIDI File in memory, the bytes it is written as, and the reader that turns
// bytes back into it. Pure functions of their arguments: no state, no locks, any thread.
// Ticks are counted from the start of the file in the file's division; channels are 0-15;
// byte strings are std::string used as byte buffers.
#include <cstdint>
#include <string>
#include <vector>

namespace tv8::midi {

struct Note {
    std::int64_t start = 0;  // ticks
    std::int64_t length = 0; // ticks
    int channel = 0;
    int pitch = 0;
    int velocity = 0;
};

// A control change.
struct Cc {
    std::int64_t tick = 0;
    int channel = 0;
    int controller = 0;
    int value = 0;
};

// A pitch bend: the 14-bit value 0-16383, 8192 the centre.
struct Bend {
    std::int64_t tick = 0;
    int channel = 0;
    int value = 8192;
};

struct Tempo {
    std::int64_t tick = 0;
    double bpm = 120; // quarter notes per minute
};

struct Track {
    std::string name;
    std::vector<Note> notes;
    std::vector<Cc> ccs;
    std::vector<Bend> bends;
};

struct File {
    int division = 480;         // ticks per quarter note
    std::vector<Tempo> tempos;  // empty: 120 BPM throughout
    int timeSigNum = 4;
    int timeSigDen = 4;         // as a note value: 2, 4, 8 ...
    std::vector<Track> tracks;  // the music tracks, in file order
    // On writing, 0 asks for format 0 (taken only with exactly one track) and any other
    // value gives format 1 with a conductor track; on reading, the header's format.
    int format = 1;
};

// The file's bytes. Never fails: out-of-range values are clamped or masked, ticks below 0
// are written as 0, and tempos are kept within the three bytes the file gives them.
std::string write(const File& file);

// Reads a Standard MIDI File (formats 0-2, also inside a RIFF "RMID" file) into `out`, which
// is reset first. On false `error` gets one of "not a MIDI file", "SMPTE time (not bars and
// beats) is not supported", "unknown MIDI file format N" or "the MIDI file has no tracks";
// on true it is left alone. Damaged track data never fails the read: the track ends where
// the damage begins.
bool read(const std::string& bytes, File& out, std::string& error);

// Seconds from tick 0 to `tick` under the tempo map, 120 BPM before its first entry.
double secondsAt(const std::vector<Tempo>& tempos, int division, std::int64_t tick);

} // namespace tv8::midi
