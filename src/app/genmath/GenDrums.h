#pragma once
// Drum and percussion builders of a variation, bar by bar, and the sixteen patterns that
// carry all eleven lanes. Each bar rule takes the technique and the draw source, and
// writes only its own category's lanes.
#include <string>
#include <vector>

#include "app/genmath/GenFrame.h"

namespace tv8::app::gen {

// What every bar of one category reads.
struct DrumCtx {
    double e = 0;      // the variation's energy
    double target = 0; // T
    int nBars = 0;
    bool ideaHasPerc = false;
};

double drumBase(double e);
// clamp(round3(k · base), 0.2, 1.0)
double drumVel(double k, double e);
// The step of grid position q (0..15) in a bar of `len` steps.
double posStep(double q, double len);

GDrumBar drumsDevBar(const DrumCtx& ctx, const GDrumBar& idea, const Analysis& a, int bar,
                     double len, const std::string& t, GenRng& rng);
GDrumBar drumsNewBar(const DrumCtx& ctx, const Analysis& a, int bar, double len,
                     const std::string& t, GenRng& rng);
GDrumBar percBar(const DrumCtx& ctx, const GDrumBar& idea, const Analysis& a, int bar,
                 double len, const std::string& t, GenRng& rng);

// The drum and percussion grids of a variation, built when ticked, with their words.
struct DrumGrids {
    bool drumsBuilt = false;
    bool percBuilt = false;
    std::vector<GDrumBar> drums;
    std::vector<GDrumBar> perc;
};
DrumGrids buildDrums(const Proj& proj, const Analysis& a, const std::map<std::string, bool>& ticked,
                     double e, double target, int i, GenRng& rng, std::vector<std::string>& words);

// The 16 drum patterns: start and length from slot 0's patterns, all eleven lanes present.
tv8::model::PatternRow drumPatterns(const Proj& proj, const DrumGrids& grids,
                                    const tv8::model::PatternRow& slot0);

} // namespace tv8::app::gen
