#pragma once
// The node graph on the Web Audio rendering model: the destination pulls its
// input once per quantum of kQuantum frames, and pulling an output makes its
// node process at most once in that quantum. The editing side changes editing
// lists under the graph mutex; the audio side renders from rendering lists that
// beginQuantum refreshes only when it gets the mutex without waiting. The
// audio side neither allocates nor frees: the editing side sizes the storage a
// refresh copies into, and a removed node is freed by reap() on the editing
// side once a refresh has dropped it from the rendering lists.
#include "audio/RenderClock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tv8::wa {

// Frames in one rendering quantum: the one place this number is written.
constexpr int kQuantum = 128;

// Whether all n samples are +0, bit for bit (a -0 is not).
bool allPositiveZero(const float* x, int n = kQuantum);

class Graph;
class Node;
class Input;
class Output;
class Param;

enum class Interpretation : int { Speakers = 0, Discrete = 1 };
enum class ChannelCountMode : int { Max = 0, ClampedMax = 1, Explicit = 2 };

// 128 samples and a silent flag. A channel whose flag is set holds zeros;
// whoever clears the flag promises to write all 128 samples.
//
// A quiet channel holds +0 zeros too, but stands for a channel that carries
// them as sound: wherever it is computed with, it counts as such a channel, so
// every sample comes out as it would; only the nodes that know what a
// quantum of +0 gives them (a gain, a sum, a settled compressor) pass it on
// without computing. Silence means "nothing here" and may take a node's
// shortcuts; quiet zeros mean "this sound is zero".
class Channel {
public:
    Channel();

    float* data() { return samples; }
    const float* data() const { return samples; }
    bool isSilent() const { return state == State::Silent; }
    bool isQuiet() const { return state == State::Quiet; }
    // Silent or quiet: the samples are zeros.
    bool holdsZeros() const { return state != State::Live; }
    // Zeroes the samples unless they are zeros already, then sets the flag.
    void setSilent();
    // Zeroes the samples unless they are zeros already, then marks them quiet.
    void setQuiet();
    // Marks a channel quiet when all its samples are +0 (bit for bit).
    // Returns whether it did.
    bool quietIfZero();
    // Clears the flag only; the caller writes the samples.
    void clearSilent() { state = State::Live; }
    void sumFrom(const Channel& src);

private:
    enum class State : std::uint8_t { Live, Silent, Quiet };
    alignas(16) float samples[kQuantum];
    State state = State::Silent;
};

// One or two channels; storage for the second exists even when mono.
class Bus {
public:
    explicit Bus(int channels = 1) : count(channels) {}

    int numberOfChannels() const { return count; }
    Channel& channel(int i) { return ch[i]; }
    const Channel& channel(int i) const { return ch[i]; }
    // Sets the count and zeroes both channels, marking them silent.
    void reset(int channels);
    void makeSilent();
    void makeQuiet();
    // True when every counted channel is silent (a bus without channels too).
    bool isSilent() const;
    // True when every counted channel holds zeros and at least one is quiet.
    bool isQuiet() const;

    void sumFrom(const Bus& src, Interpretation interpretation);
    void copyFrom(const Bus& src, Interpretation interpretation);
    void copyWithGainFrom(const Bus& src, float gain);
    void copyWithSampleAccurateGainValuesFrom(const Bus& src, const float* gains, int frames);

private:
    int count;
    Channel ch[2];
};

class Output {
public:
    Output(Node& owner, int channels);

    Node& node;
    int channelCount;
    Bus bus;
    std::vector<Input*> inputs;      // editing list, in connection order
    std::vector<Param*> params;      // editing list of fed parameters
    int renderingFanOut = 0;
    int renderingParamFanOut = 0;

    // Processes the owning node if necessary and returns this output's bus.
    Bus& pull();
    // Changes the channel count and asks the nodes downstream to check theirs.
    void setNumberOfChannels(int n);
};

class Input {
public:
    explicit Input(Node& owner);

    Node& node;
    std::vector<Output*> outputs;          // editing list, in connection order
    std::vector<Output*> renderingOutputs; // copy made at the last refresh
    // Storage for the next refresh's copy, kept large enough by the editing side; the
    // refresh swaps it with renderingOutputs, so it never allocates.
    std::vector<Output*> nextRendering;
    Bus summingBus{1};

    // The channel count this input computes from its node's mode.
    int numberOfChannels() const;
    // The bus pull() returns this quantum, without processing anything.
    Bus& bus();
    Bus& pull();
};

class Node {
public:
    Node(Graph& graph, int numberOfInputs, int numberOfOutputs, int outputChannels);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void checkNumberOfChannelsForInput(Input* input);
    virtual void process() = 0;
    virtual void processOnlyAudioParams() {}
    virtual void pullInputs();
    virtual double tailTime() const { return 0.0; }
    virtual double latencyTime() const { return 0.0; }
    virtual bool propagatesSilence() const;
    // Called in place of process() when no input carries sound (each holds
    // silence or quiet zeros) and the node does not propagate silence: a node
    // that knows what process() would give for such inputs sets its outputs
    // (quiet, silent) and advances what process() advances, without computing,
    // and returns true. false: the node processes as usual.
    virtual bool processQuiet() { return false; }

