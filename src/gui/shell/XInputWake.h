#pragma once
// JUCE 7's X11 code reads the socket while it checks whether its last paint has reached the
// screen, and leaves the input events it read on the way in Xlib's queue. Its event callback
// only runs when the socket has more to read, so a click, a key or the last move of a drag
// that came in with the last paint of a still window waits for the next event: for a
// musician holding still, a knob that stops short or a key press heard only with its
// release. A look at the queue on a timer sends the window an empty message of our own
// whenever events sit there, from a second connection, so that nothing on JUCE's side reads
// it on the way: its arrival wakes the callback, which handles the queue in order. The look
// rides on the window's frames, which come anyway while it is on screen. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "gui/widgets/FrameTimer.h"

namespace tv8::gui {

class XInputWake {
public:
    ~XInputWake();

    // Looks 60 times a second on the frames of the window the component is in, so that a
    // stranded event waits about 17 ms.
    void start(juce::Component& window);
    void stop();

    // One look: when Xlib's queue holds events and a window is on screen, sends the wake and
    // returns true. Without an X display it does nothing.
    bool wakeNow();

private:
    void* sender = nullptr; // the second connection (::Display*), opened on first need
    std::unique_ptr<FrameTimer> looks;
};

} // namespace tv8::gui
