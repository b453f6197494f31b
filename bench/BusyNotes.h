// A busy pattern's notes for the lens and TWIST IT benchmarks: 64 notes, four per step, a
// chord on the beats and passing notes between, pitched apart per slot and pattern.
#pragma once

#include <vector>

#include "model/Note.h"

namespace tv8bench {

inline std::vector<tv8::model::Note> busyNotes(int slot, int pat)
{
    std::vector<tv8::model::Note> out;
    for (int s = 0; s < 16; ++s)
        for (int k = 0; k < 4; ++k) {
            tv8::model::Note n;
            n.s = k < 3 ? s : s + 0.5;
            n.l = k < 3 ? 1 : 0.5;
            n.p = 36 + 12 * slot + (s * 7 + pat + 4 * k) % 24;
            n.v = 0.6 + 0.1 * k;
            out.push_back(n);
        }
    return out;
}

} // namespace tv8bench