    // Renders this node for the current quantum unless it already has.
    void processIfNecessary();
    // In place of pulling, by the one reader of this node's one output when
    // it will not read the output this quantum (a delay passing quiet zeros
    // on reads its delay time only to move the time's automation on): a node
    // that can (advances) moves on what processing moves on without computing
    // its output, after its inputs' nodes did the same; any other processes.
    void advanceOrProcess();
    // Whether advance() can stand in for process() this quantum; asked before
    // anything moves.
    virtual bool advances() const { return false; }
    // Moves on every state process() moves on and sets the outputs' silence as
    // process() would; the samples are left as they are.
    virtual void advance() {}
    // For a processQuiet() that computes after all: marks the quantum as one
    // in which the node computed.
    void noteComputed();
    bool inputsAreSilent();
    // Every input holds zeros (silent or quiet) and at least one is quiet.
    bool inputsAreQuiet();
    void silenceOutputs();
    void unsilenceOutputs();

    Input* input(int i) { return inputs[static_cast<std::size_t>(i)].get(); }
    Output* output(int i) { return outputs[static_cast<std::size_t>(i)].get(); }

    int channelCount = 2;
    ChannelCountMode channelCountMode = ChannelCountMode::Max;
    Interpretation channelInterpretation = Interpretation::Speakers;
    std::string name;
    Graph& graph;
    std::vector<std::unique_ptr<Input>> inputs;
    std::vector<std::unique_ptr<Output>> outputs;
    // The frame at which the last processed quantum started; none at first.
    std::uint64_t lastProcessedFrame = ~std::uint64_t{0};
    double lastNonSilentTime = -1.0;
    // The frame at which the last quantum that ran process() started; none at
    // first. Written by the thread that renders the node, read after the
    // quantum (tests and measurements count the nodes that computed).
    std::uint64_t lastComputedFrame = ~std::uint64_t{0};
    // When set, an output channel that process() left as +0 zeros is passed on
    // as quiet, so that what follows need not compute on it.
    bool zerosAsQuiet = false;
};

class Graph {
public:
    explicit Graph(double sampleRate);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Editing side; the caller holds the graph mutex.
    template <typename T, typename... Args>
    T* add(Args&&... args)
    {
        auto node = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = node.get();
        outputTotal += node->outputs.size();
        countScratch.reserve(outputTotal);
        nodes.push_back(std::move(node));
        dirty = true;
        return raw;
    }
    void connect(Node* from, Node* to, int output = 0, int input = 0);
    void connect(Node* from, Param& param, int output = 0);
    void disconnect(Node* from, Node* to);
    void disconnect(Node* from);
    // Takes the node out of the graph; reap() frees it once no rendering list holds it.
    void remove(Node* node);
    // Editing side, with the graph mutex held: frees the removed nodes that a refresh of
    // the rendering lists has dropped since their removal.
    void reap();
    // Removed nodes not yet freed.
    std::size_t removedCount() const { return removed.size(); }

    // Audio side.
    void beginQuantum();
    void finishQuantum(float* left, float* right);
    void updateChannelCounts();
    void updateRenderingState();

    double sampleRate() const { return rate; }
    RenderClock& clock() { return renderClock; }
    const RenderClock& clock() const { return renderClock; }
    std::mutex& mutex() { return graphMutex; }
    Node* destination() { return dest; }
    // The nodes that ran process() in the quantum that started at `frame`
    // (the last one: clock().currentFrame() - kQuantum), in creation order.
    // Editing side, between quanta.
    std::vector<const Node*> computedIn(std::uint64_t frame) const;
    bool isDirty() const { return dirty; }
    bool isDestroying() const { return destroying; }

    // Called by Param's constructor and destructor only.
    void registerParam(Param* p) { params.push_back(p); }
    void unregisterParam(Param* p);

private:
    double rate;
    RenderClock renderClock;
    std::mutex graphMutex;
    bool dirty = true;
    bool destroying = false;
    std::vector<Param*> params;
    std::vector<std::unique_ptr<Node>> nodes;
    // Removed nodes in the order of removal, each with the refresh count at its removal.
    struct Removed {
        std::unique_ptr<Node> node;
        std::uint64_t refresh;
    };
    std::vector<Removed> removed;
    // Refreshes of the rendering lists so far; written and read under the graph mutex.
    std::uint64_t refreshes = 0;
    Node* dest = nullptr;
    std::vector<int> countScratch; // reserved by add() for every output
    std::size_t outputTotal = 0;
};

} // namespace tv8::wa
