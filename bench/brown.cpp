// Rendering cost of the "brown" engine at 48 kHz through the engine interface:
// one sounding voice (mono) and six sounding voices (poly), with the delay on;
// six whose cut-off moves; the six released and at rest; and the six as planned
// blocks in parts.
// The counter per_sample is the wall time per output frame (e.g. 1.2us = 1200 ns).
// The blocks render with flush-to-zero on, as the program's audio thread and
// chain helpers render them (a decaying envelope's tail would otherwise time
// the processor's slow path for subnormal numbers).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "audio/FlushToZero.h"
#include "synths/BrownEngine.h"

namespace {

// The engine with `voices` notes held (poly for more than one), the delay on,
// and any further settings.
std::unique_ptr<tv8::synths::SynthEngine> withVoices(int voices,
                                                     std::initializer_list<std::pair<const char*, double>> more = {}) {
    auto e = tv8::synths::makeBrown();
    e->set("poly", voices > 1 ? 1.0 : 0.0);
    e->set("dly_on", 1);
    e->set("vcf_res", 0.4);
    e->set("env_s", 0.8);
    for (const auto& [id, value] : more) e->set(id, value);
    e->prepare(48000, 128);
    for (int v = 0; v < voices; ++v) e->noteOn(48 + 4 * v, 100);
    return e;
}

// Renders blocks past the attack, then times one block of 128 frames per iteration.
template <typename Block>
void timeBlocks(benchmark::State& state, const std::vector<float>& out, Block block) {
    const tv8::mix::FlushToZeroScope flush;
    for (int i = 0; i < 100; ++i) block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void renderVoices(benchmark::State& state) {
    auto e = withVoices(static_cast<int>(state.range(0)));
    std::vector<float> l(128), r(128);
    timeBlocks(state, l, [&] { e->render(l.data(), r.data(), 128); });
}

// Six voices whose cut-off moves every frame below its highest value (a low
// cut-off, a short envelope, the LFO on the filter): each voice works out its
// cut-off's corrections and coefficients every frame. renderVoices' open filter
// sits at that highest value, where the coefficients stay as they are.
void renderVoicesSweeping(benchmark::State& state) {
    auto e = withVoices(6, {{"vcf_cutoff", 0.45}, {"vcf_env", 0.3}, {"vcf_mod", 0.6}});
    std::vector<float> l(128), r(128);
    timeBlocks(state, l, [&] { e->render(l.data(), r.data(), 128); });
}

// Six voices played and released, at rest: a resting pad's voices keep running
// (their oscillators and filters go on; the next note starts on that state),
// silent behind their amplifiers.
void renderVoicesAtRest(benchmark::State& state) {
    auto e = withVoices(6);
    std::vector<float> l(128), r(128);
    for (int i = 0; i < 100; ++i) e->render(l.data(), r.data(), 128);
    for (int v = 0; v < 6; ++v) e->noteOff(48 + 4 * v);
    // Past the release (about four seconds).
    for (int i = 0; i < 1500; ++i) e->render(l.data(), r.data(), 128);
    timeBlocks(state, l, [&] { e->render(l.data(), r.data(), 128); });
}

// Six voices as the mixer renders a poly slot: a planned block in parts (all
// six in one part, as with no helper thread, or one voice a part, as when
// helpers take them), here all on the calling thread.
void renderVoicesInParts(benchmark::State& state) {
    const int maxParts = static_cast<int>(state.range(0));
    auto e = withVoices(6);
    std::vector<float> l(128), r(128);
    timeBlocks(state, l, [&] {
        const bool parted = e->beginParts();
        e->render(l.data(), r.data(), 128);
        if (!parted) return;
        const int parts = e->endParts(maxParts);
        for (int p = 0; p < parts; ++p) e->renderPart(p);
        e->finishParts();
    });
}

} // namespace

BENCHMARK(renderVoices)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderVoicesSweeping)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderVoicesAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderVoicesInParts)->ArgName("parts")->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
