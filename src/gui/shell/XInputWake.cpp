// The X11 headers come only into this file: their macros (None, Bool, Status) would clash
// with the rest of the views.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/shell/XInputWake.h"

namespace tv8::gui {

XInputWake::~XInputWake()
{
    stop();
}

void XInputWake::start(juce::Component& window)
{
    looks = std::make_unique<FrameTimer>(window, [this] { wakeNow(); });
    looks->startHz(60);
}

void XInputWake::stop()
{
    looks.reset();
#if JUCE_LINUX || JUCE_BSD
    if (sender != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay(static_cast<::Display*>(sender));
#endif
    sender = nullptr;
}

bool XInputWake::wakeNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return false;
    ::Display* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window>(juce::ComponentPeer::getPeer(0)->getNativeHandle());
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready: what Xlib holds, without reading the socket.
        if (window == 0 || x->xEventsQueued(display, QueuedAlready) == 0)
            return false;
    }
    if (sender == nullptr)
        sender = x->xOpenDisplay(nullptr);
    auto* out = static_cast<::Display*>(sender);
    if (out == nullptr)
        return false;
    // With no event mask the server hands the message to the window's own client. Its type
    // is one of ours, which JUCE's window handling ignores.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x->xInternAtom(out, "TAVRIN8_INPUT_WAKE", False);
    event.xclient.format = 32;
    x->xSendEvent(out, window, False, NoEventMask, &event);
    x->xFlush(out);
    return true;
#else
    return false;
#endif
}

} // namespace tv8::gui
