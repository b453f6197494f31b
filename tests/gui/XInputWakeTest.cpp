// An event that Xlib has read off the socket but JUCE has not handled stays put while the
// socket is quiet (on a quiet server JUCE alone leaves it there through any amount of
// dispatching); the wake brings it in. The X server may be shared with other tests, whose
// windows can wake JUCE by chance, so no check relies on the server being quiet.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/shell/XInputWake.h"

namespace {

using tv8::gui::XInputWake;

int queued(::Display* d)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(d, QueuedAlready);
}

// Takes the window's client messages still in Xlib's queue (or on the socket) and says
// whether one of them has the given type.
bool takeWaiting(::Display* d, ::Window w, ::Atom type)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    bool found = false;
    XEvent e;
    while (juce::X11Symbols::getInstance()->xCheckTypedWindowEvent(d, w, ClientMessage, &e))
        found = found || e.xclient.message_type == type;
    return found;
}

void dispatch(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

TEST(XInputWake, BringsInAnEventLeftInXlibsQueue)
{
    juce::Component window;
    window.setBounds(0, 0, 120, 80);
    window.addToDesktop(0);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || window.getPeer() == nullptr)
        GTEST_SKIP() << "no X display";
    ::Display* d = system->getDisplay();
    window.setVisible(true);
    dispatch(300); // mapping and first paint
    XInputWake wake;
    for (int i = 0; i < 20 && queued(d) > 0; ++i) {
        wake.wakeNow();
        dispatch(50);
    }
    ASSERT_EQ(queued(d), 0);
    EXPECT_FALSE(wake.wakeNow()) << "nothing waiting, nothing sent";

    // What a paint check does to an input event: a round trip reads it into the queue.
    auto* x = juce::X11Symbols::getInstance();
    const auto w = reinterpret_cast<::Window>(window.getPeer()->getNativeHandle());
    ::Atom type = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        type = x->xInternAtom(d, "TAVRIN8_TEST_EVENT", False);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        x->xSendEvent(d, w, False, NoEventMask, &e);
        x->xSync(d, False);
    }
    ASSERT_GT(queued(d), 0);

    // As the timer does: look, wake, let the loop run.
    EXPECT_TRUE(wake.wakeNow());
    dispatch(100);
    EXPECT_FALSE(takeWaiting(d, w, type)) << "the event was handled";
}

} // namespace
