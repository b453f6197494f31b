#pragma once
// Drum-kit evolution: a running kit drifts generation by generation from a
// reference kit (`step`), and each pattern's kit is derived from it with the
// energy and groove curves, fills at phrase ends and crashes at phrase starts
// (`play`). Pure and deterministic: every decision is one seeded hash draw.
#include <vector>

#include "model/Pattern.h"

namespace tv8::seq::drumevo {

using Kit = tv8::model::DrumKit;

// Lane indexes of a kit.
enum Lane : int { BD = 0, SD, LT, MT, HT, RS, HC, CH, OH, CY, RD };

int hits(const Kit& kit, int lane);
int totalHits(const Kit& kit);
// Whether two kits play the same: an absent lane equals an empty one, and
// velocities count only on hit steps (within 1e-6).
bool sameKit(const Kit& a, const Kit& b);

// One generation further from `reference`, starting from `current`. `amount`
// is in percent (taken within 5..100, NaN as 100); `n` is the generation.
Kit step(const Kit& reference, const Kit& current, double amount, double seed, int n);

// The kit pattern `n` of `count` plays, from the running kit. `energy` and
// `groove` are in -1..1 (NaN counts as -1).
Kit play(const Kit& current, const Kit& reference, double energy, double groove, double seed, int n,
         int count);

// The candidate steps ordered by the key xfHash(seed, step, lane, 53760 + salt),
// equal keys by the smaller step.
std::vector<int> ranked(std::vector<int> candidates, double seed, int lane, double salt);

} // namespace tv8::seq::drumevo
