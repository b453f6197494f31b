// Costs of the sets grid and the LOOP bar per 30 Hz tick: the grid's refresh without the
// dirty flag (its share of the tick's hold of the hub lock) and with it (FORM marks and
// states read again), the grid's paint with a drag ghost and a flash, and the bar's paint.
// The aim is below 2 ms for each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/GuiRig.h"
#include "gui/sections/sets/LoopBar.h"
#include "gui/sections/sets/SetsGrid.h"

namespace {

struct Rig {
    tv8test::GuiRig rig;
    tv8::gui::SetsGrid grid{rig.ctx};
    tv8::gui::LoopBar bar{rig.ctx};

    // Every ORIGINAL pattern filled, the sets made, three FORM segments with one RANDOM.
    Rig()
    {
        grid.setBounds(0, 0, 591, 84);
        bar.setBounds(0, 90, 591, 26);
        std::lock_guard lock(rig.hub().mutex);
        auto& hub = rig.hub();
        for (int n = 1; n <= 16; ++n)
            for (int i = 0; i < 4; ++i)
                hub.edit().putNote(0, n, tv8::model::Note{double(i * 4), 2, 48.0 + n + i, 0.8, 0, false, false});
        hub.sets().tv8Sets(hub.slots[0]);
        for (int at : {1, 5, 9}) {
            tv8::seq::Segment s;
            s.at = at;
            s.kind = "playback";
            if (at == 9)
                s.vary = tv8::gui::SetsGrid::freshRecipe();
            hub.sets().formSetSegment(s);
        }
        hub.selection().setLoopRange(3, 12);
        grid.refresh(hub, true);
        bar.refresh(hub);
    }
};

void GridRefreshUnchanged(benchmark::State& state)
{
    Rig r;
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        r.grid.refresh(r.rig.hub(), false);
}
BENCHMARK(GridRefreshUnchanged)->Unit(benchmark::kNanosecond);

void GridRefreshDirty(benchmark::State& state)
{
    Rig r;
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        r.grid.refresh(r.rig.hub(), true);
}
BENCHMARK(GridRefreshDirty)->Unit(benchmark::kMicrosecond);

void paintLoop(benchmark::State& state, juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        c.paintEntireComponent(g, true);
}

void GridPaintWithDragGhost(benchmark::State& state)
{
    Rig r;
    // A drag from ORIGINAL 3 onto CAPTURED 11, with a flash still fading on BUILD 2.
    r.grid.pressed = r.grid.dragging = true;
    r.grid.pressRow = 0;
    r.grid.pressCol = 3;
    r.grid.dropRow = 1;
    r.grid.dropCol = 10;
    r.grid.flash = 0.5f;
    r.grid.flashRow = 2;
    r.grid.flashCol = 1;
    r.grid.formState.fill(2);
    paintLoop(state, r.grid);
}
BENCHMARK(GridPaintWithDragGhost)->Unit(benchmark::kMicrosecond);

void LoopBarPaint(benchmark::State& state)
{
    Rig r;
    paintLoop(state, r.bar);
}
BENCHMARK(LoopBarPaint)->Unit(benchmark::kMicrosecond);

} // namespace
