// Rendering cost of the "brown" engine at 48 kHz through the engine interface:
// one sounding voice (mono) and six sounding voices (poly), with the delay on.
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

} // namespace

BENCHMARK(renderVoices)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
