#pragma once
// The harmonic context of one pattern: what the other slots play at the same pattern
// index, the key's pitch classes and the kick steps, in the window time of the notes
// being varied. Filled by the hub for the shown pattern; read by the key finder and
// the harmoniser.
#include <string>
#include <vector>

namespace tv8::chaos {

struct Context {
    // One note of another slot.
    struct Tone {
        double s = 0;     // onset in steps
        double l = 0;     // length in steps
        double p = 0;     // sounding pitch, relative to the varied pattern's note offset
        double w = 1;     // weight for key finding: 1.5 CHORDS/PAD, 1.2 BASS, else 1
        bool bass = false; // comes from a slot named BASS
    };

    std::vector<Tone> tones;     // slot order, then pattern note order
    std::vector<double> keyPcs;  // the pattern's key; empty when there is none
    std::vector<double> kicks;   // BD steps, ascending
    std::string role;            // the varied slot's name, compared exactly
    bool keyGuessed = false;     // keyPcs were guessed, not taken from the KEY scale
    std::vector<double> ownPcs;  // scale guessed from the pattern's own notes alone
};

} // namespace tv8::chaos
