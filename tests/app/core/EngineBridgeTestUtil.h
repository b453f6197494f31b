#pragma once
// A live engine port on a real 48 kHz engine, rendered offline on the test's
// thread, which acts as both the hub and the audio device.
#include "app/core/EngineBridge.h"
#include "audio/AudioEngine.h"
#include "synths/SlotSynth.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tv8test {

// The port's host of a slot, for a look at what reached it; null for a slot outside 0..3
// or a port without an engine.
inline tv8::synths::SlotSynth* hostOf(tv8::app::EngineBridge& bridge, int slot)
{
    if (slot < 0 || slot >= tv8::app::EngineBridge::kSlots)
        return nullptr;
    std::lock_guard<std::mutex> lock(bridge.synthMutex);
    return bridge.synths[static_cast<std::size_t>(slot)].get();
}

struct BridgeRig {
    static constexpr int kQ = 128;

    BridgeRig() : engine(std::make_shared<tv8::mix::AudioEngine>(48000.0, 120.0)), bridge(engine) {}

    // Renders quanta and appends the left channel of the mixer output.
    void render(int quanta)
    {
        float l[kQ], r[kQ];
        for (int q = 0; q < quanta; ++q) {
            engine->renderQuantum(l, r, nullptr);
            left.insert(left.end(), l, l + kQ);
        }
    }

    double now() const { return engine->now(); }
    tv8::synths::SlotSynth& host(int slot) { return *hostOf(bridge, slot); }

    // Takes every unread event out of a host's ring; the test thread is the
    // only consumer while nothing renders.
    std::vector<tv8::synths::SynthEvent> drain(int slot)
    {
        std::vector<tv8::synths::SynthEvent> out;
        host(slot).ring.drain([&](const tv8::synths::SynthEvent& e) { out.push_back(e); });
        return out;
    }

    std::shared_ptr<tv8::mix::AudioEngine> engine;
    tv8::app::EngineBridge bridge;
    std::vector<float> left;
};

// Index of the first sample that is not exactly 0 at or after `from`; -1 if none.
inline long firstSound(const std::vector<float>& v, long from = 0)
{
    for (long i = from; i < static_cast<long>(v.size()); ++i)
        if (v[static_cast<std::size_t>(i)] != 0.0f)
            return i;
    return -1;
}

} // namespace tv8test
