#pragma once
// The audio and MIDI device host: renders the current engine in quanta of 128 frames
// whatever buffer size the device asks for, keeps the load statistics the meters and the
// timing monitor read, runs the chain threads, and filters incoming MIDI before handing it
// on. Its callback takes no lock: everything it shares with other threads is an atomic.
#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/ChainThreads.h"
#include "audio/ChainWorkers.h"

namespace tv8::gui {

class EngineHost : public juce::AudioIODeviceCallback, public juce::MidiInputCallback {
public:
    static constexpr int kQuantum = wa::kQuantum;

    // The first engine, at 48000 Hz and 120 BPM.
    EngineHost();
    ~EngineHost() override;
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Chain threads for a machine with that many logical processors: one fewer than the
    // processors, at most three, none on a single processor.
    static int chainThreadCount(int processors);
    // Packs a message of 1 to 3 bytes: status, data 1, data 2, length in the top byte.
    static std::uint32_t packMidi(const std::uint8_t* bytes, int size);

    // Audio thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                          float* const* outputs, int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    // Device thread or message thread, before the first callback of a (re)started device.
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    // MIDI input thread.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    std::shared_ptr<mix::AudioEngine> currentEngine() const { return std::atomic_load(&engine); }
    // Chain threads currently running.
    int chainThreadsRunning() const { return chainThreads.running(); }
    mix::ChainWorkers& chainWorkers() { return workers; }
    // Their owner; tests model a machine that refuses real-time threads through it.
    mix::ChainThreads& chainThreadOwner() { return chainThreads; }

    // The device thread's scheduling policy and priority as its first callback after a
    // start found them; the policy is -1 until then.
    std::atomic<int> deviceThreadPolicy{-1};
    std::atomic<int> deviceThreadPriority{0};

    // Statistics; peak, worstMs and overruns are taken with an exchange by their readers.
    std::atomic<double> cpuLoad{0};
    std::atomic<float> peak{0};
    // Message thread, with each newly made engine.
    std::function<void(std::shared_ptr<mix::AudioEngine>)> onEngine;
    // MIDI input thread, with each accepted message.
    std::function<void(const std::uint8_t*, int)> onMidi;
    std::atomic<std::uint32_t> lastMidi{0};
    std::atomic<int> blockSize{0};
    std::atomic<int> overruns{0};
    std::atomic<double> worstMs{0};
    std::atomic<int> midiCount{0};

    // How chain threads are counted; tests replace it to model other machines.
    std::function<int()> processorCount;
    // At most this many chain threads; the environment variable TV8_CHAIN_THREADS lowers it.
    int chainThreadCap = 3;

private:
    // A chain thread, before it helps: it starts at the lowest real-time priority and, once
    // the first callback of the device has shown the device thread's scheduling, takes
    // exactly that (never more: a helper above the device thread would take the processor
    // from the very thread it helps); when the device thread is not real-time it leaves
    // without helping, since a helper that the machine's other work can preempt in the
    // middle of a job would make the device thread wait for it.
    bool enterChainThread(mix::ChainThreads& owner);

    // The engine, replaced only by a device start, before that device's first callback, and
    // read by the message and monitor threads with std::atomic_load and std::atomic_store
    // (which take a lock). The callback reads `live`, a plain atomic pointer: it takes no lock
    // and never holds the last reference, so an engine is never freed on the audio thread.
    std::shared_ptr<mix::AudioEngine> engine;
    std::atomic<mix::AudioEngine*> live{nullptr};
    std::array<float, kQuantum> quantumLeft{};
    std::array<float, kQuantum> quantumRight{};
    int quantumPos = kQuantum; // audio thread; kQuantum means the quantum is used up
    std::atomic<bool> probeDeviceThread{false}; // set by a start, cleared by the next callback
    mix::ChainWorkers workers;
    mix::ChainThreads chainThreads{workers}; // started and stopped by the device thread
    std::vector<float> scratch;                              // the right channel of a mono device
    // Lets a posted engine hand-over see whether the host still exists.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace tv8::gui
