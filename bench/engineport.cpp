// Cost of the live engine port on the editing side: ns per synthPost into a
// slot host's ring, alone and with a second thread posting at the same time
// (to another slot, sharing the port's engine reference and host table),
// and ns per gain call (a set-target on a slot bus, under the graph mutex).
// A consumer thread empties the rings as the audio side would.

#include "app/core/EngineBridge.h"
#include "audio/AudioEngine.h"
#include "synths/SlotSynth.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace tv8::app;

struct Port {
    Port() : bridge(std::make_shared<tv8::mix::AudioEngine>(48000.0, 120.0))
    {
        consumer = std::thread([this] {
            while (!stop.load(std::memory_order_relaxed)) {
                for (int s = 0; s < 2; ++s)
                    bridge.synths[static_cast<std::size_t>(s)]->ring.drain([](const tv8::synths::SynthEvent&) {});
            }
        });
    }
    ~Port()
    {
        stop = true;
        consumer.join();
    }

    EngineBridge bridge;
    std::atomic<bool> stop{false};
    std::thread consumer;
};

// range(0) = 1 adds a second thread that keeps posting to slot 1 meanwhile.
void synthPost(benchmark::State& state)
{
    Port port;
    std::atomic<bool> done{false};
    std::thread other;
    if (state.range(0) != 0) {
        other = std::thread([&] {
            SlotMessage m{SlotMessage::NoteOn, 60, 0.8, 0.0};
            while (!done.load(std::memory_order_relaxed)) {
                m.note = 36 + (m.note + 1) % 60;
                port.bridge.synthPost(1, m);
            }
        });
    }
    SlotMessage m{SlotMessage::NoteOn, 60, 0.8, 0.0};
    for (auto _ : state) {
        m.note = 36 + (m.note + 1) % 60;
        port.bridge.synthPost(0, m);
    }
    done = true;
    if (other.joinable())
        other.join();
}
BENCHMARK(synthPost)->ArgName("second_poster")->Arg(0)->Arg(1)->UseRealTime();

void gainSetTarget(benchmark::State& state)
{
    EngineBridge bridge(std::make_shared<tv8::mix::AudioEngine>(48000.0, 120.0));
    int n = 0;
    for (auto _ : state) {
        bridge.gain(GainNode::SlotBus, 1, ParamOp::SetTargetAtTime, (n & 1) ? 0.8 : 0.6, 0.0, 0.015);
        // The audio side would drop passed events; here a cancel keeps the
        // timeline short.
        if (++n % 16 == 0) {
            state.PauseTiming();
            bridge.gain(GainNode::SlotBus, 1, ParamOp::CancelScheduledValues, 0.0, 0.0, 0.0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(gainSetTarget);

} // namespace
