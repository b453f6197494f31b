/*
 * Starts the JUCE application with only one instance allowed. initialise makes a resizable 1280 by
 * 800 window with a native title bar, centred and shown, and shutdown destroys it.
 */
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

class MainWindow : public juce::DocumentWindow {
public:
    MainWindow()
        : juce::DocumentWindow("Tavrin 8", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, true);
        centreWithSize(1280, 800);
        setVisible(true);
    }

    // The close button goes through systemRequestedQuit, which the application answers by
    // quitting.
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class Application : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Tavrin 8"; }
    const juce::String getApplicationVersion() override { return "0.1"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override { window = std::make_unique<MainWindow>(); }
    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    // Owned here, so the window lives from initialise until shutdown.
    std::unique_ptr<MainWindow> window;
};

} // namespace tv8::gui

START_JUCE_APPLICATION(tv8::gui::Application)
