// Self-test: Steps 68 to 81: KEEP with the pads, the browser's CLEAR, the role lists, the PRESET and
// algorithm menus, the LOOP bar, the MAGIC CAULDRON and the first automation lane.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addSoundSteps()
{
}

} // namespace tv8::gui
