// The variation engine's base: draws, key finding and note analysis.
#include <benchmark/benchmark.h>

#include <vector>

#include "chaos/Analysis.h"
#include "chaos/ChRand.h"
#include "chaos/Key.h"

namespace {

std::vector<tv8::chaos::ChNote> notes(int count)
{
    auto r = tv8::chaos::chRand(7);
    std::vector<tv8::chaos::ChNote> out;
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<double>(static_cast<int>(r() * 64)) / 4, 0.5 + r(), 48.0 + static_cast<int>(r() * 24), 0.8});
    return out;
}

void draw(benchmark::State& state)
{
    auto r = tv8::chaos::chRand(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r());
}
BENCHMARK(draw);

void key(benchmark::State& state)
{
    const auto n = notes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::chaos::chKey(n));
}
BENCHMARK(key)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void analyze(benchmark::State& state)
{
    const auto n = notes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::chaos::chAnalyze(n, 16));
}
BENCHMARK(analyze)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
