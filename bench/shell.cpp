// The device host's own cost per frame beyond rendering (quantum chunking, copying, the
// peak and the statistics), and the hold of the hub lock by the main view's refresh.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <vector>

#include "GuiInit.h"
#include "TickHolds.h"
#include "app/core/Runtime.h"
#include "gui/base/DirtyHooks.h"
#include "gui/page/TavrinView.h"
#include "gui/shell/EngineHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each round renders 4096 frames through the host with buffers of the given size, and the
// same number of quanta straight from a second engine. The fastest round of each stands
// for it (this machine is shared, so sums carry other programs' time); their difference is
// the host's own cost.
void AudioCallbackOwnCost(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    constexpr int kFrames = 4096;
    tv8::gui::EngineHost host;
    tv8::mix::AudioEngine direct(48000.0, 120.0);
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    float* outs[] = {l.data(), r.data()};
    float ql[128], qr[128];
    const juce::AudioIODeviceCallbackContext context{};
    double hostNs = 1e300, renderNs = 1e300;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int done = 0; done < kFrames; done += block)
            host.audioDeviceIOCallbackWithContext(nullptr, 0, outs, 2, block, context);
        const auto b = Clock::now();
        for (int q = 0; q < kFrames / 128; ++q)
            direct.renderQuantum(ql, qr, nullptr);
        const auto c = Clock::now();
        hostNs = std::min(hostNs, std::chrono::duration<double, std::nano>(b - a).count());
        renderNs = std::min(renderNs, std::chrono::duration<double, std::nano>(c - b).count());
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["callback_ns_per_frame"] = hostNs / kFrames;
    state.counters["render_ns_per_frame"] = renderNs / kFrames;
    state.counters["own_ns_per_frame"] = (hostNs - renderNs) / kFrames;
}
BENCHMARK(AudioCallbackOwnCost)->Arg(64)->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond);

// One 30 Hz tick of the main view with every section, with the dirty flag down and raised;
// the counters are the holds of the hub lock the view recorded for the timing monitor (the
// longest includes the machine's hiccups).
void MainViewRefreshLockHold(benchmark::State& state)
{
    const bool dirty = state.range(0) != 0;
    tv8::gui::DirtyHooks hooks;
    tv8::app::Runtime runtime(std::make_unique<tv8::app::NullIo>(), "", &hooks, {});
    juce::AudioDeviceManager devices;
    tv8::gui::TavrinView view(runtime, hooks, devices, [] { return 0.05; }, [] { return 0.0f; },
                              [] { return juce::String("Note on C3 Velocity 100 Channel 1  (#1)"); });
    tv8bench::measureTickHolds(state, view, runtime, hooks, dirty);
}
BENCHMARK(MainViewRefreshLockHold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The page painted at 1:1 into an image, children included, as one frame: arg 0 the whole
// page, 1 the part a 1080 px window shows, 2 the REC line after it changed, 3 the whole
// page after TWIST IT opened or closed.
void MainViewPagePaint(benchmark::State& state)
{
    tv8::gui::DirtyHooks hooks;
    tv8::app::Runtime runtime(std::make_unique<tv8::app::NullIo>(), "", &hooks, {});
    juce::AudioDeviceManager devices;
    tv8::gui::TavrinView view(runtime, hooks, devices, [] { return 0.05; }, [] { return 0.0f; },
                              [] { return juce::String(); });
    view.timerCallback();
    auto& page = view.pageComponent;
    const int s = view.tavrinHeight();
    const juce::Rectangle<int> areas[] = {page.getLocalBounds(), {0, s + 179 - 1080, 917, 1080}, {20, s + 8, 877, 30}};
    const auto area = areas[state.range(0) % 3];
    // A window's backing store is an opaque RGB image.
    juce::Image image(juce::Image::RGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g(image); // the pictures are decoded once per program, not per frame
        page.paintEntireComponent(g, false);
    }
    const bool flipFold = state.range(0) == 3;
    for (auto _ : state) {
        if (flipFold) {
            view.seq->twistOpen = !view.seq->twistOpen;
            view.layoutStage();
        }
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        page.paintEntireComponent(g, false);
    }
    state.counters["px"] = static_cast<double>(area.getWidth()) * area.getHeight();
}
BENCHMARK(MainViewPagePaint)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
