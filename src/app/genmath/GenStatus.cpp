// The generator's status lines.
#include "app/genmath/GenStatus.h"

#include <cmath>

namespace tv8::app::gen {

std::string genIdeaStatus(int nBars)
{
    return "Your idea: P1\u2013P" + std::to_string(nBars) +
           ". Tick what may be developed, then GENERATE.";
}

std::string genKeyStatus(double key, bool minor, int nBars)
{
    // The analysis gives 0..11; anything else must still name a key rather than index
    // outside the table.
    int index = 0;
    if (std::isfinite(key) && key >= 0 && key < 12)
        index = static_cast<int>(key);
    return "Key " + PC[static_cast<std::size_t>(index)] + (minor ? " minor" : " major") +
           " \u00B7 " + std::to_string(nBars) + " bar" + (nBars > 1 ? "s" : "") +
           ". 1 stays closest to your idea, 8 goes furthest. Double-click a variation to play it.";
}

std::string genConvertStatus(int selected, int nBars)
{
    return "Variation " + std::to_string(selected + 1) + " is now ORIGINAL (P1\u2013P" +
           std::to_string(nBars) + "). UNDO CONVERT takes it back.";
}

} // namespace tv8::app::gen
