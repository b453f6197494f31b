// Time of styles::apply with a factory style on the offline harness's live port: four slot
// sounds into their hosts, CHIP MODE, the kit's eleven voices and echo knobs, the tempo and
// the beat check. It runs under the hub lock, so the time column is the lock's hold
// (the timing monitor reports a hold of 50 ms or more as a problem).

#include "app/core/OfflineHarness.h"
#include "styles/Styles.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

void styleApply(benchmark::State& state)
{
    namespace styles = tv8::gui::styles;
    tv8::app::OfflineHarness h;
    h.start();
    const styles::Style& a = styles::factory()[static_cast<std::size_t>(state.range(0))];
    const styles::Style& b = styles::factory()[static_cast<std::size_t>(state.range(0)) + 1];
    std::lock_guard lock(h.hub->mutex);
    // Alternating two styles, so that every apply changes every sound and the kit.
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(styles::apply(*h.hub, flip ? b : a));
        flip = !flip;
    }
    state.SetLabel((a.name + " / " + b.name).toStdString() + "; hub lock held per apply, threshold 50 ms");
}

} // namespace

BENCHMARK(styleApply)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
