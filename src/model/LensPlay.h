#pragma once
// The TRANSFORM lens at play time: what a pattern plays after its DIV, the
// DENSITY choice of notes and the PROB decision on each pass. The step player,
// baking, the roll and the lens commands all ask these, so what is shown, baked
// and heard agree. Every caller holds the hub's lock, readers too: xfPlayNotes
// replaces the pattern's DIV cache.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/Lens.h"
#include "model/Note.h"

namespace tv8::model {
struct Pattern;
} // namespace tv8::model

namespace tv8::seq {

// PROB pass counters per note, kept by the caller (one per slot in the player,
// one per bake). Keyed by the note's owner, so an entry keeps no note alive and
// is never read for a new note at a freed note's address.
struct ProbCount {
    std::map<std::weak_ptr<tv8::model::Note>, double, std::owner_less<>> counts;
};

// The notes cut by a DIV of n (2 or more) in the window start/length: each
// inside note becomes up to n pieces filling the gap to the next onset, notes
// outside the window come first and whole. `sources`, when given, receives per
// result note the note it came from.
std::vector<std::shared_ptr<tv8::model::Note>> xfDiv(const std::vector<std::shared_ptr<tv8::model::Note>>& notes,
                                                     double start, double length, double n,
                                                     std::vector<std::shared_ptr<tv8::model::Note>>* sources = nullptr);

// What the pattern plays: its own notes, or with a DIV above 1 the cached
// division (rebuilt when the notes, window or lens no longer match). Valid until
// the pattern changes and this is called again; callers copy what they keep.
const std::vector<std::shared_ptr<tv8::model::Note>>& xfPlayNotes(const tv8::model::Pattern& pattern);

// Every note's ratchet := n when above 1, else 0; a pattern still playing its
// step values is switched to an empty note list first.
void xfRatchet(tv8::model::Pattern& pattern, double n);

// The DENSITY priority: the note's hash, plus 1 on a beat (a multiple of 4)
// and 0.5 more on a multiple of 8, so beats are kept first.
double xfPrio(const tv8::model::Xf& lens, const tv8::model::Note& note);

// The notes DENSITY keeps (the same on every pass), or no value for "keep all".
// Use the set at once: it names notes of the current play list.
std::optional<std::set<const tv8::model::Note*>> xfDensityKeep(const tv8::model::Pattern& pattern);

// Whether the note sounds on this pass; each decision advances its counter
// (unless PROB is 100 or more, which touches nothing).
bool xfProbHit(std::optional<ProbCount>& counters, const tv8::model::Pattern& pattern,
               const std::shared_ptr<tv8::model::Note>& note);

} // namespace tv8::seq
