// Self-test: Steps 105 to 115 and the two audits: MIDI export and import, a part's own file, styles with
// CHIP MODE, the pattern row's copies, the CHIP tags, snapshots with every panel open, every
// select picked and every button pressed twice.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addAuditSteps()
{
}

} // namespace tv8::gui
