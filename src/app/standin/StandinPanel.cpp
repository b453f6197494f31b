// Stand-in for the panel knobs, live input and the preview player until they land: no
// panel knobs are registered and nothing is sent. Delete this file when they exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initPanel() {}
void Tavrin::applyEchoTimes() {}
void Tavrin::sendModWheel(double, bool) {}
void Tavrin::setSustain(bool, bool) {}
void Tavrin::releaseVoice(std::optional<double>, std::optional<int>) {}
void Tavrin::stopPreview() {}

} // namespace tv8::app
