// Hold of the hub lock by one MAGIC CAULDRON brew, which every add, take and STIR runs under
// the lock: five ingredients made only of TWIST IT runs (Moonwater, Spiral, Wine, Smoke,
// Fog) on a busy 64-note pattern, with the corpus and context of four full slots. Printed as
// the worst and mean over 40 seeds in ms, beside the 50 ms at which a hold becomes a problem.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BusyNotes.h"
#include "app/cauldron/Cauldron.h"
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "chaos/TwistRun.h"
#include "model/Store.h"

namespace {

using namespace tv8::app;
using tv8::chaos::toPtrs;

constexpr double kProblemMs = 50;

void fill(Tavrin& hub)
{
    for (int slot = 0; slot < 4; ++slot)
        for (int pat = 0; pat < 16; ++pat) {
            auto& p = *hub.slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(pat)];
            p.part.notes = toPtrs(tv8bench::busyNotes(slot, pat));
            p.part.usesNotes = true;
        }
    TavrinSlot& slot = hub.slots[0];
    hub.sets().tv8Sets(slot).view = "cap";
    hub.viewSong = &hub.tv8ViewSong(slot);
    auto& shown = *slot.sets->captured[0];
    shown.part.notes = toPtrs(tv8bench::busyNotes(0, 0));
    shown.part.usesNotes = true;
    shown.tv8Filled = true;
    hub.editingSeq = 1;
}

void cauldronBrewHold(benchmark::State& state)
{
    NullIo port;
    EventLoop loop;
    tv8::model::Store store("");
    Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
    std::lock_guard lock(hub.mutex);
    fill(hub);
    hub.cauldron().setPot({2, 12, 14, 4, 8});
    double worst = 0;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        for (int seed = 1; seed <= 40; ++seed) {
            hub.cauldron().setSeed(seed);
            const auto t0 = std::chrono::steady_clock::now();
            hub.cauldron().cauldronBrew();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            ++runs;
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = total / std::max(runs, 1);
    state.counters["problem_ms"] = kProblemMs;
    std::printf("cauldron brew (5 group-step ingredients, 64 notes): worst hub lock hold %.2f ms, mean %.2f ms "
                "(problem at %.0f ms)\n",
                worst, total / std::max(runs, 1), kProblemMs);
}
BENCHMARK(cauldronBrewHold)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
