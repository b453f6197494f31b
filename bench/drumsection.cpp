// Per-frame costs of the drum section on a busy hub (every lane of every pattern set, the
// transport running): its refresh with and without the dirty flag, the grid and the row
// included (its share of the main view's hold of the hub lock), its whole paint at scale 1,
// and the grid's paint of a playing frame.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/drums/Drums.h"
#include "app/transport/Transport.h"
#include "gui/GuiRig.h"
#include "gui/sections/drums/DrumSection.h"

namespace {

struct Busy {
    tv8test::GuiRig rig;
    tv8::gui::DrumSection section{rig.ctx};

    Busy()
    {
        tv8bench::lookOnce();
        section.setBounds(0, 0, 877, 710);
        section.setVisible(true);
        auto& hub = rig.hub();
        std::lock_guard lock(hub.mutex);
        for (int p = 1; p <= 16; ++p)
            for (int lane = 0; lane < 11; ++lane)
                for (int step = 0; step < 16; step += 1 + lane % 3) {
                    hub.drums().drumSetStep(p, lane, step, true);
                    hub.drums().drumSetVelocity(p, lane, step, 0.3 + 0.05 * lane);
                }
        hub.conductor().seqPlayClick();
        section.refresh(hub, true);
    }
};

void DrumSectionRefresh(benchmark::State& state)
{
    Busy b;
    const bool dirty = state.range(0) != 0;
    auto& hub = b.rig.hub();
    std::lock_guard lock(hub.mutex);
    int tick = 0;
    for (auto _ : state) {
        // The playhead moves on every frame, as it does while playing.
        if (hub.transport().engineState()) {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.n = tick++ % 16;
            hub.transport().putEngineState(es);
        }
        b.section.refresh(hub, dirty);
    }
}
BENCHMARK(DrumSectionRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void DrumSectionPaint(benchmark::State& state)
{
    Busy b;
    juce::Image image(juce::Image::ARGB, 877, 710, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        b.section.paintEntireComponent(g, false);
    }
}
BENCHMARK(DrumSectionPaint)->Unit(benchmark::kMicrosecond);

// A frame while playing: the playhead moved, so two columns of the grid are painted again.
void DrumGridPlayheadFrame(benchmark::State& state)
{
    Busy b;
    juce::Image image(juce::Image::ARGB, 830, 290, true);
    const float c = b.section.grid->columnPitch();
    int column = 0;
    for (auto _ : state) {
        juce::Graphics g(image);
        const int x = static_cast<int>(125 + c * static_cast<float>(column) - 3);
        g.reduceClipRegion(x, 7, static_cast<int>(c) + 46, 277);
        b.section.grid->paintEntireComponent(g, false);
        column = (column + 1) % 15;
    }
}
BENCHMARK(DrumGridPlayheadFrame)->Unit(benchmark::kMicrosecond);

} // namespace
