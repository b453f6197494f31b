// Costs of the ENERGY / GROOVE curve editor: show with nothing changed (its share of the
// sequencer section's hold of the hub lock on every tick while the box is open), and its
// paint at 470 x 196 with a shaped curve over part of the bar. The aim is below 2 ms each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/GuiRig.h"
#include "gui/sections/seq/EnergyEditor.h"

namespace {

struct Rig {
    tv8test::GuiRig rig;
    std::unique_ptr<tv8::gui::EnergyEditor> editor;

    Rig()
    {
        {
            std::lock_guard lock(rig.hub().mutex);
            rig.hub().selection().setLoopRange(3, 14);
            rig.hub().sets().developEnergyShape("arch");
        }
        editor = std::make_unique<tv8::gui::EnergyEditor>(rig.ctx);
        editor->setSize(470, 196);
    }
};

void EnergyShowUnchanged(benchmark::State& state)
{
    Rig r;
    auto& hub = r.rig.hub();
    std::lock_guard lock(hub.mutex);
    for (auto _ : state)
        r.editor->show(hub.sets().developEnergy(), hub.sets().developGroove(), 3, 14);
}
BENCHMARK(EnergyShowUnchanged)->Unit(benchmark::kNanosecond);

void EnergyPaint(benchmark::State& state)
{
    Rig r;
    juce::Image img(juce::Image::ARGB, 470, 196, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        r.editor->paintEntireComponent(g, true);
}
BENCHMARK(EnergyPaint)->Unit(benchmark::kMicrosecond);

} // namespace
