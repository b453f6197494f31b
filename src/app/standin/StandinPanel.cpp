// Stand-in for the panel knobs, live input and the preview player until they land: no
// panel knobs are registered and nothing is sent; the sustain switch only keeps its flag.
// Delete this file when they exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initPanel() {}
void Tavrin::applyEchoTimes() {}
void Tavrin::sendModWheel(double, bool) {}
void Tavrin::setSustain(bool down, bool)
{
    sustain = down;
}
void Tavrin::releaseVoice(std::optional<double>, std::optional<int>) {}
void Tavrin::stopPreview() {}

} // namespace tv8::app
