#pragma once
// The program's one window: a native title bar with minimise and close, not resizable,
// holding the scale host, which sizes the window to the scaled main view. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "gui/shell/ScaleHost.h"

namespace tv8::gui {

class MainWindow : public juce::DocumentWindow {
public:
    // Takes the host as its content, centres itself at the host's size and shows itself.
    explicit MainWindow(std::unique_ptr<ScaleHost> host);

    ScaleHost* scaleHost() const { return host; }
    void closeButtonPressed() override;
    // Called once, when the window and everything in it has been painted the first time.
    std::function<void()> onFirstPaint;
    void paintOverChildren(juce::Graphics& g) override;

private:
    ScaleHost* host; // owned as the content
};

} // namespace tv8::gui
