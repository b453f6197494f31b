// The device host's audio callback, device start and stop, and MIDI filter.
#include "gui/shell/EngineHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD
#include <pthread.h>
#include <sched.h>
#endif

namespace tv8::gui {

namespace {

void raise(std::atomic<double>& stat, double v)
{
    if (v > stat.load(std::memory_order_relaxed))
        stat.store(v, std::memory_order_relaxed);
}

// The calling thread takes the given scheduling; false when that is not real-time or is
// refused.
bool followScheduling(int policy, int priority)
{
#if JUCE_LINUX || JUCE_BSD
    if (policy != SCHED_FIFO && policy != SCHED_RR)
        return false;
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
#else
    (void)policy;
    (void)priority;
    return true;
#endif
}

} // namespace

bool EngineHost::enterChainThread(mix::ChainThreads& owner)
{
    // Only device starts wait here, so a coarse poll costs nothing worth a signal.
    for (int waitMs = 1;; waitMs = std::min(2 * waitMs, 100)) {
        const int policy = deviceThreadPolicy.load(std::memory_order_acquire);
        if (policy >= 0)
            return followScheduling(policy, deviceThreadPriority.load(std::memory_order_relaxed));
        if (!owner.pause(std::chrono::milliseconds(waitMs)))
            return false;
    }
}

EngineHost::EngineHost()
    : engine(std::make_shared<mix::AudioEngine>(48000.0, 120.0)), scratch(4096, 0.0f)
{
    live.store(engine.get(), std::memory_order_release);
    processorCount = [] { return juce::SystemStats::getNumCpus(); };
    // A cap for measuring the program with fewer chain threads (tools/measure_cpu.sh).
    if (const char* cap = std::getenv("TV8_CHAIN_THREADS"); cap != nullptr && *cap != '\0')
        chainThreadCap = std::clamp(std::atoi(cap), 0, 3);
}

EngineHost::~EngineHost()
{
    chainThreads.stop();
}

int EngineHost::chainThreadCount(int processors)
{
    return processors >= 2 ? std::min(processors, 4) - 1 : 0;
}

std::uint32_t EngineHost::packMidi(const std::uint8_t* bytes, int size)
{
    std::uint32_t w = static_cast<std::uint32_t>(size) << 24;
    for (int i = 0; i < size && i < 3; ++i)
        w |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return w;
}

// ------ Audio callback

void EngineHost::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs,
                                                  int numOutputs, int n,
                                                  const juce::AudioIODeviceCallbackContext&)
{
    const auto start = std::chrono::steady_clock::now();
    mix::AudioEngine* const e = live.load(std::memory_order_acquire);
    if (n <= 0)
        return;
    if (probeDeviceThread.load(std::memory_order_relaxed)) {
        // Two system calls once per device start, and no lock: what the chain threads copy.
#if JUCE_LINUX || JUCE_BSD
        sched_param param{};
        const int policy = sched_getscheduler(0);
        deviceThreadPriority.store(sched_getparam(0, &param) == 0 ? param.sched_priority : 0,
                                   std::memory_order_relaxed);
        deviceThreadPolicy.store(policy >= 0 ? policy : SCHED_OTHER, std::memory_order_release);
#else
        deviceThreadPolicy.store(0, std::memory_order_release);
#endif
        probeDeviceThread.store(false, std::memory_order_relaxed);
    }
    if (!e || numOutputs < 1) {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    if (scratch.size() < static_cast<size_t>(n))
        scratch.resize(static_cast<size_t>(n)); // only for mono blocks past 4096 frames

    float* left = outputs[0];
    float* right = numOutputs >= 2 ? outputs[1] : scratch.data();
    int done = 0;
    while (done < n) {
        if (quantumPos == kQuantum) {
            e->renderQuantum(quantumLeft.data(), quantumRight.data(), &workers);
            quantumPos = 0;
        }
        const int k = std::min(kQuantum - quantumPos, n - done);
        std::memcpy(left + done, quantumLeft.data() + quantumPos, sizeof(float) * static_cast<size_t>(k));
        std::memcpy(right + done, quantumRight.data() + quantumPos, sizeof(float) * static_cast<size_t>(k));
        quantumPos += k;
        done += k;
    }
    for (int c = 2; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(n));

    float m = 0;
    for (int i = 0; i < n; ++i)
        m = std::max({m, std::abs(left[i]), std::abs(right[i])});
    if (m > peak.load(std::memory_order_relaxed))
        peak.store(m, std::memory_order_relaxed);

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double blockSeconds = n / e->graph.sampleRate();
    cpuLoad.store(0.9 * cpuLoad.load(std::memory_order_relaxed) + 0.1 * (elapsed / blockSeconds),
                  std::memory_order_relaxed);
    blockSize.store(n, std::memory_order_relaxed);
    raise(worstMs, 1000.0 * elapsed);
    if (elapsed > 0.8 * blockSeconds)
        overruns.fetch_add(1, std::memory_order_relaxed);
}

// ------ Device start and stop

void EngineHost::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const auto current = std::atomic_load(&engine);
    // Written as "not equal" so that a rate that is not a number also makes a new engine.
    if (!current || !(current->graph.sampleRate() == rate)) {
        auto fresh = std::make_shared<mix::AudioEngine>(rate, 120.0);
        // No callback of this device runs before this returns, so none still renders the old
        // engine: it goes here, or after the hand-over below if the runtime holds it.
        live.store(fresh.get(), std::memory_order_release);
        std::atomic_store(&engine, fresh);
        std::weak_ptr<int> life = alive;
        juce::MessageManager::callAsync([this, life, fresh] {
            if (!life.expired() && onEngine)
                onEngine(fresh);
        });
    }
    quantumLeft.fill(0);
    quantumRight.fill(0);
    quantumPos = kQuantum;

    chainThreads.stop();
    deviceThreadPolicy.store(-1);
    probeDeviceThread.store(true);
    const int cpus = processorCount ? processorCount() : 1;
    mix::ChainThreads::Options options;
    options.count = std::min(chainThreadCount(cpus), chainThreadCap);
    options.realtime = true;
    options.enter = [this](mix::ChainThreads& owner) { return enterChainThread(owner); };
    chainThreads.start(options);
}

void EngineHost::audioDeviceStopped()
{
    chainThreads.stop();
}

// ------ MIDI input

void EngineHost::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    const auto* bytes = message.getRawData();
    if (size < 1 || size > 3 || bytes[0] == 0xF8 || bytes[0] == 0xFE)
        return;
    lastMidi.exchange(packMidi(bytes, size));
    midiCount.fetch_add(1);
    if (onMidi)
        onMidi(bytes, size);
}

} // namespace tv8::gui
