// Cost of one clock tick of the transport (runEngineTick) on a busy song: four slots of 16
// patterns, each step with a three-note chord, a ratcheted note every fourth step and a
// timed note every other step, all eleven drum lanes, chained through all 16 patterns.
// Printed in µs per tick, over all ticks and over the ticks that begin a step. The
// scheduler has 25 ms for each of its passes, which run one or two ticks.
//   null port: the hub alone, on a port that posts nothing.
//   live port: the offline harness's live port over a real engine; the quanta between
//              two ticks render outside the timing, so the rings are emptied as live.
//              range(1) = 0 leaves the drum lanes out: each drum hit makes the engine's
//              kit build its voice's nodes under the graph mutex, which costs far more
//              than the hub's own work and would hide it.

#include "app/core/Conductor.h"
#include "app/core/OfflineHarness.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tv8::app;

constexpr double kTick = 60.0 / 120 / 24;

class ClockIo : public NullIo {
public:
    double currentTime() override { return time; }
    double time = 0;
};

void fillSong(Tavrin& hub)
{
    for (int slot = 0; slot < 4; ++slot) {
        for (int pat = 1; pat <= 16; ++pat) {
            for (int s = 0; s < 16; ++s) {
                for (int k = 0; k < 3; ++k) {
                    tv8::model::Note n;
                    n.s = s;
                    n.p = 36 + 12 * slot + (s * 5 + pat + 4 * k) % 24;
                    n.l = 1 + (s + k) % 3;
                    n.v = 0.5 + 0.1 * k;
                    n.r = s % 4 == 0 && k == 0 ? 3 : 0;
                    hub.edit().putNote(slot, pat, n);
                }
                if (s % 2 == 1) {
                    tv8::model::Note t;
                    t.s = s + 0.5;
                    t.l = 0.5;
                    t.p = 72 + slot;
                    hub.edit().putNote(slot, pat, t);
                }
            }
        }
    }
    for (const auto& p : hub.slots[0].song) {
        p->part.scale = 1;
        for (int lane = 0; lane < 11; ++lane) {
            auto& l = tv8::model::ensureDrumLane(p->drums, lane);
            for (int s = lane % 2; s < 16; s += 2)
                l.pattern[static_cast<std::size_t>(s)] = true;
        }
    }
    hub.selection().putChain(true);
    hub.selection().putLoop(1, 16);
}

// range(0) = 1 times only the ticks that begin a step.
void tickNullPort(benchmark::State& state)
{
    ClockIo port;
    EventLoop loop;
    tv8::model::Store store("");
    Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
    std::lock_guard lock(hub.mutex);
    fillSong(hub);
    hub.startSequencer();
    const bool stepsOnly = state.range(0) != 0;
    double t = 0;
    for (auto _ : state) {
        if (stepsOnly) {
            state.PauseTiming();
            while (hub.transport().engineState()->clockDivider.divCount != 0) {
                hub.conductor().runEngineTick(t);
                t += kTick;
            }
            state.ResumeTiming();
        }
        port.time = t;
        hub.conductor().runEngineTick(t);
        t += kTick;
    }
}

void tickLivePort(benchmark::State& state)
{
    OfflineHarness h;
    h.start();
    Tavrin& hub = *h.hub;
    fillSong(hub);
    {
        std::lock_guard lock(hub.mutex);
        hub.startSequencer();
        // The harness's loop must not run ticks of its own: this loop calls them.
        hub.stopSequencer();
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.running = true;
            hub.transport().putEngineState(es);
        }
        hub.transport().putDrumTransport(state.range(1) != 0);
    }
    const bool stepsOnly = state.range(0) != 0;
    float l[OfflineHarness::kQuantum], r[OfflineHarness::kQuantum];
    double t = h.engine->now();
    for (auto _ : state) {
        state.PauseTiming();
        while (h.engine->now() < t)
            h.engine->renderQuantum(l, r, nullptr);
        std::unique_lock lock(hub.mutex);
        if (stepsOnly) {
            while (hub.transport().engineState()->clockDivider.divCount != 0) {
                hub.conductor().runEngineTick(t);
                t += kTick;
            }
        }
        state.ResumeTiming();
        hub.conductor().runEngineTick(t);
        t += kTick;
    }
}

} // namespace

BENCHMARK(tickNullPort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Fixed counts: every timed tick also renders its 21 ms of audio, untimed.
BENCHMARK(tickLivePort)->Args({0, 0})->Args({0, 1})->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickLivePort)->Args({1, 0})->Args({1, 1})->Iterations(200)->Unit(benchmark::kMicrosecond);
