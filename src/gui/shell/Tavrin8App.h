#pragma once
// The application: owns the device manager, the device host, the redraw hooks, the runtime,
// the timing monitor, the MIDI rescan timer and the window. Start-up builds them in an order
// that decides which thread may touch what; shutdown undoes it backwards, so that no
// callback reaches a destroyed object. Message thread, apart from what the host and the
// monitor run on their own threads.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/Runtime.h"
#include "gui/base/DirtyHooks.h"
#include "gui/base/Version.h"
#include "gui/shell/EngineHost.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/TimingMonitor.h"
#include "gui/shell/XInputWake.h"

namespace tv8::gui {

// The text of the last MIDI message as the activity display shows it: its description and
// the message count; empty before the first message.
juce::String midiActivityText(std::uint32_t lastMidi, int count);

class Tavrin8App : public juce::JUCEApplication {
public:
    // A juce::Timer that calls one function.
    class Every : public juce::Timer {
    public:
        std::function<void()> fn;
        void timerCallback() override
        {
            if (fn)
                fn();
        }
    };

    Tavrin8App() = default;

    const juce::String getApplicationName() override { return "Tavrin8"; }
    const juce::String getApplicationVersion() override { return kAppVersion; }
    bool moreThanOneInstanceAllowed() override;
    // The running copy's side of a second start: its window comes to the front. JUCE 7.0.5
    // tells a running copy only on macOS and Windows; on Linux the second start just ends.
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void initialise(const juce::String& commandLine) override;
    // Also the only call a second start gets (JUCE skips initialise when another copy holds the
    // lock): it then says so on its output, since a copy without a display shows nothing.
    void shutdown() override;
    void systemRequestedQuit() override { juce::JUCEApplicationBase::quit(); }

private:
    // Opens every MIDI input not open yet and forgets those that went away.
    void connectMidi();
    // Notes the time since launch at which start-up reached the named point.
    void phase(const char* name);

    bool initialised = false; // initialise ran: this is the one running copy
    juce::AudioDeviceManager devices;
    std::set<juce::String> openedMidi;
    Every every;
    juce::File timingLog;
    std::thread monitor;
    std::atomic<bool> quitMonitor{false};
    EngineHost host;
    DirtyHooks hooks;
    std::unique_ptr<app::Runtime> runtime;
    std::atomic<app::Runtime*> liveRuntime{nullptr}; // what the monitor reads
    std::unique_ptr<TimingMonitor> timing;
    std::unique_ptr<MainWindow> window;
    XInputWake inputWake;
    std::vector<std::pair<const char*, double>> phases; // message thread
    std::thread typefaceMaker;                           // joined before the view is made
    std::thread pictureDecoder;                          // joined before initialise returns
};

} // namespace tv8::gui
