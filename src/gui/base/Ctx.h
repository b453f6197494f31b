#pragma once
// The GUI context every view is built with: the runtime (and through it the hub and its
// lock), the dirty hooks, the device manager and a few readings of the device host. Views
// change the model only through act, on the message thread.
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <mutex>

#include "app/core/Runtime.h"
#include "gui/base/DirtyHooks.h"

namespace tv8::gui {

struct Ctx {
    app::Runtime& runtime;
    DirtyHooks& hooks;
    juce::AudioDeviceManager& devices;
    std::function<double()> cpuLoad;             // 1.0 = the whole block time
    std::function<float()> peak;                 // since the last call, which resets it
    std::function<juce::String()> midiActivity;  // empty before the first message
    // Left empty by the main view: test before calling.
    std::function<juce::StringArray()> midiInputs;
    std::function<juce::String()> midiStatus;
    std::function<void()> midiRescan;

    app::Tavrin& hub() { return runtime.hub(); }

    // Runs f on the hub with its lock held, then raises the dirty flag. When f throws, the
    // lock is released and the flag is left as it was.
    template <typename F>
    void act(F&& f)
    {
        app::Tavrin& h = runtime.hub();
        std::lock_guard lock(h.mutex);
        f(h);
        hooks.dirty.exchange(true);
    }
};

} // namespace tv8::gui
