#pragma once
// Baking: one pass of what a pattern plays (steps in playing order, DIV, DENSITY, PROB and
// ratchets decided) as plain notes, DIV and DENSITY made part of a pattern's notes in place,
// and the overlap cleaner of the variation tools. They read no hub state, so the editors,
// the sets' FORM render, TWIST IT, the cauldron, the lens tools, the generator and the
// project files share them from here. Callers hold the hub's lock when the patterns are the
// hub's.
#include <memory>
#include <optional>
#include <vector>

#include "model/Pattern.h"
#include "model/LensPlay.h"

namespace tv8::app {

// Overrides of one bake (a FORM segment's own settings).
struct BakeOpts {
    std::optional<double> seed;
    std::optional<double> prob;
    std::optional<double> dir;
};

// What successive bakes of one source carry from pass to pass.
struct BakeRun {
    double step = 0;
    std::optional<double> prev;
    double draws = 0;
    tv8::seq::ProbCount probCount;
};

// One pass as plain notes, for position n (0..15); without a run, a fresh one.
std::shared_ptr<tv8::model::Pattern> tv8Bake(const tv8::model::Pattern& source, int n,
                                             BakeRun* run = nullptr, const BakeOpts& opts = {});
// Of notes on one pitch, a later onset cuts the earlier note short and notes on the same
// onset merge into one (the louder velocity, the larger ratchet); recorded notes are left.
void tv8NoOverlap(std::vector<tv8::model::Note>& notes);
// DIV written into the notes; false (nothing changed) without a DIV above 1.
bool tv8BakeDiv(tv8::model::Pattern& pattern);
// DIV and DENSITY written into the notes; false (nothing changed) when neither is set.
bool tv8BakeXf(tv8::model::Pattern& pattern);

} // namespace tv8::app
