// The idea generator's read and analysis of a busy 16-bar idea: four slots of chords and
// lines with lenses, and drums on every bar. Both run under the hub lock on OPEN,
// GENERATE, CONVERT and UNDO CONVERT, so the figure is also printed as a hold of that lock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/base/EngineIo.h"
#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"
#include "app/genmath/GenAnalysis.h"
#include "app/genmath/GenFrame.h"
#include "app/genmath/GenSearch.h"

namespace {

using tv8::app::Tavrin;

struct Rig {
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};

    Rig()
    {
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t b = 0; b < 16; ++b) {
                auto p = tv8::model::makeDefaultSequence(static_cast<int>(b));
                p->part.usesNotes = true;
                for (int n = 0; n < 16; ++n) {
                    const double pitch = 36 + 12 * static_cast<double>(k) + (n * 7) % 12;
                    p->part.notes.push_back(std::make_shared<tv8::model::Note>(
                        tv8::model::Note{static_cast<double>(n % 8) * 2, 1.5, pitch, 0.8}));
                }
                if (b % 2 == 0)
                    p->xf.emplace().div = 2;
                if (k == 0)
                    for (int d = 0; d < 11; ++d)
                        tv8::model::ensureDrumLane(p->drums, d).pattern[static_cast<std::size_t>((d * 3 + static_cast<int>(b)) % 16)] = true;
                hub.slots[k].song[b] = p;
            }
    }
};

void BM_ReadAndAnalyse(benchmark::State& state)
{
    Rig rig;
    double worst = 0;
    for (auto _ : state) {
        std::lock_guard lock(rig.hub.mutex);
        const auto t0 = std::chrono::steady_clock::now();
        const auto proj = rig.hub.gen().genReadImpl();
        const auto a = tv8::app::gen::genAnalyze(*proj, {0.2, 0.1});
        benchmark::DoNotOptimize(a.key);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        worst = us > worst ? us : worst;
    }
    std::printf("generator read (64 bakes) + analysis: worst hub lock hold %.0f us\n", worst);
}
BENCHMARK(BM_ReadAndAnalyse)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// One candidate with drums and percussion ticked on a 16-bar idea; GENERATE makes up to 48.
void BM_Variation(benchmark::State& state)
{
    Rig rig;
    std::lock_guard lock(rig.hub.mutex);
    const auto proj = rig.hub.gen().genReadImpl();
    const auto a = tv8::app::gen::genAnalyze(*proj, {0.2, 0.1});
    const std::map<std::string, bool> ticks = {{"drums", true}, {"perc", true}};
    double seed = 1;
    for (auto _ : state) {
        auto v = tv8::app::gen::genVariation(*proj, a, ticks, 0.2, 0.1, 3, seed++);
        benchmark::DoNotOptimize(v.get());
    }
}
BENCHMARK(BM_Variation)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// One GENERATE's work: the read and genAllImpl with every part ticked, worst over seeds.
// Both run under the hub lock on the message thread while the scheduler needs the same lock
// every 25 ms, so the figure is that hold: wall time, and the thread's own CPU time, which a
// busy machine does not inflate. The candidates the same runs make are counted afterwards.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double nextDraw(double r)
{
    return r + 0.137 >= 1 ? r + 0.137 - 1 : r + 0.137;
}

void BM_Generate(benchmark::State& state)
{
    Rig rig;
    double r = 0.01;
    double worst = 0, worstCpu = 0, totalCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        std::lock_guard lock(rig.hub.mutex);
        rig.hub.random = [&r] { return r; };
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuMs();
        rig.hub.gen().genEnsure();
        rig.hub.gen().putDev({{"bass", true}, {"chords", true}, {"pad", true},
                             {"melody", true}, {"drums", true}, {"perc", true}});
        rig.hub.gen().putProj(rig.hub.gen().genReadImpl());
        rig.hub.gen().genAllImpl();
        const double cpu = threadCpuMs() - c0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, cpu);
        totalCpu += cpu;
        ++runs;
        r = nextDraw(r);
        benchmark::DoNotOptimize(rig.hub.gen().vars().size());
    }
    // The same runs again with a counting maker.
    int least = 48, most = 0;
    {
        std::lock_guard lock(rig.hub.mutex);
        const auto& proj = *rig.hub.gen().proj();
        const auto& st = rig.hub.gen();
        const auto a = tv8::app::gen::genAnalyze(proj, {st.val(), st.en()});
        double draw = 0.01;
        for (int k = 0; k < runs; ++k, draw = nextDraw(draw)) {
            int made = 0;
            tv8::app::gen::genSearch(proj, a, st.dev(), st.val(), st.en(),
                                     std::floor(draw * 99991) + 1,
                                     [&made](const auto& p, const auto& an, const auto& t, double v, double e,
                                             int i, double seed) {
                                         ++made;
                                         return tv8::app::gen::genVariation(p, an, t, v, e, i, seed);
                                     });
            least = std::min(least, made);
            most = std::max(most, made);
        }
    }
    std::printf("GENERATE (read + search, 16 bars, all parts): hub lock hold worst %.1f ms wall, %.1f ms CPU "
                "(mean %.1f ms CPU); %d..%d candidates per run\n",
                worst, worstCpu, totalCpu / std::max(runs, 1), least, most);
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
