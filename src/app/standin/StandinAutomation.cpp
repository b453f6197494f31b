// Stand-in for automation parameters and lanes until they land: no parameters, nothing
// applied or captured. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initAutomationParams() {}
void Tavrin::applyAutomationForStep(double, double) {}
void Tavrin::automationWriteTouched() {}
void Tavrin::tv8BackgroundAutomation(double) {}

} // namespace tv8::app
