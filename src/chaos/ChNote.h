#pragma once
// The note of the variation engine and the pitch-class rule every part of it shares.
#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::chaos {

// The first four members of the model's Note, in the same order and meaning.
struct ChNote {
    double s = 0; // onset in steps from the start of the analysed window
    double l = 0; // length in steps
    double p = 0; // pitch, a MIDI note number
    double v = 0; // velocity 0..1
};

// ((x mod 12) + 12) mod 12 with the sign-keeping remainder: 0 <= pc < 12 for finite x,
// fractional for fractional x, NaN for NaN and the infinities.
inline double pitchClass(double x)
{
    return model::jsRem(model::jsRem(x, 12) + 12, 12);
}

// "While x < bound, add 12" and "while x > bound, subtract 12", for any input: absurd
// distances (or values too large for 12 to change them) stop after a bounded number of
// octaves and finish with one jump, so no loop can hang.
inline constexpr int kOctaveSteps = 4096;

inline double octavesUpTo(double x, double bound)
{
    for (int i = 0; x < bound && i < kOctaveSteps; ++i)
        x += 12;
    if (x < bound)
        x += 12 * std::ceil((bound - x) / 12);
    return x;
}

inline double octavesDownTo(double x, double bound)
{
    for (int i = 0; x > bound && i < kOctaveSteps; ++i)
        x -= 12;
    if (x > bound)
        x -= 12 * std::ceil((x - bound) / 12);
    return x;
}

} // namespace tv8::chaos
