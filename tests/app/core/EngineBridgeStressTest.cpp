// Run this one under ThreadSanitizer too (a build configured with
// -fsanitize=thread): it is the port's race check.
#include "app/core/EngineBridge.h"
#include "audio/AudioEngine.h"
#include "audio/HelperThreads.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace tv8::app;
using tv8::mix::AudioEngine;

// A sound that plays on the engine of that index, with its defaults.
tv8::synths::SoundPreset soundOn(int engine)
{
    tv8::synths::SoundPreset s;
    // engineIds() is indexed by the engine number; the loop passes i % 3, so only indexes 0 to 2
    // are used.
    s.engine = tv8::synths::engineIds()[static_cast<std::size_t>(engine)];
    return s;
}

TEST(EngineBridgeStress, RendersWhileAnEditorPostsSetsGainsAndSwapsEngines)
{
    std::recursive_mutex hubLock; // stands in for the hub's lock
    std::atomic<AudioEngine*> rendering{nullptr};
    std::atomic<int> freedWhileRendering{0};
    std::atomic<int> freed{0};
    auto makeEngine = [&](double rate) {
        // The deleter counts every engine freed and notes whether the device thread had that
        // engine marked as rendering at the moment it was freed.
        return std::shared_ptr<AudioEngine>(new AudioEngine(rate, 120.0), [&](AudioEngine* e) {
            if (rendering.load() == e)
                freedWhileRendering.fetch_add(1);
            freed.fetch_add(1);
            delete e;
        });
    };

    auto bridge = std::make_unique<EngineBridge>(makeEngine(48000.0));
    // The wake callback feeds straight back into the bridge, marking the slot's chain awake again.
    bridge->chainWake = [&](int slot) { bridge->chainAwake(slot, true); };

    // The audio device: renders whichever engine is current, two helper
    // threads taking the slot chains.
    tv8::mix::ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    tv8test::HelperThreads helpers(workers, 2);
    std::atomic<bool> stop{false};
    std::atomic<int> quanta{0};
    std::thread device([&] {
        float l[128], r[128];
        while (!stop.load()) {
            // This copy keeps the engine alive through renderQuantum even if setEngine replaces it
            // meanwhile; freedWhileRendering checks that no free lands in that window.
            std::shared_ptr<AudioEngine> e = bridge->current();
            rendering.store(e.get());
            e->renderQuantum(l, r, &workers);
            rendering.store(nullptr);
            quanta.fetch_add(1);
        }
    });

    int swaps = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // The loop runs at least 800 ms and continues until 200 quanta are rendered and four swaps are
    // done; swaps come every 150 iterations, so there are at least 600 iterations.
    for (int i = 0; std::chrono::steady_clock::now() < end || quanta.load() < 200 || swaps < 4; ++i) {
        std::lock_guard<std::recursive_mutex> hub(hubLock);
        const int slot = i % 4;
        // Event times land 0 to 12 ms ahead of the engine clock, since i % 7 gives offsets of
        // 0.000 to 0.012 s.
        const double t = bridge->currentTime() + 0.002 * (i % 7);
        bridge->synthPost(slot, SlotMessage{SlotMessage::NoteOn, 48 + i % 24, 0.8, t});
        bridge->synthPost(slot, SlotMessage{SlotMessage::NoteOff, 48 + (i + 5) % 24, 0.0, t + 0.01});
        bridge->gain(static_cast<GainNode>(i % 5), i % 11, static_cast<ParamOp>(i % 5), 0.5 + 0.1 * (i % 3), t,
                     0.01);
        if (i % 16 == 0)
            bridge->drumHit(i % 11, t, 0.7);
        if (i % 8 == 0) {
            bridge->tempo(100.0 + i % 40);
            bridge->housekeeping(i * 0.01);
            bridge->drumEcho(static_cast<EchoOp>(i % 7), 0.4);
        }
        if (i % 12 == 3)
            bridge->chainAwake(slot, false); // the next post to the slot wakes it
        if (i % 30 == 0)
            bridge->slotSound(slot, soundOn(i % 3), {}, {});
        if (i % 150 == 149) {
            // The rate alternates between swaps: i = 149 gives 48 kHz and i = 299 gives 44.1 kHz,
            // so the device also meets a sample-rate change.
            bridge->setEngine(makeEngine(i % 300 == 299 ? 44100.0 : 48000.0));
            ++swaps;
        }
        if (i % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The device stops first, then the helpers; resetting the bridge last frees the final engine
    // so the deleter counts it.
    stop = true;
    device.join();
    helpers.join();
    bridge.reset();

    EXPECT_GE(swaps, 4);
    // Each engine swapped out, plus the one the bridge held last, is freed exactly once: 4 swaps
    // give 5 frees.
    EXPECT_EQ(freed.load(), swaps + 1);
    EXPECT_EQ(freedWhileRendering.load(), 0);
}

} // namespace
