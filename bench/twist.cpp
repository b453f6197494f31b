// Hold of the hub lock by TWIST IT's apply step (chApply), which every TWIST IT control runs
// under the lock: the corpus of 16 ORIGINAL patterns, the context of three other full slots,
// the driver run with all three groups on "auto" at AMOUNT 100, and the write-back. Printed
// as the worst of 100 seeds in ms, beside the 50 ms at which a hold becomes a problem.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "BusyNotes.h"
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"
#include "model/Store.h"

namespace {

using namespace tv8::app;
using tv8::chaos::toPtrs;

constexpr double kProblemMs = 50;

using tv8bench::busyNotes;

void fill(Tavrin& hub)
{
    for (int slot = 0; slot < 4; ++slot)
        for (int pat = 0; pat < 16; ++pat) {
            auto& p = *hub.slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(pat)];
            p.part.notes = toPtrs(busyNotes(slot, pat));
            p.part.usesNotes = true;
        }
    TavrinSlot& slot = hub.slots[0];
    hub.sets().tv8Sets(slot).view = "cap";
    hub.viewSong = &hub.tv8ViewSong(slot);
    auto& shown = *slot.sets->captured[0];
    shown.part.notes = toPtrs(busyNotes(0, 0));
    shown.part.usesNotes = true;
    shown.tv8Filled = true;
    hub.editingSeq = 1;
}

void chApplyHold(benchmark::State& state)
{
    NullIo port;
    EventLoop loop;
    tv8::model::Store store("");
    Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
    std::lock_guard lock(hub.mutex);
    fill(hub);
    auto pattern = hub.rollSeqPtr();
    double worst = 0;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        for (int seed = 1; seed <= 100; ++seed) {
            auto& s = hub.twist().chState(*pattern);
            s.set.groups = {true, true, true};
            s.set.amount = 100;
            s.seed = seed;
            const auto t0 = std::chrono::steady_clock::now();
            hub.twist().chApply(*pattern);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            ++runs;
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = total / std::max(runs, 1);
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(chApplyHold)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
