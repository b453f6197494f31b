// Costs of the piano roll and the velocity strip per 30 Hz tick: the roll's refresh with
// nothing changed (its share of the tick's hold of the hub lock), a refresh that rebuilds
// the snapshot of 64 notes, the roll's paint with 64 notes at 816 x 228, and the strip's
// paint. The aim is below 2 ms for each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "gui/GuiRig.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"
#include "model/LensUndo.h"

namespace {

struct Rig {
    tv8test::GuiRig rig;
    tv8::gui::RollView roll{rig.ctx};
    tv8::gui::VelView vel{rig.ctx, roll};

    Rig()
    {
        roll.setBounds(0, 0, 816, 228);
        vel.setBounds(0, 228, 816, 17);
        std::lock_guard lock(rig.hub().mutex);
        auto& hub = rig.hub();
        hub.edit().setKey(0, 1);
        for (int i = 0; i < 64; ++i)
            hub.edit().putNote(0, 1, tv8::model::Note{double((i * 5) % 16), 1.0 + i % 3, 48.0 + i % 24, 0.5, i % 5 == 0 ? 3.0 : 0.0,
                                               false, false});
        tv8::seq::xfOf(hub.rollSeq()).density = 60;
        roll.refresh(hub, true);
    }
};

void RollRefreshUnchanged(benchmark::State& state)
{
    Rig r;
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        r.roll.refresh(r.rig.hub(), false);
}
BENCHMARK(RollRefreshUnchanged)->Unit(benchmark::kNanosecond);

void RollRefreshRebuild64(benchmark::State& state)
{
    Rig r;
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        r.roll.refresh(r.rig.hub(), true);
}
BENCHMARK(RollRefreshRebuild64)->Unit(benchmark::kMicrosecond);

void paintLoop(benchmark::State& state, juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        c.paintEntireComponent(g, true);
}

void RollPaint64(benchmark::State& state)
{
    Rig r;
    paintLoop(state, r.roll);
}
BENCHMARK(RollPaint64)->Unit(benchmark::kMicrosecond);

void VelPaint64(benchmark::State& state)
{
    Rig r;
    r.vel.open = true;
    r.vel.setSize(816, 57);
    paintLoop(state, r.vel);
}
BENCHMARK(VelPaint64)->Unit(benchmark::kMicrosecond);

} // namespace
