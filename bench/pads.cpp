// Per-frame costs of the character pads, the Automation panel, the CLEAR menu and the
// VOICE & DELAY and CHIP MODE panels: the refreshes (their share of the main view's hold
// of the hub lock) and the paints at scale 1. The panel carries 16 lanes over a LOOP range of 16 patterns, every step set:
// a dirty tick rebuilds its 256 rows, a clean tick only moves the playhead.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/automation/Automation.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "gui/GuiRig.h"
#include "gui/sections/automation/AutoSection.h"
#include "gui/sections/player/PadCard.h"
#include "gui/sections/top/ClearMenu.h"
#include "gui/sections/voice/ChipPanel.h"
#include "gui/sections/voice/VoicePanel.h"

namespace {

// Every registered parameter gets a lane with a point on every step of every pattern,
// half of them in smooth mode; the transport runs.
void fillLanes(tv8::app::Tavrin& hub)
{
    hub.selection().setLoopRange(1, 16);
    const auto ids = hub.automation().paramOrder();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        hub.automation().addAutomationLane(ids[i]);
        if (i % 2 == 1)
            hub.automation().toggleLaneMode(ids[i]);
        for (int n = 1; n <= 16; ++n)
            for (int s = 0; s < 16; ++s)
                hub.automation().paintLanePointIn(ids[i], n, s, ((s * 7 + n + static_cast<int>(i)) % 16) / 15.0);
    }
    hub.conductor().seqPlayClick();
}

void AutoPanelRefresh(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::AutoSection panel(rig.ctx);
    panel.setBounds(0, 0, 502, 1669);
    const bool dirty = state.range(0) != 0;
    std::lock_guard lock(rig.hub().mutex);
    auto& hub = rig.hub();
    fillLanes(hub);
    panel.refresh(hub, true);
    state.counters["rows"] = static_cast<double>(panel.lanes->rows.size());
    int step = 1;
    for (auto _ : state) {
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.currentStepIndex = step;
            hub.transport().putEngineState(es);
        }
        step = step % 16 + 1;
        panel.refresh(hub, dirty);
    }
}
BENCHMARK(AutoPanelRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void AutoPanelPaint(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::AutoSection panel(rig.ctx);
    panel.setBounds(0, 0, 502, 1669);
    {
        std::lock_guard lock(rig.hub().mutex);
        fillLanes(rig.hub());
        panel.refresh(rig.hub(), true);
    }
    // The part of the panel a window shows at once.
    juce::Image img(juce::Image::ARGB, 502, 1080, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        panel.paintEntireComponent(g, true);
}
BENCHMARK(AutoPanelPaint)->Unit(benchmark::kMicrosecond);

void PadCardRefresh(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::PadCard card(rig.ctx);
    card.setBounds(0, 0, 341, 246);
    const bool moving = state.range(0) != 0;
    std::lock_guard lock(rig.hub().mutex);
    auto& hub = rig.hub();
    card.refresh(hub, true);
    double x = 0;
    for (auto _ : state) {
        if (moving) {
            x = x > 0.9 ? -1 : x + 0.01; // automation moving one pad every tick
            hub.knobs().setKnobById("knobPadToneX", x);
        }
        card.refresh(hub, moving);
    }
}
BENCHMARK(PadCardRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PadCardPaint(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::PadCard card(rig.ctx);
    card.setBounds(0, 0, 341, 246);
    {
        std::lock_guard lock(rig.hub().mutex);
        card.refresh(rig.hub(), true);
    }
    juce::Image img(juce::Image::ARGB, 341, 246, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        card.paintEntireComponent(g, true);
}
BENCHMARK(PadCardPaint)->Unit(benchmark::kMicrosecond);

void ClearMenuUpdate(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::ClearMenu menu(rig.ctx);
    {
        std::lock_guard lock(rig.hub().mutex);
        menu.open(rig.hub(), {0, 0, 57, 20});
    }
    for (auto _ : state) {
        menu.origBtn.onClick(); // a tick flips and the menu updates
    }
    menu.close();
}
BENCHMARK(ClearMenuUpdate)->Unit(benchmark::kMicrosecond);

void ClearMenuPaint(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::ClearMenu menu(rig.ctx);
    {
        std::lock_guard lock(rig.hub().mutex);
        menu.open(rig.hub(), {0, 0, 57, 20});
    }
    menu.origBtn.onClick();
    menu.clearBtn.onClick();
    juce::Image img(juce::Image::ARGB, 312, 262, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        menu.paintEntireComponent(g, true);
    menu.close();
}
BENCHMARK(ClearMenuPaint)->Unit(benchmark::kMicrosecond);

// The VOICE & DELAY and CHIP MODE panels as their open folds refresh and paint them.
template <typename Panel>
void SoundPanelRefresh(benchmark::State& state)
{
    tv8test::GuiRig rig;
    Panel panel(rig.ctx);
    panel.setBounds(0, 0, 877, 170);
    std::lock_guard lock(rig.hub().mutex);
    panel.refresh(rig.hub());
    for (auto _ : state)
        panel.refresh(rig.hub());
}
BENCHMARK_TEMPLATE(SoundPanelRefresh, tv8::gui::VoicePanel)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(SoundPanelRefresh, tv8::gui::ChipPanel)->Unit(benchmark::kMicrosecond);

template <typename Panel>
void SoundPanelPaint(benchmark::State& state)
{
    tv8test::GuiRig rig;
    Panel panel(rig.ctx);
    const int h = std::is_same_v<Panel, tv8::gui::VoicePanel> ? 84 : 170;
    panel.setBounds(0, 0, 877, h);
    {
        std::lock_guard lock(rig.hub().mutex);
        panel.refresh(rig.hub());
    }
    juce::Image img(juce::Image::ARGB, 877, h, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        panel.paintEntireComponent(g, true);
}
BENCHMARK_TEMPLATE(SoundPanelPaint, tv8::gui::VoicePanel)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(SoundPanelPaint, tv8::gui::ChipPanel)->Unit(benchmark::kMicrosecond);

// The lanes view alone, without the panel's frame and strip.
void LanesOnlyPaint(benchmark::State& state)
{
    tv8test::GuiRig rig;
    tv8::gui::AutoSection panel(rig.ctx);
    panel.setBounds(0, 0, 502, 1669);
    {
        std::lock_guard lock(rig.hub().mutex);
        fillLanes(rig.hub());
        panel.refresh(rig.hub(), true);
    }
    juce::Image img(juce::Image::ARGB, 448, 1080, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        panel.lanes->paintEntireComponent(g, true);
}
BENCHMARK(LanesOnlyPaint)->Unit(benchmark::kMicrosecond);

} // namespace

// The look is made after JUCE's initialiser and gone before its shutdown.
int main(int argc, char** argv)
{
    {
        const tv8bench::Look look;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
