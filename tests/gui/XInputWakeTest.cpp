// An event that Xlib has read off the socket but JUCE has not handled stays put while the
// socket is quiet; the wake brings it in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/XInputWake.h"

namespace {

using tv8::gui::XInputWake;

int queued(::Display* d)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(d, QueuedAlready);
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300); // mapping and first paint
    ASSERT_EQ(queued(d), 0);
    EXPECT_FALSE(XInputWake::wakeNow()) << "nothing waiting, nothing sent";

    // What a paint check does to an input event: the round trip reads it into the queue.
    auto* x = juce::X11Symbols::getInstance();
    const auto w = reinterpret_cast<::Window>(window.getPeer()->getNativeHandle());
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = x->xInternAtom(d, "TAVRIN8_TEST_EVENT", False);
        e.xclient.format = 32;
        x->xSendEvent(d, w, False, NoEventMask, &e);
        x->xSync(d, False);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    ASSERT_GT(queued(d), 0) << "JUCE alone leaves it waiting";

    EXPECT_TRUE(XInputWake::wakeNow());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(queued(d), 0);
    EXPECT_FALSE(XInputWake::wakeNow());
}

} // namespace
