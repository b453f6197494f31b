// Per-frame costs of the sequencer section with TWIST IT open on a CAPTURED pattern of 16
// notes that carries a variation state, a lens (DENSITY 60, a memory) and off-KEY notes: the
// section's refresh with the dirty flag down and raised (its share of the main view's hold
// of the hub lock), the TWIST IT and lens part of it alone, the section's own paint (the
// ruler), and the main view's whole tick on that state: the hold of the hub lock and the
// paint of the part of the page a window shows. The aim is below 2 ms each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "TickHolds.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/core/Runtime.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "gui/GuiRig.h"
#include "gui/base/DirtyHooks.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/seq/TwistHost.h"
#include "gui/sections/sets/SetsHost.h"

namespace {

// CAPTURED shown with TWIST IT open: 16 notes with ratchets, a SURPRISE ME result, a preset
// picked, DENSITY 60, memory 1 stored and a KEY that leaves some notes off it.
void busyTwist(tv8::app::Tavrin& hub)
{
    std::lock_guard lock(hub.mutex);
    for (int i = 0; i < 16; ++i)
        tv8::app::tv8PutNote(*hub.rollSeqPtr(),
                       std::make_shared<tv8::model::Note>(tv8::model::Note{double(i), 1, double(48 + (i * 5) % 17), 0.8,
                                                                            double(1 + i % 3), false, false}));
    hub.edit().setKey(0, 1);
    hub.twist().doItToggle();
    hub.twist().chaosPreset(2);
    hub.twist().chaosSurprise();
    hub.lens().xfSliderInput("density", 60);
    hub.lens().xfSliderChange("density");
    hub.lens().xfDumpPress(0, false);
    hub.lens().xfDumpRelease(false);
    hub.selection().setLoopRange(3, 12);
    hub.sets().developEnergyShape("rise");
}

struct Section {
    tv8test::GuiRig rig;
    tv8::gui::SetsHost setsHost;
    tv8::gui::TwistHost twistHost, cauldronHost, voiceHost;
    tv8::gui::SeqSection seq{rig.ctx};

    Section()
    {
        tv8bench::lookOnce();
        seq.adoptSets(setsHost);
        seq.adoptTwist(twistHost);
        seq.adoptVoice(voiceHost);
        seq.adoptCauldron(cauldronHost);
        seq.setBounds(0, 0, 842, 1503);
        seq.setVisible(true);
        busyTwist(rig.hub());
        std::lock_guard lock(rig.hub().mutex);
        seq.refresh(rig.hub(), true);
        seq.refresh(rig.hub(), false);
    }
};

void SeqSectionRefresh(benchmark::State& state)
{
    Section s;
    const bool dirty = state.range(0) != 0;
    auto& hub = s.rig.hub();
    std::lock_guard lock(hub.mutex);
    if (!hub.lens().chaosActive() || !hub.rollSeqPtr()->chaos) {
        state.SkipWithError("TWIST IT is not active on the pattern");
        return;
    }
    for (auto _ : state)
        s.seq.refresh(hub, dirty);
}
BENCHMARK(SeqSectionRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Refresh step 16 alone: the TWIST IT controls, then the lens.
void SeqTwistLensRefresh(benchmark::State& state)
{
    Section s;
    auto& hub = s.rig.hub();
    std::lock_guard lock(hub.mutex);
    for (auto _ : state) {
        const bool active = hub.lens().chaosActive();
        s.seq.refreshTwist(hub, active);
        s.seq.refreshLens(hub, active);
    }
}
BENCHMARK(SeqTwistLensRefresh)->Unit(benchmark::kMicrosecond);

// The section's own paint: "Len" and the step ruler (its children paint themselves).
void SeqSectionRulerPaint(benchmark::State& state)
{
    Section s;
    juce::Image image(juce::Image::ARGB, 842, 1503, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        s.seq.paint(g);
    }
}
BENCHMARK(SeqSectionRulerPaint)->Unit(benchmark::kMicrosecond);

struct View {
    tv8::gui::DirtyHooks hooks;
    tv8::app::Runtime runtime{std::make_unique<tv8::app::NullIo>(), "", &hooks, {}};
    juce::AudioDeviceManager devices;
    tv8::gui::TavrinView view{runtime, hooks, devices, [] { return 0.05; }, [] { return 0.0f; },
                              [] { return juce::String(); }};

    View()
    {
        busyTwist(runtime.hub());
        hooks.dirty = true;
        view.timerCallback();
    }
};

// One 30 Hz tick of the main view with the dirty flag down and raised; the counters are the
// holds of the hub lock the view recorded for the timing monitor.
void TwistTickLockHold(benchmark::State& state)
{
    View v;
    const bool dirty = state.range(0) != 0;
    tv8bench::measureTickHolds(state, v.view, v.runtime, v.hooks, dirty);
}
BENCHMARK(TwistTickLockHold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Collects the areas a tick asks to repaint, as the page sees them.
struct RepaintArea : juce::CachedComponentImage {
    juce::RectangleList<int> area;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        area.add({0, 0, 1 << 20, 1 << 20});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& r) override
    {
        area.add(r);
        return true;
    }
    void releaseResources() override {}
};

// The paint of one frame at 1:1 after a tick: arg 0 a dirty tick while stopped (what it
// asked to repaint, of the part of the page a 1080 px window shows around the TWIST IT panel
// and the roll: the roll, the velocity strip and the drum grid), arg 1 that whole window
// area, arg 2 the TWIST IT panel alone.
void TwistTickPaint(benchmark::State& state)
{
    View v;
    auto& page = v.view.pageComponent;
    const juce::Rectangle<int> window(0, 300, 917, 1080);
    juce::Image image(juce::Image::RGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g(image); // the pictures are decoded once per program, not per frame
        page.paintEntireComponent(g, false);
    }
    if (!v.view.seq->twistOpen) {
        state.SkipWithError("TWIST IT is folded");
        return;
    }
    juce::RectangleList<int> area(window);
    if (state.range(0) == 0) {
        auto* collect = new RepaintArea();
        page.setCachedComponentImage(collect);
        collect->area.clear(); // installing it asked for a whole repaint
        v.hooks.dirty = true;
        v.view.timerCallback();
        area = collect->area;
        area.clipTo(window);
        page.setCachedComponentImage(nullptr);
    } else if (state.range(0) == 2) {
        area = juce::RectangleList<int>(v.view.seq->twistHost->getBoundsInParent());
    }
    for (auto _ : state) {
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        page.paintEntireComponent(g, false);
    }
    double px = 0;
    for (const auto& r : area)
        px += static_cast<double>(r.getWidth()) * r.getHeight();
    state.counters["px"] = px;
}
BENCHMARK(TwistTickPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
