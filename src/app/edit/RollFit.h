#pragma once
// SCALE TO GRID as pure functions of note values: the order in which the notes are fitted
// and the KEY pitch each one goes to. The hub's rollFitKey applies them to the shown pattern.
#include <cstddef>
#include <vector>

namespace tv8::app {

// Indexes of `starts` ordered by start; equal starts keep their list order (a stable sort,
// as the script engines sort). A start that is not a number goes after all others.
std::vector<std::size_t> rollStartOrder(const std::vector<double>& starts);

// The fitted pitch of each entry of `heard` (the pitches in start order, as the pattern's
// own scale makes them sound before the offset) for the KEY pitch classes `pcs`: a pitch
// on the KEY stays; another goes to the nearer KEY pitch within 11 steps, a tie following
// the line of its neighbours (the note before, else the one after, else down). A pitch
// with no KEY pitch in reach (a fraction, NaN) stays.
std::vector<double> rollFitPitches(const std::vector<double>& heard, const std::vector<double>& pcs);

} // namespace tv8::app
