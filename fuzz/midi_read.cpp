// Any byte string: the MIDI file reader must neither crash nor throw, must fail only with one
// of its four messages, and whatever it reads must write out and read back.
#include "midi/MidiFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tv8::midi::File f;
    std::string error;
    if (!tv8::midi::read(bytes, f, error)) {
        if (error != "not a MIDI file" && error != "the MIDI file has no tracks"
            && error != "SMPTE time (not bars and beats) is not supported"
            && error.rfind("unknown MIDI file format ", 0) != 0)
            std::abort();
        return 0;
    }
    for (const auto& t : f.tracks)
        for (const auto& n : t.notes)
            if (n.length < 1 || n.start < 0)
                std::abort();
    tv8::midi::File back;
    if (!tv8::midi::read(tv8::midi::write(f), back, error))
        std::abort();
    return 0;
}
