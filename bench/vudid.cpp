// Cost of the "vudid" engine per output sample at 48 kHz, with one voice and
// with all six voices sounding, rendered in quanta of 128 frames.

#include "synths/Vudid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void renderVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    auto e = tv8::synths::makeVudid();
    e->set("dco_saw", 1);
    e->set("dco_sub", 0.5);
    e->set("vcf_freq", 0.7);
    e->set("vcf_res", 0.5);
    e->prepare(48000.0, 128);
    for (int v = 0; v < voices; ++v)
        e->noteOn(48 + 5 * v, 100);
    std::vector<float> l(128), r(128);
    for (auto _ : state) {
        e->render(l.data(), r.data(), 128);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * 128);
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(state.iterations()) * 128.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(renderVoices)->Arg(1)->Arg(6);
