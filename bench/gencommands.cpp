// The generator's OPEN, CONVERT and UNDO CONVERT on a busy 16-bar idea: each reads the
// idea again (64 bakes) and CONVERT and UNDO also copy and write every slot's patterns.
// All three run under the hub lock, so each figure is printed as a hold of that lock.
// GENERATE has its own benchmark (gen.cpp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/base/EngineIo.h"
#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"

namespace {

using tv8::app::Tavrin;

// Four slots of 16 notes on every bar, lenses on every other bar, drums on every bar
// (the idea gen.cpp reads), opened and generated once.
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
                        tv8::model::ensureDrumLane(p->drums, d)
                            .pattern[static_cast<std::size_t>((d * 3 + static_cast<int>(b)) % 16)] = true;
                hub.slots[k].song[b] = p;
            }
        std::lock_guard lock(hub.mutex);
        hub.gen().genOpen();
        for (const char* key : {"bass", "chords", "melody", "pad", "perc", "drums"})
            hub.gen().genSetDev(key, true);
        hub.gen().genGo();
    }
};

template <typename Step>
void timeHold(benchmark::State& state, const char* what, Step step)
{
    Rig rig;
    double worst = 0;
    double sum = 0;
    int n = 0;
    for (auto _ : state) {
        std::lock_guard lock(rig.hub.mutex);
        const auto t0 = std::chrono::steady_clock::now();
        step(rig.hub);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = ms > worst ? ms : worst;
        sum += ms;
        ++n;
    }
    std::printf("%s (16 bars): hub lock hold mean %.2f ms, worst %.2f ms\n", what, sum / n, worst);
}

void BM_Open(benchmark::State& state)
{
    timeHold(state, "OPEN", [](Tavrin& hub) { hub.gen().genOpen(); });
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(30);

// CONVERT then UNDO CONVERT, each timed alone: the pair leaves the slots as they were, so
// every round converts the same idea.
void BM_ConvertAndUndo(benchmark::State& state)
{
    Rig rig;
    double worst[2] = {0, 0};
    double sum[2] = {0, 0};
    int n = 0;
    for (auto _ : state) {
        std::lock_guard lock(rig.hub.mutex);
        for (int i = 0; i < 2; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (i == 0)
                rig.hub.gen().genConvertClick();
            else
                rig.hub.gen().genUndoClick();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst[i] = ms > worst[i] ? ms : worst[i];
            sum[i] += ms;
        }
        ++n;
    }
    std::printf("CONVERT (16 bars): hub lock hold mean %.2f ms, worst %.2f ms\n", sum[0] / n, worst[0]);
    std::printf("UNDO CONVERT (16 bars): hub lock hold mean %.2f ms, worst %.2f ms\n", sum[1] / n,
                worst[1]);
}
BENCHMARK(BM_ConvertAndUndo)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
