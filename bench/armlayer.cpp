// Costs of the arm layer on the main view: the walk that finds the lit controls (run by
// every paint and every press) and the layer's paint with every control lit, the drop
// frame and a drag label. Fixture controls stand in for the pads: 4 pads with two ids each
// and 12 knobs. Needs a display (run under xvfb-run). The aim is below 2 ms for each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/automation/Automation.h"
#include "app/base/Tavrin.h"
#include "gui/GuiRig.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/automation/ArmLayer.h"
#include "gui/widgets/Knobs.h"
#include "sounds/SlotSound.h"

namespace {

struct Rig {
    tv8test::GuiRig rig;
    std::unique_ptr<tv8::gui::TavrinView> view;
    std::vector<std::unique_ptr<juce::Component>> controls;

    Rig()
    {
        view = std::make_unique<tv8::gui::TavrinView>(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; },
                                                      [] { return 0.0f; }, [] { return juce::String(); });
        const char* echo[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone", "knobDrumEchoWow", "knobDrumEchoWet"};
        for (int i = 0; i < 12; ++i) {
            auto k = std::make_unique<tv8::gui::KnobView>(rig.ctx, echo[i % 5], "K", [](double v) { return juce::String(v); });
            k->setBounds(20 + 60 * i, 20, 50, 50);
            view->topBar->addAndMakeVisible(*k);
            controls.push_back(std::move(k));
        }
        for (int pad = 0; pad < 4; ++pad) {
            auto c = std::make_unique<juce::Component>();
            c->getProperties().set("autoId", juce::String(tv8::synths::padKnobId(pad, false)));
            c->getProperties().set("autoId2", juce::String(tv8::synths::padKnobId(pad, true)));
            c->setBounds(10 + 70 * pad, 10, 60, 60);
            view->pads->addAndMakeVisible(*c);
            controls.push_back(std::move(c));
        }
        view->setVisible(true);
        view->addToDesktop(0);
        view->setAutoOpen(true);
        view->setArmed(true);
        std::lock_guard lock(rig.hub().mutex);
        rig.hub().automation().addAutomationLane("knobDrumEchoFb");
        view->armLayer->update(rig.hub());
    }
    ~Rig() { view->removeFromDesktop(); }
};

void ArmKnobsWalk(benchmark::State& state)
{
    Rig r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.view->armLayer->knobs());
    state.counters["lit"] = static_cast<double>(r.view->armLayer->knobs().size());
}
BENCHMARK(ArmKnobsWalk)->Unit(benchmark::kMicrosecond);

void ArmLayerPaintAllLit(benchmark::State& state)
{
    Rig r;
    tv8::gui::ArmLayer& layer = *r.view->armLayer;
    layer.dragged = r.controls.back().get();
    layer.moved = true;
    layer.dragPos = r.view->autoArea().getCentre();
    layer.dragLabel = "TONE / DARK / BRIGHT";
    juce::Image img(juce::Image::ARGB, layer.getWidth(), layer.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        layer.paintEntireComponent(g, true);
}
BENCHMARK(ArmLayerPaintAllLit)->Unit(benchmark::kMicrosecond);

} // namespace
