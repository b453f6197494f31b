// Cost of the "ulvara" engine per output sample at 48 kHz, in blocks of 128.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "synths/ulvara/UlvaraEngine.h"

namespace {

// One block of 128 frames rendered: its nanoseconds.
double timedBlock(tv8::synths::SynthEngine& engine, std::vector<float>& l, std::vector<float>& r)
{
    const auto t0 = std::chrono::steady_clock::now();
    engine.render(l.data(), r.data(), 128);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void renderVoices(benchmark::State& state, bool poly, int notes, bool delayOn)
{
    auto engine = tv8::synths::makeUlvara();
    engine->prepare(48000, 128);
    engine->set("poly_mode", poly ? 1.0 : 0.0);
    engine->set("poly_voices", 1.0);
    engine->set("vco2_mix", 1.0);
    engine->set("vcf_moddepth", 0.8);
    engine->set("dly_on", delayOn ? 1.0 : 0.0);
    std::vector<float> l(128), r(128);
    engine->render(l.data(), r.data(), 128);
    for (int i = 0; i < notes; ++i)
        engine->noteOn(48 + 3 * i, 100);
    double ns = 0;
    for (auto _ : state) {
        ns += timedBlock(*engine, l, r);
    }
    // A plain figure: nanoseconds of rendering per output sample (stereo frame).
    state.counters["ns_per_sample"] = ns / (static_cast<double>(state.iterations()) * 128);
}

// The default sound in poly mode as bench_mixer's busy-poly plays it: a
// four-note chord struck every half second while the last one is released,
// so that eight voices sound, four held and four fading.
void EightVoicesStruck(benchmark::State& state)
{
    auto engine = tv8::synths::makeUlvara();
    engine->prepare(48000, 128);
    engine->set("poly_mode", 1.0);
    std::vector<float> l(128), r(128);
    const int strikeEvery = 188;  // blocks, about half a second
    long block = 0;
    double ns = 0;
    for (auto _ : state) {
        if (block % strikeEvery == 0) {
            const int round = static_cast<int>(block / strikeEvery);
            const int root = 60 + 12 * (round % 3);
            engine->allNotesOff();
            for (int n : {0, 3, 7, 10})
                engine->noteOn(root + n, 102);
        }
        ++block;
        ns += timedBlock(*engine, l, r);
    }
    state.counters["ns_per_sample"] = ns / (static_cast<double>(state.iterations()) * 128);
}

void OneVoice(benchmark::State& state) { renderVoices(state, false, 1, false); }
void EightVoices(benchmark::State& state) { renderVoices(state, true, 8, false); }
void EightVoicesWithDelay(benchmark::State& state) { renderVoices(state, true, 8, true); }

} // namespace

BENCHMARK(OneVoice);
BENCHMARK(EightVoices);
BENCHMARK(EightVoicesWithDelay);
BENCHMARK(EightVoicesStruck);
