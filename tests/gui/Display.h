#pragma once
// Whether the GUI test programs have a screen, and the one way a test that needs it skips
// without one. JUCE 7 places bubbles, pop-up menus, call-out boxes, alert windows and
// choosers against the screen it found, and with no X display it found none and dereferences
// the missing one: a test that may show any of them, also from a click the view under test
// answers with a bubble, starts with TV8_NEEDS_DISPLAY. The no-display CTest run of each
// program (tests/CMakeLists.txt) crashes on one that does not.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8test {

// JUCE's own answer rather than $DISPLAY: a variable naming a server that cannot be
// reached leaves JUCE without a screen too.
inline bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

} // namespace tv8test

// Ends the test as skipped, saying why, when there is no display. An if with its own else,
// so that it cannot capture an else that follows it.
#define TV8_NEEDS_DISPLAY(why)                                                                   \
    if (::tv8test::haveDisplay()) {                                                              \
    } else                                                                                       \
        GTEST_SKIP() << "needs a display, run under Xvfb: " << why
