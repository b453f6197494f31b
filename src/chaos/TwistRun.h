#pragma once
// The plain functions behind TWIST IT on a pattern: note conversions between a pattern's
// shared notes, plain note values and the driver's notes; the settings turned into driver
// options; the song corpus; ratchets carried onto varied notes; and one driver run inside a
// pattern's play window. No hub state is read, so the FORM render and the cauldron reuse them.
// Callers hold the hub's lock, because the patterns they read belong to the hub.
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "chaos/Context.h"
#include "chaos/Live.h"
#include "model/ChaosState.h"
#include "model/Note.h"
#include "model/Pattern.h"

namespace tv8::chaos {

// What one windowed run gives back: the driver's Result, and the notes for the pattern in
// pattern time (the input unchanged when the run gave no notes).
struct ChRun {
    tv8::chaos::Result result;
    std::vector<tv8::model::Note> notes;
};

// Values of a shared list: s, l, p, v; r only above 1, else 0; both flags lowered.
std::vector<tv8::model::Note> notesVal(const std::vector<std::shared_ptr<tv8::model::Note>>& list);
// A new shared list of newly made notes under the same copy rule.
std::vector<std::shared_ptr<tv8::model::Note>> toPtrs(const std::vector<tv8::model::Note>& values);
// The same copy rule on values.
std::vector<tv8::model::Note> cleanNotes(const std::vector<tv8::model::Note>& values);
// The same notes in any order, by the lens key: ratchet 0 counts as 1, flags play no part.
bool chSame(const std::vector<tv8::model::Note>& a, const std::vector<tv8::model::Note>& b);

std::vector<tv8::chaos::ChNote> chNotesOf(const std::vector<std::shared_ptr<tv8::model::Note>>& list);
// The notes whose onset lies in the pattern's play window, onsets as window positions.
std::vector<tv8::chaos::ChNote> chWindowNotes(const std::vector<tv8::model::Note>& notes,
                                              const tv8::model::Pattern& pattern);
// The interval lines of every pattern whose window holds at least two events.
std::vector<std::vector<double>> chCorpusOf(const tv8::model::PatternRow& patterns);
// Each note takes the ratchet count (when above 1) of the reference note it rides on.
void chRideRatchets(std::vector<tv8::model::Note>& notes, const std::vector<tv8::model::Note>& ref);

tv8::chaos::Options chOptionsOf(const tv8::model::ChaosSet& set, double seed,
                                std::vector<std::vector<double>> corpus,
                                std::optional<tv8::chaos::Context> context);
ChRun chRunWindowed(const std::vector<tv8::model::Note>& notes, const tv8::model::Pattern& pattern,
                    tv8::chaos::Options options);

// The play window: first step c (start - 1; 0 when start is 0 or not a number) and length
// n (16 when length is 0 or not a number), positions wrapping modulo 16.
struct PlayWindow {
    double c = 0;
    double n = 16;
    double pos(double x) const;     // the window position of an onset
    double back(double w) const;    // a window position back in pattern time
    bool inside(double x) const { return pos(x) < n; }
};
PlayWindow playWindowOf(const tv8::model::Pattern& pattern);

// A new visible seed: floor(draw x 9999) + 1, drawn until it differs from `current`.
double twistNewSeed(const std::function<double()>& random, double current);
// "zero" .. "nine" for 0..9, any other number in digits.
std::string cutWord(double n);

} // namespace tv8::chaos
