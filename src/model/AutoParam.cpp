/*
 * Resolves the value a lane plays at one of its 16 steps by checking the step itself, then
 * searching backwards round the wrapped pattern for a point to hold and, in smooth mode, forwards
 * for one to glide to.
 */
#include "model/AutoParam.h"

namespace tv8::model {

std::optional<double> automationValueAtStep(const std::array<std::optional<double>, 16>& points,
                                            const std::string& mode, int index)
{
    // The double modulo keeps negative indexes in 0..15, so index -1 reads step 15.
    const int s = ((index % 16) + 16) % 16;
    if (points[static_cast<std::size_t>(s)])
        return points[static_cast<std::size_t>(s)];
    auto at = [&](int i) { return points[static_cast<std::size_t>(((i % 16) + 16) % 16)]; };
    int prev = -1;
    for (int d = 1; d < 16 && prev < 0; ++d)
        if (at(s - d))
            prev = (s - d + 16) % 16;
    if (prev < 0)
        return std::nullopt;
    const double from = *points[static_cast<std::size_t>(prev)];
    if (mode == "smooth") {
        int next = prev;
        for (int d = 1; d < 16; ++d)
            if (at(s + d)) {
                next = (s + d) % 16;
                break;
            }
        // With a single point, the forward search finds prev again, so the point is held even in
        // smooth mode.
        if (next != prev) {
            // Distances wrap round the pattern: 0.2 at step 10 and 0.6 at step 2 give d1 4 and d2
            // 8 at step 14, so 0.4.
            const double d1 = (s - prev + 16) % 16;
            const double d2 = (next - prev + 16) % 16;
            return from + (*points[static_cast<std::size_t>(next)] - from) * d1 / d2;
        }
    }
    return from;
}

} // namespace tv8::model
