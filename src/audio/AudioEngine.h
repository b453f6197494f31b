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
    // Four slot outs and the drum limiter.
    static constexpr int kMaxJobs = kSlots + 1;
    using RenderFunction = std::function<void(float* const*, int)>;

    AudioEngine(double sampleRate, double bpm);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Everything below but renderQuantum runs with the graph mutex held by
    // the caller. Slot numbers are not checked: the hub reaches the mixer only
    // through its engine port, which checks them.
    void buildSlotChain(SlotChain& chain, int index, double volumePercent);
    void setSlotSource(int slot, RenderFunction render);
    void setChainAwake(int slot, bool awake);
    void tick(double seconds);

    // Audio thread only: renders one quantum of 128 frames into each buffer.
    void renderQuantum(float* left, float* right, ChainWorkers* workers);
    // The nodes a quantum hands to the helpers: each awake slot's out (whose
    // output is connected in the rendering state in force), then the drum
    // limiter. Audio side; returns the count.
    int collectJobs(wa::Node* (&jobs)[kMaxJobs]);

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
};

} // namespace tv8::mix
