#pragma once
// A hub on the live engine port over a real audio engine, driven without threads: each step
// renders one quantum, then runs the program's run pass (RunPass) at the engine time in ms. The hub's random source is seeded,
// the loop's wall clock is the fixed default, and the store lives in memory (never written),
// so the same input gives the same samples. Header only: tests and tools include it
// without linking any test code.
// Single-threaded: the caller is the hub side and the audio device at once. Helper threads
// of ChainWorkers, when given, only render chains.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/EngineBridge.h"
#include "app/base/EventLoop.h"
#include "app/base/Random.h"
#include "app/core/RunPass.h"
#include "app/base/Tavrin.h"
#include "audio/AudioEngine.h"
#include "audio/ChainWorkers.h"
#include "audio/Graph.h"
#include "model/Store.h"

namespace tv8::app {

class OfflineHarness {
public:
    static constexpr int kQuantum = wa::kQuantum;

    struct Options {
        double sampleRate = 48000;
        // Store entries to start from, as the store file's JSON text; empty for none.
        std::string storeText;
        std::uint64_t seed = 1;               // of the hub's random source
        UiHooks* hooks = nullptr;
        mix::ChainWorkers* workers = nullptr; // null: every chain renders on the caller
    };

    OfflineHarness() : OfflineHarness(Options{}) {}
    explicit OfflineHarness(const Options& o)
        : engine(std::make_shared<mix::AudioEngine>(o.sampleRate, 120.0)), port(engine),
          store(""), workers(o.workers)
    {
        if (!o.storeText.empty())
            store.fromJson(o.storeText);
        auto rng = std::make_shared<Random>(o.seed);
        hub = std::make_unique<Tavrin>(port, loop, store, o.hooks, [rng] { return rng->next(); });
    }
    OfflineHarness(const OfflineHarness&) = delete;
    OfflineHarness& operator=(const OfflineHarness&) = delete;

    // The runtime's start: catch the loop up to the engine time, then start audio.
    void start()
    {
        std::lock_guard lock(hub->mutex);
        loop.advanceTo(timeMs());
        hub->startAudio();
    }

    // One quantum into left and right (kQuantum frames each), then one hub pass.
    void step(float* left, float* right)
    {
        renderQuantum(left, right);
        runPass();
    }
    // The two halves of a step: what the audio device does, then what the run thread does.
    void renderQuantum(float* left, float* right) { engine->renderQuantum(left, right, workers); }
    void runPass()
    {
        std::lock_guard lock(hub->mutex);
        pass.run(loop, port, timeMs());
    }

    // Steps for at least `seconds` of engine time; appends both channels interleaved.
    void render(double seconds, std::vector<float>& interleaved)
    {
        float l[kQuantum], r[kQuantum];
        const double end = engine->now() + seconds;
        while (engine->now() < end) {
            step(l, r);
            for (int i = 0; i < kQuantum; ++i) {
                interleaved.push_back(l[i]);
                interleaved.push_back(r[i]);
            }
        }
    }

    // The engine time in ms: the loop's clock.
    double timeMs() const { return engine->now() * 1000; }

    std::shared_ptr<mix::AudioEngine> engine;
    EngineBridge port;
    model::Store store;
    EventLoop loop;
    std::unique_ptr<Tavrin> hub; // freed before the loop, the store and the port
    mix::ChainWorkers* workers;
    RunPass pass;
};

} // namespace tv8::app
