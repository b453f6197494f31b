// The resets: each builds a whole throw-away hub under the hub lock, so the figures are
// holds of that lock. Printed beside the 50 ms problem threshold (aim below 5 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/base/EventLoop.h"
#include "app/base/SilentIo.h"
#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "app/transport/Tempo.h"

namespace {

struct LiveHub {
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    tv8::app::Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};
};

void BM_ThrowAwayHubConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        tv8::app::SilentIo port;
        tv8::app::EventLoop loop;
        tv8::model::Store store("");
        tv8::app::Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
        benchmark::DoNotOptimize(hub.tempo().bpm());
    }
}
BENCHMARK(BM_ThrowAwayHubConstruction)->Unit(benchmark::kMillisecond);

void BM_ClearAll(benchmark::State& state)
{
    LiveHub live;
    std::lock_guard lock(live.hub.mutex);
    for (auto _ : state)
        live.hub.files().clearAll();
}
BENCHMARK(BM_ClearAll)->Unit(benchmark::kMillisecond);

void BM_ClearSomeSlotSound(benchmark::State& state)
{
    LiveHub live;
    std::lock_guard lock(live.hub.mutex);
    tv8::app::Files::ClearWhat what;
    what.slotSound = true;
    for (auto _ : state)
        live.hub.files().clearSome(what);
}
BENCHMARK(BM_ClearSomeSlotSound)->Unit(benchmark::kMillisecond);

} // namespace
