// Stand-in for automation parameters and lanes until they land: no parameters, nothing
// applied or captured. Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initAutomationParams() {}
void Tavrin::applyAutomationForStep(double, double) {}
void Tavrin::automationWriteTouched() {}
void Tavrin::tv8BackgroundAutomation(double) {}

// Marks the knob as held; with no parameters there is nothing to capture.
void Tavrin::automationTouch(const std::string& id, bool isTouched)
{
    if (isTouched)
        touched.insert(id);
    else
        touched.erase(id);
}

} // namespace tv8::app
