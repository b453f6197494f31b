// Self-test: Steps 96 to 104: SCALE TO GRID, a drag onto BUILD, the CLEAR menu, the drum bank while
// playing, Save, Open, a broken file and the recovery pair.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addFileSteps()
{
}

} // namespace tv8::gui
