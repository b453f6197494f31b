// The General MIDI percussion map onto the eleven drum voices.
#include "midi/GmDrum.h"

namespace tv8::midi {

namespace {

constexpr int kFirstMapped = 35;

// Notes 35..59; voices as in kDrumKeys.
constexpr std::array<int, 25> kVoiceOfNote = {
    0,  // 35 Acoustic Bass Drum
    0,  // 36 Bass Drum 1
    5,  // 37 Side Stick
    1,  // 38 Acoustic Snare
    6,  // 39 Hand Clap
    1,  // 40 Electric Snare
    2,  // 41 Low Floor Tom
    7,  // 42 Closed Hi-Hat
    2,  // 43 High Floor Tom
    7,  // 44 Pedal Hi-Hat
    2,  // 45 Low Tom
    8,  // 46 Open Hi-Hat
    3,  // 47 Low-Mid Tom
    3,  // 48 Hi-Mid Tom
    9,  // 49 Crash Cymbal 1
    4,  // 50 High Tom
    10, // 51 Ride Cymbal 1
    9,  // 52 Chinese Cymbal
    10, // 53 Ride Bell
    -1, // 54 Tambourine
    9,  // 55 Splash Cymbal
    -1, // 56 Cowbell
    9,  // 57 Crash Cymbal 2
    -1, // 58 Vibraslap
    10, // 59 Ride Cymbal 2
};

} // namespace

int drumVoiceOf(int note)
{
    if (note < kFirstMapped || note >= kFirstMapped + static_cast<int>(kVoiceOfNote.size()))
        return -1;
    return kVoiceOfNote[static_cast<std::size_t>(note - kFirstMapped)];
}

} // namespace tv8::midi
