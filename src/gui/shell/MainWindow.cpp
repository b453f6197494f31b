// The main window's settings and its close button.
#include "gui/shell/MainWindow.h"
#include "gui/look/Palette.h"

#include <utility>

#include "gui/look/Palette.h"

namespace tv8::gui {

MainWindow::MainWindow(std::unique_ptr<ScaleHost> content)
    : juce::DocumentWindow("Tavrin 8", col::bg,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host(content.get())
{
    setUsingNativeTitleBar(true);
    setContentOwned(content.release(), true);
    setResizable(false, false);
    // When the platform gives the window the focus, it goes on to the main view, so the
    // computer keyboard plays without a click first.
    setWantsKeyboardFocus(false);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

void MainWindow::paintOverChildren(juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren(g);
    if (onFirstPaint)
        std::exchange(onFirstPaint, nullptr)();
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

} // namespace tv8::gui
