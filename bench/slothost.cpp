// Cost of the slot host around its engine at 48 kHz, per quantum of 128
// frames: the reverb alone, the CHIP stage alone, and a whole host playing a
// "vudid" note with events every quantum, plain and with CHIP MODE and reverb.

#include "synths/SlotReverb.h"
#include "synths/SlotSynth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace tv8::synths;

void perSample(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * 128);
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(state.iterations()) * 128.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void reverbActive(benchmark::State& state)
{
    fx::Reverb r;
    r.target = {0.4f, 0.7f, 0.5f, 0.6f, 0.1f};
    r.prepare(48000.0);
    std::vector<float> l(128), rr(128);
    long n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 128; ++i) l[i] = rr[i] = 0.3f * std::sin(0.01f * float(n + i));
        n += 128;
        r.process(l.data(), rr.data(), 128);
        benchmark::DoNotOptimize(l.data());
    }
    perSample(state);
}

void chipStage(benchmark::State& state)
{
    SlotSynth host(48000.0);
    SlotChip c;
    c.on = true;
    host.setChip(c);
    float l[128], r[128];
    float* out[2] = {l, r};
    host.render(out, 2, 0.0); // takes the settings
    for (auto _ : state) {
        for (int i = 0; i < 128; ++i) host.buffer[0][i] = host.buffer[1][i] = 0.3f * std::sin(0.01f * float(i));
        host.chipPost();
        benchmark::DoNotOptimize(host.buffer);
    }
    perSample(state);
}

void hostWithNote(benchmark::State& state)
{
    const bool extras = state.range(0) != 0;
    SlotSynth host(48000.0);
    if (extras) {
        SlotChip c;
        c.on = true;
        c.vibrato = 0.5;
        host.setChip(c);
        host.setReverb({true, 0.6, 0.4, 0.3});
    }
    float l[128], r[128];
    float* out[2] = {l, r};
    long q = 0;
    SynthEvent on{SynthEvent::NoteOn, 57, 0.8, 0.0};
    host.post(on);
    for (auto _ : state) {
        const double t = double(q) * 128.0 / 48000.0;
        SynthEvent bend{SynthEvent::PitchBend, 0, 0.1 * std::sin(0.1 * double(q)), t + 40.0 / 48000.0};
        host.post(bend);
        host.render(out, 2, t);
        ++q;
        benchmark::DoNotOptimize(l);
    }
    perSample(state);
}

} // namespace

BENCHMARK(reverbActive);
BENCHMARK(chipStage);
BENCHMARK(hostWithNote)->Arg(0)->Arg(1);
