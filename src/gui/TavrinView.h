#pragma once
// The main view, for now a plain page: the transport state, the CPU load and the last MIDI
// message, refreshed 30 times a second under the hub lock, and Space to play and stop.
// Message thread only; the hub is touched only with its lock held.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/Ctx.h"

namespace tv8::gui {

class TavrinView : public juce::Component, private juce::Timer {
public:
    static constexpr int kWidth = 917;
    static constexpr int kHeight = 1080;

    TavrinView(app::Runtime& runtime, DirtyHooks& hooks, juce::AudioDeviceManager& devices,
               std::function<double()> cpuLoad, std::function<float()> peak,
               std::function<juce::String()> midiActivity);
    ~TavrinView() override;

    int windowWidth() const { return kWidth; }
    // One 30 Hz tick; public so that tests can run it without waiting for the timer.
    void refresh();

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    // What the page shows, as last refreshed.
    const juce::String& transportText() const { return transport; }
    const juce::String& loadText() const { return load; }
    const juce::String& midiText() const { return midi; }

private:
    void timerCallback() override { refresh(); }

    Ctx ctx;
    juce::String title = "Tavrin 8";
    juce::String transport, load, midi;
};

} // namespace tv8::gui
