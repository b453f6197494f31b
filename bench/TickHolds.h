#pragma once
// The main view's 30 Hz tick run as the timer runs it, with the dirty flag down or raised on
// each; the counters are the holds of the hub lock the view records for the timing monitor,
// mean and longest (which includes the machine's hiccups), in us.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/core/Runtime.h"
#include "gui/base/DirtyHooks.h"
#include "gui/page/TavrinView.h"

namespace tv8bench {

inline void measureTickHolds(benchmark::State& state, tv8::gui::TavrinView& view, tv8::app::Runtime& runtime,
                             tv8::gui::DirtyHooks& hooks, bool dirty)
{
    double worst = 0, sum = 0;
    for (auto _ : state) {
        hooks.dirty = dirty;
        view.timerCallback();
        const double hold = runtime.maxUiHoldMs.exchange(0);
        worst = std::max(worst, hold);
        sum += hold;
    }
    state.counters["mean_hold_us"] = sum * 1000.0 / static_cast<double>(state.iterations());
    state.counters["max_hold_us"] = worst * 1000.0;
}

} // namespace tv8bench
