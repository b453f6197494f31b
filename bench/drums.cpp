// Rendering cost of the drums: one FM processor with four sounding voices, one
// chip processor with its voice and crusher, and a whole kit in a graph (the
// analog voices built from nodes, one hit of every drum every half second),
// plus the tape echo fed with a square wave. Reported per quantum of 128 frames.
#include "audio/DrumKit.h"
#include "audio/GainNode.h"
#include "audio/OscillatorNode.h"
#include "audio/TapeEcho.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

void FmProcessorFourVoices(benchmark::State& state)
{
    tv8::drumfm::Processor p(kRate, [] { return 0.5; });
    tv8::drumfm::HitParams h;
    h.algo = static_cast<int>(state.range(0));
    h.freq = 180;
    h.index = 4;
    h.fb = 0.4;
    h.warp = 0.2;
    h.noise = 0.3;
    h.ampDec = 100;
    h.noiseDec = 100;
    h.fmDec = 100;
    std::vector<float> out(128);
    double t = 0;
    for (int k = 0; k < 4; ++k) {
        tv8::drumfm::Processor::Event e;
        e.timed = true;
        e.time = 0;
        e.params = h;
        p.post(e);
    }
    for (auto _ : state) {
        p.process(out.data(), 128, t);
        t += 128 / kRate;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(FmProcessorFourVoices)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void ChipProcessorVoice(benchmark::State& state)
{
    tv8::drumchip::Processor p(kRate);
    p.bitDepth = 12.04;
    p.holdRate = 16000;
    std::vector<float> out(128);
    double t = 0;
    int q = 0;
    for (auto _ : state) {
        if (q++ % 200 == 0) {
            tv8::drumchip::Processor::Event e;
            e.time = t;
            e.params.type = 7;
            p.post(e);
        }
        p.process(out.data(), 128, t);
        t += 128 / kRate;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ChipProcessorVoice);

// The kit as the mixer holds it, with the engine chosen by the argument
// (0 analog, 1 FM, 2 hybrid, 3 chip mode).
void KitQuantum(benchmark::State& state)
{
    tv8::wa::Graph graph(kRate);
    std::unique_ptr<tv8::mix::DrumKit> kit;
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        auto* bus = graph.add<tv8::wa::GainNode>();
        auto* echoIn = graph.add<tv8::wa::GainNode>();
        graph.connect(bus, graph.destination());
        kit = std::make_unique<tv8::mix::DrumKit>(graph, bus, echoIn);
        const int mode = static_cast<int>(state.range(0));
        for (auto& f : kit->fm)
            f.engine = static_cast<tv8::mix::DrumEngine>(mode == 3 ? 0 : mode);
        kit->setChip({mode == 3, 0.5, 0.33, 0.3});
    }
    float l[128], r[128];
    int q = 0;
    for (auto _ : state) {
        if (q++ % 188 == 0) {
            std::lock_guard<std::mutex> lock(graph.mutex());
            kit->collect();
            const double now = graph.clock().currentTime();
            for (int d = 0; d < tv8::mix::kDrumCount; ++d)
                kit->trigger(d, now + 0.01 * d, 0.9);
        }
        graph.beginQuantum();
        graph.finishQuantum(l, r);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(KitQuantum)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void TapeEchoQuantum(benchmark::State& state)
{
    tv8::wa::Graph graph(kRate);
    double bpm = 120;
    std::unique_ptr<tv8::mix::TapeEcho> echo;
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        echo = std::make_unique<tv8::mix::TapeEcho>(graph, bpm);
        graph.connect(echo->output, graph.destination());
        auto* tone = graph.add<tv8::wa::OscillatorNode>(tv8::wa::PeriodicWave::Shape::Square);
        tone->frequency.timeline.setValue(220.0f);
        tone->start(0);
        graph.connect(tone, echo->input);
        echo->setDivisionIndex(2);
        echo->setFeedback(0.35);
        echo->setTone(0.5);
        echo->setWow(0.35);
        echo->setWet(0.3);
    }
    float l[128], r[128];
    for (auto _ : state) {
        graph.beginQuantum();
        graph.finishQuantum(l, r);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(TapeEchoQuantum);

} // namespace
