// The main window's settings and its close button.
#include "gui/shell/MainWindow.h"

#include <utility>

#include "gui/look/Palette.h"

namespace tv8::gui {

void capFrameRates(int hz)
{
    // The list is JUCE's own, handed out as const; the Desktop owns it as a plain object.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (auto& d : displays.displays) {
        const double rate = d.verticalFrequencyHz.value_or(0.0);
        if (rate < 1.0 || rate > hz)
            d.verticalFrequencyHz = static_cast<double>(hz);
    }
}

MainWindow::MainWindow(std::unique_ptr<ScaleHost> content)
    : juce::DocumentWindow("Tavrin 8", col::bg,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host(content.get()), frameWatch(*this, [this] {
          if (host->watchFrame())
              frameWatch.stop();
      })
{
    setUsingNativeTitleBar(true);
    setContentOwned(content.release(), true);
    setResizable(false, false);
    // When the platform gives the window the focus, it goes on to the main view, so the
    // computer keyboard plays without a click first.
    setWantsKeyboardFocus(false);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    frameWatch.startHz(10);
}

void MainWindow::paintOverChildren(juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren(g);
    if (onFirstPaint)
        std::exchange(onFirstPaint, nullptr)();
}

void MainWindow::parentSizeChanged()
{
    // The peers take the rate again from the displays when they next move or resize.
    capFrameRates(kMaxFrameHz);
    juce::DocumentWindow::parentSizeChanged();
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

} // namespace tv8::gui
