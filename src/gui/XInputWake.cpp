// The X11 headers come only into this file: their macros (None, Bool, Status) would clash
// with the rest of the views.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/XInputWake.h"

namespace tv8::gui {

bool XInputWake::wakeNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return false;
    ::Display* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window>(juce::ComponentPeer::getPeer(0)->getNativeHandle());

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // QueuedAlready: what Xlib holds, without reading the socket.
    if (window == 0 || x->xEventsQueued(display, QueuedAlready) == 0)
        return false;
    // A message type of our own, which JUCE's window handling ignores.
    const ::Atom type = x->xInternAtom(display, "TAVRIN8_INPUT_WAKE", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    x->xSendEvent(display, window, False, NoEventMask, &event);
    x->xFlush(display);
    return true;
#else
    return false;
#endif
}

} // namespace tv8::gui
