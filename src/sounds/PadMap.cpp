// Pad positions to parameter values: resolving cells and adding offsets.

#include "sounds/PadMap.h"

#include "synths/SynthEngine.h"

namespace tv8::synths {

const PadMap& emptyPadMap()
{
    static const PadMap map;
    return map;
}

bool atCentre(const PadPositions& pads)
{
    for (const PadPos& p : pads)
        if (p.x != 0.0 || p.y != 0.0)
            return false;
    return true;
}

} // namespace tv8::synths
