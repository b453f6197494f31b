// Stand-in for the stamp catch-up until the lens commands land; it follows their rule.
// Delete this file when the real operation exists.
#include "app/Tavrin.h"

#include <cmath>

namespace tv8::app {

void Tavrin::tv8StampCatchUp()
{
    // A stamp above 2^53 could never be reached by counting; one that is not finite is junk.
    auto take = [this](const std::optional<double>& t) {
        if (t && std::isfinite(*t) && *t <= 9007199254740992.0 && *t > xfStamp.count)
            xfStamp.count = *t;
    };
    auto scan = [&](const model::PatternRow& row) {
        for (const auto& p : row) {
            if (!p || !p->xf)
                continue;
            for (const model::XfSnap& s : p->xf->undo)
                take(s.t);
            if (p->xf->orig)
                take(p->xf->orig->t);
        }
    };
    for (TavrinSlot& s : slots) {
        scan(s.song);
        if (s.sets) {
            scan(s.sets->captured);
            scan(s.sets->build);
        }
    }
}

} // namespace tv8::app
