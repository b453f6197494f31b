// Hold of the hub lock by one TWIST IT preset pick (up to four attempts, a cut and a KEEP,
// all under the lock): "Total Chaos" on 64 notes, and the slowest of the 21 presets on
// patterns of 8, 16 and 40 notes. Printed in ms beside the 50 ms problem threshold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"
#include "chaos/ChRand.h"
#include "model/Store.h"

namespace {

using namespace tv8::app;
using tv8::chaos::toPtrs;

// Only reported as a counter beside the measured times; no benchmark fails or stops when a pick
// goes over it.
constexpr double kProblemMs = 50;

std::vector<tv8::model::Note> spread(int n)
{
    std::vector<tv8::model::Note> out;
    for (int i = 0; i < n; ++i) {
        tv8::model::Note q;
        q.s = static_cast<double>(i * 16 / n) + (i % 3) * 0.1;
        q.p = 48 + (i * 7) % 19;
        q.l = 0.25 + (i % 4) * 0.25;
        q.v = 0.5 + (i % 5) * 0.1;
        out.push_back(q);
    }
    return out;
}

// A fresh hub is built on every call, and its random source is seeded with 99 + preset, so each
// preset sees the same draws on every run. The lock is taken before setup and held until return,
// so the timed span is a hold of the hub lock.
double pick(int notes, int preset)
{
    NullIo port;
    EventLoop loop;
    tv8::model::Store store("");
    auto draw = tv8::chaos::chRand(99 + preset);
    Tavrin hub(port, loop, store, nullptr, [draw] { return draw(); });
    std::lock_guard lock(hub.mutex);
    // Slots 1 to 3 get 16 notes in every pattern of their song; only slot 0's first pattern gets
    // the size under test.
    for (int s = 1; s < 4; ++s)
        for (auto& p : hub.slots[static_cast<std::size_t>(s)].song)
            p->part.notes = toPtrs(spread(16));
    auto& o = *hub.slots[0].song[0];
    o.part.notes = toPtrs(spread(notes));
    o.part.usesNotes = true;
    hub.editingSeq = 1;
    hub.sets().setLabelClick("cap");
    hub.twist().setOpen(true);
    // Setup is excluded: only the preset pick is timed.
    const auto t0 = std::chrono::steady_clock::now();
    hub.twist().chaosPreset(preset);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Preset 20 on 64 notes, ten runs; the counter keeps the worst pick rather than the mean.
void totalChaos64(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, pick(64, 20));
    state.counters["worst_ms"] = worst;
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(totalChaos64)->Iterations(10)->Unit(benchmark::kMillisecond);

// One pass makes 63 picks, three sizes by 21 presets. The preset counter holds the index of the
// slowest pick, not its note count.
void slowestPreset(benchmark::State& state)
{
    double worst = 0;
    int which = 0;
    for (auto _ : state)
        for (int notes : {8, 16, 40})
            for (int n = 0; n < 21; ++n) {
                const double ms = pick(notes, n);
                if (ms > worst) {
                    worst = ms;
                    which = n;
                }
            }
    state.counters["worst_ms"] = worst;
    state.counters["preset"] = which;
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(slowestPreset)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
