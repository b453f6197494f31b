#pragma once
// The live engine port: the hub's messages go to one tv8::mix::AudioEngine and
// the four slot synth hosts attached to it. The device host replaces the
// engine whole when the rate changes; each operation takes its own strong
// reference first, so an engine swapped meanwhile lives until the call ends.
// Callers hold the hub's lock; the audio threads only run the render
// callbacks. Lock order: hub lock, then synthMutex, then the graph mutex
// (only attachSynths holds both); a host's ring mutex is taken alone.
#include "app/base/EngineIo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tv8::mix {
class AudioEngine;
}

namespace tv8::app {

class EngineBridge : public EngineIo {
public:
    static constexpr int kSlots = 4;

    // Attaches hosts to the engine at once.
    explicit EngineBridge(std::shared_ptr<mix::AudioEngine> engine);
    ~EngineBridge() override;
    EngineBridge(const EngineBridge&) = delete;
    EngineBridge& operator=(const EngineBridge&) = delete;

    // Makes four new hosts and hands them to the engine as its slot sources;
    // the previous hosts live on in their own engine's graph.
    void attachSynths(const std::shared_ptr<mix::AudioEngine>& engine);
    // New hosts first, then the new engine, at the tempo last given, becomes current in one
    // exchange.
    void setEngine(std::shared_ptr<mix::AudioEngine> engine);
    // What every post does first: stamps lastPosts and wakes a sleeping chain.
    void posting(int slot);
    // The current engine, or null.
    std::shared_ptr<mix::AudioEngine> current() const { return std::atomic_load(&engine); }

    double currentTime() override;
    double sampleRate() override;
    // The mixer takes the tempo at once, the echo's time at the next
    // EchoOp::ApplyTime; the hosts take it at the next housekeeping.
    void tempo(double bpm) override;
    void synthPost(int slot, const SlotMessage& m) override;
    void gain(GainNode target, int index, ParamOp op, double value, double time, double timeConstant) override;
    void drumEcho(EchoOp op, double value) override;
    void drumHit(int voice, double time, double velocity) override;
    void drumVoiceParams(int voice, const mix::DrumParams& p) override;
    void drumFmState(int voice, const mix::DrumFmState& s) override;
    void drumChip(const mix::DrumChipState& s) override;
    void chainAwake(int slot, bool awake) override;
    void housekeeping(double seconds) override;
    bool sleepsWhenStopped() const override { return true; }
    double lastPost(int slot) const override;

    // Read and reset once a second by the timing monitor.
    std::atomic<double> minLeadMs{1e9};          // smallest lead of a timed note on, ms
    std::atomic<std::int32_t> timedNoteOns{0};
    // Guarded by synthMutex. Only the port's own operations use them; tests look at them.
    std::array<std::shared_ptr<synths::SlotSynth>, kSlots> synths;
    mutable std::mutex synthMutex;
    std::array<double, kSlots> lastPosts{};      // editing side only, hub locked
    // Loaded and replaced only with std::atomic_load and std::atomic_exchange.
    // Not std::atomic<std::shared_ptr>: libstdc++ 12's load releases its
    // internal lock with relaxed order, a race ThreadSanitizer reports.
    std::shared_ptr<mix::AudioEngine> engine;

protected:
    synths::SlotSynth* host(int slot) override;

private:
    void posting(mix::AudioEngine& e, int slot);
    // Runs f(engine) on the current engine with its graph mutex held; nothing without an
    // engine. The engine's own reference keeps a swapped-out engine alive meanwhile.
    template <typename F>
    void onGraph(F&& f);
    // The tempo the hosts were last handed; NaN once new hosts have none yet.
    double hostsTempo = 120.0;
};

} // namespace tv8::app
