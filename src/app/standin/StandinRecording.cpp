// Stand-in for live and step recording and the transport settings until they land: notes
// are not recorded; the pattern selection works as specified.
// Delete this file when the real operations exist.
#include "app/Tavrin.h"

#include <cmath>

namespace tv8::app {

void Tavrin::recordNoteLive(int, bool, double) {}
void Tavrin::enterNoteAtSelectedStep(int, bool, double) {}
void Tavrin::tv8RecRelease(int) {}
void Tavrin::tv8StepEntryUp(int) {}

void Tavrin::setPatternSelection(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        selLo = selHi = NAN;
        return;
    }
    selLo = a < b ? a : b;
    selHi = a < b ? b : a;
}

std::vector<double> Tavrin::patternSelection()
{
    std::vector<double> out;
    // Bounded, so that a range of huge or infinite numbers cannot run for ever.
    for (double p = selLo; p <= selHi && out.size() < 65536 && p + 1 > p; p += 1)
        out.push_back(p);
    return out;
}

} // namespace tv8::app
