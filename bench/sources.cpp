// Rendering cost per 128-frame quantum of the sources and the wave shaper:
// an oscillator at a constant and at a swept frequency, a looping buffer
// source at a fractional rate, and a mono wave shaper (1024-point tanh curve)
// without and with two and four times oversampling, fed by a processor node.
#include "audio/BufferSourceNode.h"
#include "audio/OscillatorNode.h"
#include "audio/ProcessorNode.h"
#include "audio/WaveShaperNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>

using namespace tv8::wa;

namespace {

constexpr double kRate = 48000.0;

void renderQuanta(benchmark::State& state, Graph& g)
{
    float l[kQuantum], r[kQuantum];
    for (auto _ : state) {
        g.beginQuantum();
        g.finishQuantum(l, r);
        benchmark::DoNotOptimize(l[0]);
    }
    state.SetItemsProcessed(state.iterations() * kQuantum);
}

void BM_Oscillator(benchmark::State& state)
{
    Graph g(kRate);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* osc = g.add<OscillatorNode>(PeriodicWave::Shape::Sawtooth);
        if (state.range(0) == 0) {
            osc->frequency.timeline.setValue(440.0f);
        } else {
            // A sweep far longer than the run keeps the per-frame path busy.
            osc->frequency.timeline.setValueAtTime(50.0f, 0.0);
            osc->frequency.timeline.exponentialRampToValueAtTime(8000.0f, 100000.0);
        }
        osc->start(0.0);
        g.connect(osc, g.destination());
    }
    renderQuanta(state, g);
}
BENCHMARK(BM_Oscillator)->Arg(0)->Arg(1)->ArgNames({"swept"});

void BM_BufferSource(benchmark::State& state)
{
    Graph g(kRate);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* src = g.add<BufferSourceNode>();
        auto noise = std::make_shared<std::vector<float>>(48000);
        std::uint32_t s = 1;
        for (float& x : *noise) {
            s = s * 1103515245u + 12345u;
            x = static_cast<float>(s) / 2147483648.0f - 1.0f;
        }
        src->setBuffer(noise, kRate);
        src->loop = true;
        src->playbackRate.timeline.setValue(state.range(0) == 0 ? 1.0f : 0.75f);
        src->start(0.0);
        g.connect(src, g.destination());
    }
    renderQuanta(state, g);
}
BENCHMARK(BM_BufferSource)->Arg(0)->Arg(1)->ArgNames({"fractional"});

void BM_WaveShaper(benchmark::State& state)
{
    Graph g(kRate);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        std::uint64_t frame = 0;
        auto* src = g.add<ProcessorNode>(1, [frame](float* const* ch, int) mutable {
            for (int i = 0; i < kQuantum; ++i, ++frame)
                ch[0][i] = static_cast<float>(0.9 * std::sin(0.05 * static_cast<double>(frame)));
        });
        auto* shaper = g.add<WaveShaperNode>();
        std::vector<float> curve(1024);
        for (std::size_t i = 0; i < curve.size(); ++i)
            curve[i] = static_cast<float>(std::tanh(3.0 * (2.0 * static_cast<double>(i) / 1023.0 - 1.0)));
        shaper->setCurve(curve);
        shaper->setOversample(static_cast<Oversample>(state.range(0)));
        g.connect(src, shaper);
        g.connect(shaper, g.destination());
    }
    renderQuanta(state, g);
}
BENCHMARK(BM_WaveShaper)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"oversample"});

} // namespace
