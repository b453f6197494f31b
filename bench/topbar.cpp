// Per-frame costs of the top bar and the global controls: their refresh with and without the
// dirty flag (their share of the main view's hold of the hub lock), one meter tick, the top
// bar's paint at scale 1, and the Audio / MIDI dialog's rebuild of 16 inputs.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "gui/GuiRig.h"
#include "gui/sections/top/GlobalControls.h"
#include "gui/sections/top/MidiSetup.h"
#include "gui/sections/top/TopSection.h"

namespace {

// Arg 0 times refresh without the dirty flag, arg 1 with it; the hub lock is taken once, outside
// the loop, so its cost is not in the time.
void TopBarRefresh(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8test::GuiRig rig;
    tv8::gui::TopSection top(rig.ctx);
    top.stopTicks();
    top.setBounds(0, 0, 842, 128);
    const bool dirty = state.range(0) != 0;
    std::lock_guard lock(rig.hub().mutex);
    // One refresh with the dirty flag fills the bar first, so the arg 0 runs start from a bar that
    // is already drawn.
    top.refresh(rig.hub(), true);
    for (auto _ : state)
        top.refresh(rig.hub(), dirty);
}
BENCHMARK(TopBarRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void GlobalControlsRefresh(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::GlobalControls globals(rig.ctx);
    const bool dirty = state.range(0) != 0;
    // The lock is held for the whole loop, so each timed refresh is only the controls' own work
    // under it.
    std::lock_guard lock(rig.hub().mutex);
    for (auto _ : state)
        globals.refresh(rig.hub(), dirty);
}
BENCHMARK(GlobalControlsRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void MeterTick(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::TopSection top(rig.ctx);
    top.stopTicks();
    top.setBounds(0, 0, 842, 128);
    float p = 0;
    for (auto _ : state) {
        rig.peak = p;
        // The peak climbs by 0.05 from 0 and drops back to 0 once it passes 1.1, so one cycle is
        // about 24 ticks.
        p = p > 1.1f ? 0.0f : p + 0.05f; // the bars move on most ticks
        // The tick is called directly because the section's own ticks were stopped above.
        top.timerCallback();
    }
}
BENCHMARK(MeterTick)->Unit(benchmark::kMicrosecond);

void TopBarPaint(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8test::GuiRig rig;
    tv8::gui::TopSection top(rig.ctx);
    tv8::gui::GlobalControls globals(rig.ctx);
    top.stopTicks();
    top.adoptGlobalButtons(globals.connectMidi, globals.clear, globals.file);
    top.setBounds(0, 0, 842, 128);
    {
        std::lock_guard lock(rig.hub().mutex);
        top.refresh(rig.hub(), true);
    }
    // A nonzero peak and load, plus one tick, so the paint draws lit meters rather than empty
    // ones.
    rig.peak = 0.8f;
    rig.cpuLoad = 0.3;
    top.timerCallback();
    // The image matches the bar's 842 by 128 bounds, so the whole bar is painted.
    juce::Image img(juce::Image::ARGB, 842, 128, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        top.paintEntireComponent(g, true);
}
BENCHMARK(TopBarPaint)->Unit(benchmark::kMicrosecond);

void MidiDialogRebuild16(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8test::GuiRig rig;
    juce::Array<juce::MidiDeviceInfo> inputs;
    for (int i = 0; i < 16; ++i)
        inputs.add({"Keys " + juce::String(i), "id-" + juce::String(i)});
    // The first callback hands back the 16 inputs built above; the other two accept any name and
    // do nothing.
    tv8::gui::MidiSetup dialog(rig.ctx, {[&] { return inputs; }, [](const juce::String&) { return true; },
                                         [](const juce::String&, bool) {}});
    dialog.stopTimer();
    for (auto _ : state)
        dialog.rebuild(true);
}
BENCHMARK(MidiDialogRebuild16)->Unit(benchmark::kMicrosecond);

} // namespace
