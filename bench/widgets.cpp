// Costs of the shared widgets: a KnobView refresh that finds nothing changed (every
// section runs several per 30 Hz tick, under the hub lock), and the paint of the knobs,
// the baked stepper and the labelled slider.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "gui/GuiRig.h"
#include "gui/widgets/HSlider.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Stepper.h"

namespace {

// The view is refreshed once before timing, so that each timed refresh finds its value unchanged;
// the hub mutex is held for the whole run, as a section holds it around its refreshes on each
// tick.
void KnobViewRefreshUnchanged(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8test::GuiRig rig;
    tv8::gui::KnobView view(rig.ctx, "knobTempo", "TEMPO", {});
    view.setBounds(0, 0, 90, 105);
    view.setCap(45, 45, tv8::gui::Cap::Mid);
    std::lock_guard lock(rig.hub().mutex);
    view.refresh(rig.hub());
    for (auto _ : state)
        view.refresh(rig.hub());
}
BENCHMARK(KnobViewRefreshUnchanged)->Unit(benchmark::kNanosecond);

// Paints once before timing, so that work done only on a component's first paint stays out of the
// measurement; the image takes the component's current size, so its bounds must be set before this
// call.
void paintLoop(benchmark::State& state, juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    c.paintEntireComponent(g, true);
    for (auto _ : state)
        c.paintEntireComponent(g, true);
}

void PaintCapKnob(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8::gui::PlainKnob k("MID", 0, 1, 0.5, {}, {}, false);
    k.setBounds(0, 0, 60, 75);
    k.setCap(tv8::gui::Cap::DrumMid);
    paintLoop(state, k);
}
BENCHMARK(PaintCapKnob)->Unit(benchmark::kMicrosecond);

void PaintCaptionedKnob(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8::gui::PlainKnob k("Cutoff", 20, 20000, 632, {}, {}, true);
    k.size = 40;
    k.hint = "filter";
    k.setBounds(0, 0, 70, 80);
    paintLoop(state, k);
}
BENCHMARK(PaintCaptionedKnob)->Unit(benchmark::kMicrosecond);

void PaintBakedStepper(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8::gui::Stepper s("NOTE OFFSET", {});
    s.text = "+3";
    s.setBounds(0, 0, 110, 30);
    // The three rectangles tile the 110 by 30 bounds: 0 to 30 and 80 to 110 at the ends, with the
    // 50-wide middle from 30 to 80.
    s.setFigma({0, 0, 30, 30}, {80, 0, 30, 30}, {30, 0, 50, 30});
    paintLoop(state, s);
}
BENCHMARK(PaintBakedStepper)->Unit(benchmark::kMicrosecond);

void PaintHSlider(benchmark::State& state)
{
    tv8bench::lookOnce();
    tv8::gui::HSlider s("DENSITY", 0, 100, 1, {}, {});
    // No notification is sent, so no listener runs while the benchmark is being set up.
    s.slider.setValue(62, juce::dontSendNotification);
    s.setBounds(0, 0, 260, 20);
    paintLoop(state, s);
}
BENCHMARK(PaintHSlider)->Unit(benchmark::kMicrosecond);

} // namespace
