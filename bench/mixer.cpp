// The whole mixer under load: all eleven drums hitting every eighth note (as
// hybrid voices, so both the analog nodes and the FM processors run), the
// tape echo on, and four slot synths playing chords. Reports the real-time factor,
// seconds of audio rendered per second of wall-clock time, at 48 kHz on the
// calling thread alone and with one or three helper threads.
#include "audio/AudioEngine.h"
#include "audio/ChainWorkers.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using tv8::mix::AudioEngine;
constexpr double kRate = 48000.0;
constexpr int kQuantum = tv8::wa::kQuantum;
constexpr int kQuantaPerRound = 375; // one second at 48 kHz

// Four slot synth hosts, one per slot ("brown", "vudid", "ulvara", "ulvara"),
// each playing a four-note chord that is struck again every half second.
struct Slots {
    std::vector<std::unique_ptr<tv8::synths::SlotSynth>> synths;
    std::vector<int> held;

    void setUp(AudioEngine& e)
    {
        const char* engines[AudioEngine::kSlots] = {"brown", "vudid", "ulvara", "ulvara"};
        const auto& ids = tv8::synths::engineIds();
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s) {
            auto synth = std::make_unique<tv8::synths::SlotSynth>(kRate);
            synth->selectEngine(static_cast<int>(std::find(ids.begin(), ids.end(), engines[s]) - ids.begin()));
            tv8::synths::SlotSynth* raw = synth.get();
            tv8::wa::Graph* graph = &e.graph;
            e.setSlotSource(s, [raw, graph](float* const* ch, int channels) {
                raw->render(ch, channels, graph->clock().currentTime());
            });
            synths.push_back(std::move(synth));
        }
        for (int d = 0; d < 11; ++d)
            e.kit->fm[static_cast<std::size_t>(d)].engine = static_cast<tv8::mix::DrumEngine>(2);
    }

    void strike(double time, int round)
    {
        const int root = 36 + 12 * (round % 3);
        for (std::size_t s = 0; s < synths.size(); ++s) {
            tv8::synths::SynthEvent ev;
            ev.type = tv8::synths::SynthEvent::AllNotesOff;
            ev.time = time;
            synths[s]->post(ev);
            for (int n : {0, 3, 7, 10}) {
                ev.type = tv8::synths::SynthEvent::NoteOn;
                ev.note = root + static_cast<int>(s) * 12 + n;
                ev.value = 0.8;
                synths[s]->post(ev);
            }
        }
    }
};

void BM_Mixer(benchmark::State& state)
{
    const int helpers = static_cast<int>(state.range(0));
    AudioEngine engine(kRate, 120.0);
    Slots slots;
    slots.setUp(engine);
    tv8::mix::ChainWorkers workers;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back([&workers] { workers.helperLoop(); });
    while (workers.helperCount() < helpers)
        std::this_thread::yield();

    float left[kQuantum], right[kQuantum];
    const int eighth = static_cast<int>(std::lround(0.25 * kRate / kQuantum));
    long quantum = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQuantaPerRound; ++q, ++quantum) {
            if (quantum % eighth == 0) {
                std::lock_guard<std::mutex> lock(engine.graph.mutex());
                const double now = engine.now();
                for (int d = 0; d < 11; ++d)
                    engine.kit->trigger(d, now + 0.01, 0.8);
                if (quantum % (2 * eighth) == 0)
                    slots.strike(now + 0.01, static_cast<int>(quantum / (2 * eighth)));
                engine.tick(now);
            }
            engine.renderQuantum(left, right, &workers);
        }
        benchmark::DoNotOptimize(left[0]);
    }
    workers.stop();
    for (std::thread& t : threads)
        t.join();
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * kQuantaPerRound
                                                   * kQuantum / kRate,
                                               benchmark::Counter::kIsRate);
    state.SetLabel(helpers == 0 ? "calling thread only" : std::to_string(helpers) + " helper(s)");
}

} // namespace

BENCHMARK(BM_Mixer)->Arg(0)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);
