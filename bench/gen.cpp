// The idea generator's read and analysis of a busy 16-bar idea: four slots of chords and
// lines with lenses, and drums on every bar. Both run under the hub lock on OPEN,
// GENERATE, CONVERT and UNDO CONVERT, so the figure is also printed as a hold of that lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/EngineIo.h"
#include "app/Tavrin.h"
#include "app/gen/GenAnalysis.h"
#include "app/gen/GenFrame.h"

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
        const auto proj = rig.hub.genReadImpl();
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
    const auto proj = rig.hub.genReadImpl();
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
void BM_Generate(benchmark::State& state)
{
    double r = 0.01;
    Rig rig;
    double worst = 0;
    for (auto _ : state) {
        std::lock_guard lock(rig.hub.mutex);
        rig.hub.random = [&r] { return r; };
        r = r + 0.137 >= 1 ? r + 0.137 - 1 : r + 0.137;
        const auto t0 = std::chrono::steady_clock::now();
        rig.hub.genEnsure();
        rig.hub.genState->dev = {{"bass", true}, {"chords", true}, {"pad", true},
                                 {"melody", true}, {"drums", true}, {"perc", true}};
        rig.hub.genProj = rig.hub.genReadImpl();
        rig.hub.genAllImpl();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = ms > worst ? ms : worst;
        benchmark::DoNotOptimize(rig.hub.genState->vars.size());
    }
    std::printf("GENERATE (read + search, 16 bars, all parts): worst hub lock hold %.1f ms\n", worst);
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
