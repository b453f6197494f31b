#pragma once
// The whole sound for one sample rate: a node graph built once into the fixed
// mixer (four slot chains, the drum bus with its echo and limiter, the
// instrument master, sum limiter, trim and analyser), and the one call that
// renders it a quantum at a time, optionally spreading the independent chains
// over helper threads.
#include "audio/AnalyserNode.h"
#include "audio/ChainWorkers.h"
#include "audio/DrumKit.h"
#include "audio/DynamicsCompressor.h"
#include "audio/GainNode.h"
#include "audio/Graph.h"
#include "audio/ProcessorNode.h"
#include "audio/TapeEcho.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tv8::mix {

struct SlotChain {
    wa::ProcessorNode* source = nullptr; // null until a source is set
    wa::GainNode* out = nullptr;         // the slot's volume stage
    wa::Node* next = nullptr;            // what out feeds while awake
    bool asleep = false;                 // true while out is disconnected
    wa::GainNode* bus = nullptr;         // the slot's gain and mute stage
};

class AudioEngine {
public:
    static constexpr int kSlots = 4;
    // The chains a quantum hands out, one job each: four slot outs and the
    // drum limiter.
    static constexpr int kMaxChainJobs = kSlots + 1;
    using RenderFunction = std::function<void(float* const*, int)>;

    AudioEngine(double sampleRate, double bpm);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Everything below but renderQuantum runs with the graph mutex held by
    // the caller. Slot numbers are not checked: the hub reaches the mixer only
    // through its engine port, which checks them.
    void buildSlotChain(SlotChain& chain, int index, double volumePercent);
    // parts, when given, offers the slot's quantum in parts (its voices) that
    // helpers render before the slot's chain; it must live as long as render.
    void setSlotSource(int slot, RenderFunction render, wa::RenderParts* parts = nullptr);
    void setChainAwake(int slot, bool awake);
    void tick(double seconds);

    // Audio thread only: renders one quantum of 128 frames into each buffer.
    void renderQuantum(float* left, float* right, ChainWorkers* workers);
    // At most this many parts of one slot per quantum: one per thread.
    static constexpr int kMaxSlotParts = 4;
    // The nodes a quantum hands to the helpers: each awake slot's out (whose
    // output is connected in the rendering state in force), then the drum
    // limiter. Audio side; returns the count.
    int collectJobs(wa::Node* (&jobs)[kMaxChainJobs]);

    // The graph's current time in seconds.
    double now() const { return graph.clock().currentTime(); }

    double bpm;
    wa::Graph graph;
    wa::GainNode* instrumentMaster = nullptr;
    wa::GainNode* drumBus = nullptr;
    wa::DynamicsCompressorNode* drumLimiter = nullptr;
    wa::DynamicsCompressorNode* sumLim = nullptr;
    wa::GainNode* sumTrim = nullptr;
    wa::AnalyserNode* analyser = nullptr;
    std::unique_ptr<TapeEcho> echo;
    std::unique_ptr<DrumKit> kit;
    std::array<SlotChain, kSlots> chains;

private:
    // Audio side: a slot whose quantum was handed out in parts. The thread
    // that finishes its last part processes the slot's out at once, so no
    // thread ever waits for another's part.
    struct PartedSlot {
        wa::RenderParts* parts = nullptr;
        wa::Node* out = nullptr;
        std::atomic<int> left{0};
    };
    static void renderPart(void* slot, int part);
    // Audio side: the drums that render apart in a quantum, one job each, the
    // heaviest of the last time first. The thread that ends the last drum
    // renders the drum bus (the echo, the drums that had nothing to sound, the
    // limiter), so no thread waits for another's drum.
    struct DrumParts {
        DrumKit* kit = nullptr;
        wa::Node* limiter = nullptr;
        std::array<int, kDrumCount> drums{};
        int count = 0;
        std::atomic<int> left{0};
        // Each drum's render time when it last rendered apart: it orders the
        // jobs only. Written by the thread that rendered it, read by the audio
        // thread after the quantum's jobs are done.
        std::array<std::int64_t, kDrumCount> lastNs{};
    };
    static void renderDrum(void* parts, int part);
    // Plans the quantum's FM draws and lists the drums that render apart.
    // Returns their count.
    int planDrums(double time);
    // Lists a quantum's jobs with helpers as it plans them: the drums (or the
    // drum limiter alone when none sounds), then each slot whole or in parts.
    void listWork(ChainWorkers& workers);
    std::array<PartedSlot, kSlots> parted;
    DrumParts drumParts;
};

} // namespace tv8::mix
