// Scale snapping of the pitches the note player sends.
#include "model/NotePitch.h"

#include <algorithm>
#include <climits>

#include "model/StepPitch.h"

namespace tv8::model {

namespace {

// ((x mod 12) + 12) mod 12 with the sign-keeping remainder.
double pitchClass(double x)
{
    return std::fmod(std::fmod(x, 12) + 12, 12);
}

bool inScale(const std::vector<int>& classes, double pc)
{
    if (std::floor(pc) != pc)
        return false;
    return std::find(classes.begin(), classes.end(), static_cast<int>(pc)) != classes.end();
}

} // namespace

double tv8ScaleQ(double pitch, double scale)
{
    // Checked before the cast, which would be undefined for a number out of int range.
    if (!(scale >= INT_MIN && scale <= INT_MAX) || std::floor(scale) != scale)
        return pitch;
    const auto it = seq::kScaleIntervals.find(static_cast<int>(scale));
    if (it == seq::kScaleIntervals.end())
        return pitch;
    for (int d = 0; d < 12; ++d) {
        if (inScale(it->second, pitchClass(pitch - d)))
            return pitch - d;
        if (inScale(it->second, pitchClass(pitch + d)))
            return pitch + d;
    }
    return pitch;
}

double soundPitch(const model::Pattern& pattern, double value)
{
    return tv8ScaleQ(value, pattern.part.scale) + pattern.part.noteOffset;
}

} // namespace tv8::model
