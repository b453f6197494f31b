#pragma once
// Bass builders of a variation: new lines from the chord roots and the kick drum, or the
// idea's line developed and fitted to the chords. The helpers are exposed for tests.
#include "app/genmath/GenFrame.h"

namespace tv8::app::gen {

// 33 + ((root − 9 + 12) mod 12): A1 to G♯2.
double bassRootPitch(const Seg& seg);
double bassLegato(double e);
// clamp(R(3 + 2.5·(1 + e)), 2, 8) − 1
double syncCount(double e);

} // namespace tv8::app::gen
