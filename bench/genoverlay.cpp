// The generator overlay per frame at 1000 x 680 with eight variations: its refresh (a hold
// of the hub lock: it builds the generator's view model) and its paint. The aim is below
// 2 ms for each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "GuiInit.h"
#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"
#include "gui/GuiRig.h"
#include "gui/sections/gen/GenOverlay.h"

namespace {


struct Rig {
    tv8test::GuiRig rig;
    tv8::gui::GenOverlay overlay{rig.ctx};

    Rig()
    {
        overlay.setBounds(0, 0, 1000, 680);
        std::lock_guard lock(rig.hub().mutex);
        auto& hub = rig.hub();
        for (auto& s : hub.slots)
            s.song = tv8::model::freshSet();
        for (std::size_t b = 0; b < 4; ++b) {
            auto& p = *hub.slots[0].song[b];
            p.part.usesNotes = true;
            for (double s : {0.0, 4.0, 8.0, 12.0})
                p.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{s, 3, 36 + s, 0.8}));
        }
        hub.gen().genOpen();
        hub.gen().genGo();
        hub.gen().genPlayVar(2);
        overlay.refresh(hub);
    }
};

void GenOverlayRefresh(benchmark::State& state)
{
    Rig r;
    double worst = 0;
    for (auto _ : state) {
        std::lock_guard lock(r.rig.hub().mutex);
        const auto t0 = std::chrono::steady_clock::now();
        r.overlay.refresh(r.rig.hub());
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        worst = us > worst ? us : worst;
    }
    std::printf("generator overlay refresh, 8 variations: worst hub lock hold %.0f us\n", worst);
}
BENCHMARK(GenOverlayRefresh)->Unit(benchmark::kMicrosecond);

void GenOverlayPaint(benchmark::State& state)
{
    Rig r;
    juce::Image img(juce::Image::ARGB, 1000, 680, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(img);
        r.overlay.paintEntireComponent(g, true);
    }
}
BENCHMARK(GenOverlayPaint)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Its own paint without the children (buttons, sliders, the status label).
void GenOverlayPaintOwn(benchmark::State& state)
{
    Rig r;
    juce::Image img(juce::Image::ARGB, 1000, 680, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(img);
        r.overlay.paint(g);
    }
}
BENCHMARK(GenOverlayPaintOwn)->Unit(benchmark::kMicrosecond);

} // namespace
