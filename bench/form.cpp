// Hold of the hub lock by the song FORM render and the FORM status signatures, and by the
// lens clicks and the one UNDO; each figure is printed beside the 50 ms at which a hold
// becomes a problem.
//   render: a RANDOM segment over 15 positions with SLOTS on and 64-note patterns in every
//           slot (the worst case); forced, so every call runs the whole recipe and writes.
//   recipeSigs hit: the key text built and compared, no recipe (the FORM status on refresh).
//   recipeSigs miss: an ORIGINAL edit before every call, so the recipe runs each time.
//   divClick: DIV 2 on 64 notes with a lens DIV 3 that must be baked first.
//   undoSetsStep: UNDO taking back a sets step of a full slot (the cloned lists moved back).
//   formStatus hit / miss: the FORM status of the sets grid, with the recipe signatures
//           cached, and after an ORIGINAL edit that makes the recipe run again.
//   evolve: EVOLVE over 1..16 on slot 1 with drums and curves: 16 bakes, 15 variation runs
//           and the drum development, all under the hub lock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "BusyNotes.h"
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "chaos/TwistRun.h"
#include "model/LensUndo.h"
#include "model/Store.h"

namespace {

using namespace tv8::app;
using tv8::chaos::toPtrs;

constexpr double kProblemMs = 50;

using tv8bench::busyNotes;

struct Hub {
    NullIo port;
    EventLoop loop;
    tv8::model::Store store{""};
    Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};

    Hub()
    {
        for (int slot = 0; slot < 4; ++slot)
            for (int pat = 0; pat < 16; ++pat) {
                auto& p = *hub.slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(pat)];
                p.part.notes = toPtrs(busyNotes(slot, pat));
                p.part.usesNotes = true;
            }
        tv8::seq::Segment plain;
        tv8::seq::Segment random;
        random.at = 2;
        random.vary.emplace();
        random.vary->set.groups = {true, true, true};
        random.vary->set.amount = 80;
        random.vary->seed = 321;
        random.vary->walk = true;
        random.vary->energy.assign(15, 0.5);
        random.vary->groove.assign(15, 0.4);
        hub.sets().tv8Sets(hub.slots[0]).segments = {plain, random};
    }
};

void ms(benchmark::State& state, double worst)
{
    state.counters["worst_ms"] = worst;
    state.counters["problem_ms"] = kProblemMs;
}

template <class F>
double timed(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void render(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, timed([&] { h.hub.sets().tv8Render(h.hub.slots[0], true, true, 0, -1); }));
    ms(state, worst);
}
BENCHMARK(render)->Iterations(10)->Unit(benchmark::kMillisecond);

void recipeSigsHit(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    h.hub.sets().tv8RecipeSigs(h.hub.slots[0]);
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, timed([&] { benchmark::DoNotOptimize(h.hub.sets().tv8RecipeSigs(h.hub.slots[0])); }));
    ms(state, worst);
}
BENCHMARK(recipeSigsHit)->Iterations(100)->Unit(benchmark::kMicrosecond);

void recipeSigsMiss(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    double worst = 0;
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.25 : 0.5;
        h.hub.slots[0].song[3]->part.notes[0]->v = v;
        worst = std::max(worst, timed([&] { benchmark::DoNotOptimize(h.hub.sets().tv8RecipeSigs(h.hub.slots[0])); }));
    }
    ms(state, worst);
}
BENCHMARK(recipeSigsMiss)->Iterations(10)->Unit(benchmark::kMillisecond);

void showCaptured(Tavrin& hub)
{
    TavrinSlot& slot = hub.slots[0];
    hub.sets().tv8Sets(slot).view = "cap";
    hub.viewSong = &hub.tv8ViewSong(slot);
    hub.editingSeq = 1;
}

void divClick(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    showCaptured(h.hub);
    auto& p = *h.hub.slots[0].sets->captured[0];
    double worst = 0;
    for (auto _ : state) {
        p.part.notes = toPtrs(busyNotes(0, 0));
        p.tv8Filled = true;
        tv8::seq::xfOf(p).div = 3;
        worst = std::max(worst, timed([&] { h.hub.lens().xfDivClick(2); }));
    }
    state.counters["worst_us"] = worst * 1000;
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(divClick)->Iterations(200)->Unit(benchmark::kMicrosecond);

void undoSetsStep(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    TavrinSlot& slot = h.hub.slots[0];
    h.hub.sets().tv8Render(slot, true, false, 0, -1);
    for (auto& p : slot.sets->build)
        p->part.notes = toPtrs(busyNotes(1, 0));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tv8::seq::pushSetsStep(*slot.sets, h.hub.sets().tv8SetsSnap(slot, true));
        state.ResumeTiming();
        worst = std::max(worst, timed([&] { h.hub.twistUndoClick(); }));
    }
    state.counters["worst_us"] = worst * 1000;
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(undoSetsStep)->Iterations(100)->Unit(benchmark::kMicrosecond);

void formStatusHit(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    h.hub.sets().tv8Render(h.hub.slots[0], true, false, 0, -1);
    h.hub.sets().formStatus();
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, timed([&] { benchmark::DoNotOptimize(h.hub.sets().formStatus()); }));
    state.counters["worst_us"] = worst * 1000;
    state.counters["problem_ms"] = kProblemMs;
}
BENCHMARK(formStatusHit)->Iterations(100)->Unit(benchmark::kMicrosecond);

void formStatusMiss(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    h.hub.sets().tv8Render(h.hub.slots[0], true, false, 0, -1);
    double worst = 0;
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.25 : 0.5;
        h.hub.slots[0].song[3]->part.notes[0]->v = v;
        worst = std::max(worst, timed([&] { benchmark::DoNotOptimize(h.hub.sets().formStatus()); }));
    }
    ms(state, worst);
}
BENCHMARK(formStatusMiss)->Iterations(10)->Unit(benchmark::kMillisecond);

void evolve(benchmark::State& state)
{
    Hub h;
    std::lock_guard lock(h.hub.mutex);
    Tavrin& hub = h.hub;
    for (int pat = 1; pat <= 16; ++pat)
        for (int s = 0; s < 16; s += pat % 3 + 1)
            hub.drums().drumSetStep(pat, (pat + s) % 11, s, true);
    hub.selection().putLoop(1, 16);
    hub.sets().putDevelopAmount(60);
    hub.sets().developEnergyShape("arch");
    hub.sets().developGrooveShape("rise");
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hub.sets().putDevelopSeed(hub.sets().chNewSeed(hub.sets().developSeed()));
        hub.sets().setDrumSig(hub.lens().drumSigOf(2, 16)); // the drums count as written: no SURE? press
        hub.lens().dropGestures();
        state.ResumeTiming();
        worst = std::max(worst, timed([&] { hub.lens().developRangeClick(); }));
    }
    ms(state, worst);
    // Each press must have developed: one sets step per iteration, none asked.
    state.counters["steps"] = static_cast<double>(hub.slots[0].sets->undo.size());
}
BENCHMARK(evolve)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
