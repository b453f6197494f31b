#pragma once
// The program's one window: a native title bar with minimise and close, not resizable,
// holding the scale host, which sizes the window to the scaled main view. Message thread.
// JUCE wakes the message thread for every frame of a window (a timer at the display's
// refresh rate, 100 Hz where the display reports none, as under Xvfb or VNC) and most of
// the program's wake-ups at rest are those frames; the views refresh at 30 Hz, so more than
// 60 frames a second only cost. The window caps the rate its peers take from the displays.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "gui/shell/ScaleHost.h"
#include "gui/widgets/FrameTimer.h"

namespace tv8::gui {

// Gives every display that reports no refresh rate, or one above `hz`, the rate `hz`, in
// JUCE's list of displays, which the peers made after it (and those that move) read.
void capFrameRates(int hz);
inline constexpr int kMaxFrameHz = 60;

namespace detail {
// A base of the window, so that the cap is in place before the window's peer is made.
struct FrameRateCap {
    FrameRateCap() { capFrameRates(kMaxFrameHz); }
};
} // namespace detail

class MainWindow : private detail::FrameRateCap, public juce::DocumentWindow {
public:
    // Takes the host as its content, centres itself at the host's size and shows itself.
    explicit MainWindow(std::unique_ptr<ScaleHost> host);

    ScaleHost* scaleHost() const { return host; }
    void closeButtonPressed() override;
    // Called once, when the window and everything in it has been painted the first time.
    std::function<void()> onFirstPaint;
    void paintOverChildren(juce::Graphics& g) override;
    // JUCE tells the window when it read the displays again (a new screen, scale or DPI).
    void parentSizeChanged() override;

private:
    ScaleHost* host; // owned as the content
    // A window manager frames the window a little after it is shown, and JUCE tells nobody when
    // the peer learns the frame: a look on the window's frames, 10 times a second, has the host
    // fit the whole window to it and keep it on the screen until it has settled there, then
    // stops. Without a window manager it looks on, which costs no wake-up while frames come.
    FrameTimer frameWatch;
};

} // namespace tv8::gui
