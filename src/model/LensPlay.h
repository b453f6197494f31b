#pragma once
// The lens as the hub uses it: the shared undo stamp counter, one edit as one undoable
// lens step, and what a pattern plays through DIV, DENSITY and PROB.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/Pattern.h"

namespace tv8::seq {

// The undo stamp counter shared by lens steps and sets steps.
struct XfStamp {
    double count = 0;
};

// Per-note pass counters of the PROB decisions of one slot.
struct ProbCount {
    std::map<std::weak_ptr<tv8::model::Note>, double, std::owner_less<>> counts;
};

// The pattern's lens, made with its defaults when missing.
tv8::model::Xf& xfOf(tv8::model::Pattern& p);
// Runs `edit` on the pattern as one undoable lens step stamped from `stamp`; whether a
// change was recorded.
bool xfOp(tv8::model::Pattern& p, const std::function<void()>& edit, bool markOrig,
          XfStamp& stamp);
// The notes the pattern plays after the lens's DIV.
const std::vector<std::shared_ptr<tv8::model::Note>>& xfPlayNotes(const tv8::model::Pattern& p);
// The notes DENSITY keeps; nothing when no note is filtered out.
std::optional<std::set<const tv8::model::Note*>> xfDensityKeep(const tv8::model::Pattern& p);
// The PROB decision for one note on this pass; advances the counters.
bool xfProbHit(std::optional<ProbCount>& counters, const tv8::model::Pattern& p,
               const std::shared_ptr<tv8::model::Note>& note);

} // namespace tv8::seq
