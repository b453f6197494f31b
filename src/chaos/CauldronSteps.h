#pragma once
// The moves of one MAGIC CAULDRON ingredient step: the cauldron's own cut, echo and octave
// moves, and a TWIST IT run of one named recipe. Plain functions of their inputs; the hub
// cooks with them under its lock. The cut and the echo keep the result within 64 notes.
#include <array>
#include <string>
#include <vector>

#include "chaos/TwistRun.h"
#include "chaos/Context.h"
#include "model/Note.h"
#include "model/Pattern.h"

namespace tv8::chaos {

// What one step gives: the notes, and a refusal for the report (empty when there is none).
struct CauldronOut {
    std::vector<tv8::model::Note> notes;
    std::string message;
};

// Everything a step reads besides its notes; fixed for one cook.
struct CauldronKitchen {
    const tv8::model::Pattern* pattern = nullptr;
    PlayWindow window;
    const std::vector<std::vector<double>>* corpus = nullptr;
    const tv8::chaos::Context* context = nullptr;
};

// One step of an ingredient. amount is the table's; a is that amount raised for the
// attempt; attempt 2 runs a group step on "auto". keep is KEEP pitch, contour, range, ends.
CauldronOut cauldronStep(const std::string& id, double amount, double a, double seed, int attempt,
                         const std::array<bool, 4>& keep, const std::vector<tv8::model::Note>& notes,
                         const CauldronKitchen& kitchen);

// The note moves alone, for tests.
CauldronOut cauldronCut(const std::vector<tv8::model::Note>& notes, const PlayWindow& w, double amount, bool ends);
CauldronOut cauldronEcho(const std::vector<tv8::model::Note>& notes, const PlayWindow& w, bool ends);
// shift +12 lifts, -12 drops; chance in 0..1; bounds from the role unless range is kept.
std::vector<tv8::model::Note> cauldronOctave(const std::vector<tv8::model::Note>& notes, const PlayWindow& w,
                                             double shift, double chance, double seed, const std::string& role,
                                             bool range, bool ends);

} // namespace tv8::chaos
