#pragma once
// Fitting a recipe's result to the other slots and the key: onset moves by role (BASS
// to the kick, LEAD away from other slots' off-beat onsets), a check of chromatic
// colour notes, and the nearest acceptable pitch for every moved note, with a guard that
// undoes the whole fitting when it breaks the reference contour.
#include <vector>

#include "chaos/ChNote.h"
#include "chaos/Context.h"
#include "chaos/Keep.h"
#include "chaos/Key.h"

namespace tv8::chaos {

// Counters the caller zeroes; chHarmonise adds to them.
struct HarmReport {
    int fitted = 0;        // moved notes given a pitch other than their own
    int colourKept = 0;    // colour notes kept
    int colourDropped = 0; // colour notes set back to their pitch before the recipe
};

// notes: the recipe's result in window time; src: the notes the run started from.
// moved / before: one entry per note, or ignored (see the .cpp). Only key.pcs is read.
// reference: the line whose contour to keep (the guard then applies even without KEEP
// CONTOUR); null means src. Returns the notes stably sorted by onset; onsets, lengths and
// velocities change only by the onset moves.
std::vector<ChNote> chHarmonise(std::vector<ChNote> notes, const std::vector<ChNote>& src, double len,
                                const Context& ctx, const Key& key, const Keep& keep, std::vector<bool> moved,
                                std::vector<double> before, HarmReport* report,
                                const std::vector<ChNote>* reference);

} // namespace tv8::chaos
