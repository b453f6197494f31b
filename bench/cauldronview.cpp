// Costs of the MAGIC CAULDRON panel per 30 Hz tick: its refresh with a full pot and nothing
// changed (its share of the tick's hold of the hub lock), and its paint with all seventeen
// pictures, five chips and a drag ghost. The aim is below 2 ms for each.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "app/cauldron/Cauldron.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "gui/GuiRig.h"
#include "gui/sections/cauldron/CauldronView.h"

namespace {

struct Rig {
    tv8test::GuiRig rig;
    tv8::gui::CauldronView view{rig.ctx};

    // CAPTURED 1 shown, rendered from eight notes, with five ingredients in the pot.
    Rig()
    {
        view.setBounds(0, 0, 877, 150);
        std::lock_guard lock(rig.hub().mutex);
        auto& hub = rig.hub();
        auto& o = *hub.slots[0].song[0];
        o.part.notes.clear();
        for (int i = 0; i < 8; ++i)
            o.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{2.0 * i, 1, 60.0 + i, 0.8, 0, false, false}));
        o.part.usesNotes = true;
        hub.editingSeq = 1;
        hub.sets().setLabelClick("cap");
        for (int n : {1, 4, 7, 10, 13})
            hub.cauldron().cauldronAdd(n);
        view.refresh(hub);
    }
};

void CauldronRefreshUnchanged(benchmark::State& state)
{
    Rig r;
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        r.view.refresh(r.rig.hub());
    state.counters["pot"] = static_cast<double>(r.view.pot.size());
}
BENCHMARK(CauldronRefreshUnchanged)->Unit(benchmark::kNanosecond);

void CauldronPaintAllPictures(benchmark::State& state)
{
    Rig r;
    r.view.pressing = r.view.dragging = true;
    r.view.pressed = 3;
    r.view.dragPos = {398, 60};
    r.view.overPot = true;
    juce::Image img(juce::Image::ARGB, r.view.getWidth(), r.view.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        r.view.paintEntireComponent(g, true);
}
BENCHMARK(CauldronPaintAllPictures)->Unit(benchmark::kMicrosecond);

} // namespace
