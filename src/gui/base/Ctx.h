#pragma once
// The GUI context every view is built with: the runtime (and through it the hub and its
// lock), the dirty hooks, the device manager and a few readings of the device host. Views
// reach the hub only through read and act, on the message thread.
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

#include "app/core/Runtime.h"
#include "gui/base/DirtyHooks.h"

namespace tv8::gui {

// The one place the interface takes the hub's lock: f(hub) with the lock held, and what f
// returns, by value. Views call it through Ctx; the shell, which builds a context's parts,
// calls it directly.
template <typename F>
auto withHubLocked(app::Tavrin& hub, F&& f)
{
    std::lock_guard lock(hub.mutex);
    return std::forward<F>(f)(hub);
}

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

    // Runs f on the hub with its lock held and returns what f returns; raises no dirty flag.
    // For reading the hub, and for what changes only the view.
    template <typename F>
    auto read(F&& f)
    {
        return withHubLocked(hub(), std::forward<F>(f));
    }

    // Runs f on the hub with its lock held, then raises the dirty flag, still locked; returns
    // what f returns. When f throws, the lock is released and the flag is left as it was.
    template <typename F>
    auto act(F&& f)
    {
        return withHubLocked(hub(), [&](app::Tavrin& h) {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, app::Tavrin&>>) {
                f(h);
                hooks.dirty.exchange(true);
            } else {
                auto result = f(h);
                hooks.dirty.exchange(true);
                return result;
            }
        });
    }
};

} // namespace tv8::gui
