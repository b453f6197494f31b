// Cost of the piano roll's hub questions, printed in µs per call:
//   rollShown: the list the roll draws on every 30 Hz refresh, for 64 notes with DIV 2 and
//              DENSITY 60 (a DIV cache hit: the notes do not change between refreshes);
//   rollFitKey: SCALE TO GRID on 64 notes of which half are off the KEY, including its lens
//              undo step; the notes are put back outside the timing.
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "model/LensUndo.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tv8::app;

struct Hub {
    NullIo port;
    EventLoop loop;
    tv8::model::Store store{""};
    Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};

    Hub()
    {
        hub.edit().setKey(0, 1);
        for (int i = 0; i < 64; ++i) {
            tv8::model::Note n;
            n.s = (i * 5) % 16 + (i % 7 == 0 ? 0.5 : 0);
            n.l = 1 + i % 3;
            n.p = 48 + i % 24; // every other pitch class of C major is off it
            n.v = 0.5 + 0.005 * i;
            hub.edit().putNote(0, 1, n);
        }
    }
};

void rollShown(benchmark::State& state)
{
    Hub h;
    auto& lens = tv8::seq::xfOf(h.hub.rollSeq());
    lens.div = 2;
    lens.density = 60;
    for (auto _ : state) {
        auto shown = h.hub.edit().rollShown();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["us_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void rollFitKey(benchmark::State& state)
{
    Hub h;
    auto& p = h.hub.rollSeq();
    const tv8::model::XfSnap start = tv8::seq::xfSnap(p);
    for (auto _ : state) {
        h.hub.edit().rollFitKey();
        state.PauseTiming();
        tv8::seq::xfApply(p, start, false);
        p.xf->undo.clear();
        state.ResumeTiming();
    }
    state.counters["us_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(rollShown);
BENCHMARK(rollFitKey);
