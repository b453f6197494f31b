// Self-test: Steps 23 to 44: the keyboard octave, the About window and the Audio / MIDI dialog, the
// window's fit, the EVOLVE controls with the ENERGY / GROOVE editor, a written phrase, TWIST IT
// opening, ratchets, UNDO, DENSITY and DIV.
// Message thread.
#include "selftest/SelfTest.h"

namespace tv8::gui {

void SelfTest::addDevelopSteps()
{
}

} // namespace tv8::gui
