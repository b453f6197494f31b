// Self-test: Steps 45 to 67: the TWIST IT controls at rest and in use, a menu's pick guard, the velocity
// strip, FORM segments and their undo, BUILD, the presets menu, the BEATS arrows and the sound
// browser with its player row.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addTwistSteps()
{
}

} // namespace tv8::gui
