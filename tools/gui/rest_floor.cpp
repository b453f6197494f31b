// What JUCE itself costs at rest, for comparing with the program's figure in
// tools/measure_cpu.sh: a window of the program's size titled like it (the main view's width and
// height, fitted to the screen by the program's own scale host) whose page paints one colour,
// opened on the default audio device the way the program opens it, with a callback that only
// writes silence. Unlike the program's window it keeps JUCE's own frame rate. Run it in place of
// the program: `tools/measure_cpu.sh build/tools/rest_floor 20` (it ignores the program's
// arguments; TV8_MEASURE_PHASES=stop, as it plays nothing).
// TV8_FLOOR=window leaves the audio device closed; TV8_FLOOR=tooltips adds a tooltip window
// (a global mouse listener, like the program's).
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui/page/TavrinView.h"
#include "gui/shell/ScaleHost.h"

namespace {

class Silence : public juce::AudioIODeviceCallback {
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int channels, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr)
                std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

class Page : public juce::Component {
public:
    explicit Page(bool withTooltips)
    {
        if (withTooltips)
            tips = std::make_unique<juce::TooltipWindow>(this, 600);
        setSize(tv8::gui::TavrinView::kClosedWidth, tv8::gui::TavrinView::kHeight);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff20242a)); }

private:
    std::unique_ptr<juce::TooltipWindow> tips;
};

class Window : public juce::DocumentWindow, private juce::Timer {
public:
    explicit Window(bool withTooltips)
        : juce::DocumentWindow("Tavrin 8 - floor", juce::Colours::black,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        auto host = std::make_unique<tv8::gui::ScaleHost>(std::make_unique<Page>(withTooltips));
        host->refit();
        fit = host.get();
        setContentOwned(host.release(), true);
        setResizable(false, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
        // As the program's window does: fit again once the window manager's frame is known,
        // then stop looking.
        startTimerHz(10);
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }

private:
    void timerCallback() override
    {
        if (fit->watchFrame())
            stopTimer();
    }
    tv8::gui::ScaleHost* fit; // owned as the content
};

class FloorApp : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Tavrin8Floor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const char* what = std::getenv("TV8_FLOOR");
        const juce::String mode = what != nullptr ? what : "";
        if (mode != "window") {
            devices.initialiseWithDefaultDevices(0, 2);
            devices.addAudioCallback(&silence);
        }
        window = std::make_unique<Window>(mode == "tooltips");
    }

    void shutdown() override
    {
        devices.removeAudioCallback(&silence);
        window.reset();
    }

private:
    juce::AudioDeviceManager devices;
    Silence silence;
    std::unique_ptr<Window> window;
};

} // namespace

START_JUCE_APPLICATION(FloorApp)
