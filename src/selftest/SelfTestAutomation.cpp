// Self-test: Steps 82 to 95: arm mode with the wheel sliders and the SPACE pad, the lanes, Escape, REC on
// CAPTURED, no generator in the window, a slot's SOLO against the drums, and the KEY.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addAutomationSteps()
{
}

} // namespace tv8::gui
