// Reading the 768 factory sound texts with the sound reader, as the sound
// library does once at start-up, and fetching the joined texts from the store.
#include "sounds/FactoryData.h"
#include "sounds/SoundPreset.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void ReadAllFactorySounds(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (const std::string& name : tv8::presets::names())
        texts.push_back(tv8::presets::get(name.c_str()));
    std::size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    for (auto _ : state) {
        int read = 0;
        for (const std::string& t : texts) {
            tv8::synths::SoundPreset s;
            read += tv8::synths::fromJson(t, s, nullptr);
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["sounds"] = static_cast<double>(texts.size());
}
BENCHMARK(ReadAllFactorySounds)->Unit(benchmark::kMillisecond);

void FetchAllFactoryTexts(benchmark::State& state)
{
    const std::vector<std::string> names = tv8::presets::names();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& name : names)
            bytes += tv8::presets::get(name.c_str()).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(FetchAllFactoryTexts)->Unit(benchmark::kMillisecond);

} // namespace
