// Rendering cost of the "brown" engine at 48 kHz through the engine interface:
// one sounding voice (mono) and six sounding voices (poly), with the delay on;
// and the six as planned blocks in parts.
// The counter per_sample is the wall time per output frame (e.g. 1.2us = 1200 ns).
#include <benchmark/benchmark.h>

#include <vector>

#include "synths/BrownEngine.h"

namespace {

void renderVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    auto e = tv8::synths::makeBrown();
    e->set("poly", voices > 1 ? 1.0 : 0.0);
    e->set("dly_on", 1);
    e->set("vcf_res", 0.4);
    e->set("env_s", 0.8);
    e->prepare(48000, 128);
    for (int v = 0; v < voices; ++v) e->noteOn(48 + 4 * v, 100);
    std::vector<float> l(128), r(128);
    for (int i = 0; i < 100; ++i) e->render(l.data(), r.data(), 128); // past the attack
    for (auto _ : state) {
        e->render(l.data(), r.data(), 128);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Six voices as the mixer renders a poly slot: a planned block in parts (all
// six in one part, as with no helper thread, or one voice a part, as when
// helpers take them), here all on the calling thread.
void renderVoicesInParts(benchmark::State& state) {
    const int maxParts = static_cast<int>(state.range(0));
    auto e = tv8::synths::makeBrown();
    e->set("poly", 1.0);
    e->set("dly_on", 1);
    e->set("vcf_res", 0.4);
    e->set("env_s", 0.8);
    e->prepare(48000, 128);
    for (int v = 0; v < 6; ++v) e->noteOn(48 + 4 * v, 100);
    std::vector<float> l(128), r(128);
    auto block = [&] {
        if (!e->beginParts()) {
            e->render(l.data(), r.data(), 128);
            return;
        }
        e->render(l.data(), r.data(), 128);
        const int parts = e->endParts(maxParts);
        for (int p = 0; p < parts; ++p) e->renderPart(p);
        e->finishParts();
    };
    for (int i = 0; i < 100; ++i) block(); // past the attack
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(renderVoices)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderVoicesInParts)->ArgName("parts")->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
