#pragma once
// One generation run's search: the note grids of the idea and of a candidate, their
// similarity, and the seeded candidates per variation scored against the idea and the
// picks kept before. Pure functions; Gen::genAllImpl gives them the idea, the ticks,
// the mood and one draw of its random source.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/genmath/GenAnalysis.h"
#include "app/genmath/GenIdea.h"
#include "app/genmath/GenRecords.h"

namespace tv8::app::gen {

using Lanes = std::vector<std::vector<std::pair<double, double>>>;

// How alike b is to the reference a, lane by lane; 1 when both are empty everywhere.
double sim(const Lanes& a, const Lanes& b);

// The grids of the ticked parts: the idea's (sounding pitches less the slot's note offset)
// when `variation` is null, else the candidate's.
std::vector<Part> genGrids(const Proj& proj, const std::map<std::string, bool>& ticked,
                           const GenVariation* variation);

// Makes candidate i with a seed; genVariation in a run, a counting or scripted one in tests.
using VariationMaker = std::function<std::shared_ptr<GenVariation>(
    const Proj&, const Analysis&, const std::map<std::string, bool>&, double, double, int,
    double)>;

// The eight picks, closest to the idea first when all eight could be compared with it.
// `base` is the run's base seed (1..99991).
std::vector<VarPick> genSearch(const Proj& proj, const Analysis& analysis,
                               const std::map<std::string, bool>& ticked, double valence,
                               double energy, double base, const VariationMaker& make);

} // namespace tv8::app::gen
