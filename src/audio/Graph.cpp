/*
 * Implements the pull-based rendering graph: channels that are live, silent or quiet, buses that
 * sum and scale them, outputs and inputs that link nodes, and the Graph that owns the nodes.
 * finishQuantum pulls the destination's input, which pulls each rendering output, which runs its
 * node's processIfNecessary. That call pulls the node's own inputs first and then silences, passes
 * quiet zeros on, or processes. Editing calls change the editing lists and set dirty; beginQuantum
 * copies them into the rendering lists only when the mutex is free at once. Removed nodes wait for
 * reap() until a later refresh has dropped them.
 */
#include "audio/Graph.h"

#include "audio/Param.h"
#include "audio/VectorOps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tv8::wa {

bool allPositiveZero(const float* x, int n)
{
    // Eight words side by side (vector registers), then the rest one by one:
    // the same or of every sample's bits.
    std::uint32_t lanes[8] = {};
    // The or of all bit patterns is zero only if every sample is +0; a -0 has its sign bit set and
    // a NaN has exponent bits set, so either fails. For n = 130 the first loop takes samples 0 to
    // 127 in sixteen groups and the tail loop takes 128 and 129.
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] |= std::bit_cast<std::uint32_t>(x[i + k]);
    std::uint32_t bits = 0;
    for (std::uint32_t lane : lanes)
        bits |= lane;
    for (; i < n; ++i)
        bits |= std::bit_cast<std::uint32_t>(x[i]);
    return bits == 0;
}

// ---------------------------------------------------------------- Channel

Channel::Channel()
{
    // A new channel starts Silent, and a silent channel must hold zeros.
    vec::vclr(samples, kQuantum);
}

void Channel::setSilent()
{
    // Silent and quiet channels already hold zeros, so only live samples need clearing.
    if (state == State::Live)
        vec::vclr(samples, kQuantum);
    state = State::Silent;
}

void Channel::setQuiet()
{
    if (state == State::Live)
        vec::vclr(samples, kQuantum);
    state = State::Quiet;
}

bool Channel::quietIfZero()
{
    // A silent channel is not turned quiet here: it answers false and keeps its flag.
    if (state != State::Live)
        return state == State::Quiet;
    if (!allPositiveZero(samples))
        return false;
    state = State::Quiet;
    return true;
}

void Channel::sumFrom(const Channel& src)
{
    // Silent adds nothing. Quiet into live is added; into silent or quiet it leaves quiet zeros.
    // Live into silent is copied, so a -0 keeps its bits; adding it to the +0 of a silent channel
    // would turn it into +0.
    switch (src.state) {
    case State::Silent:
        return;
    case State::Quiet:
        // +0 added to sound turns a -0 into +0, so it is added; into zeros it
        // leaves +0 zeros.
        if (state == State::Live)
            vec::vadd(samples, src.samples, samples, kQuantum);
        else
            state = State::Quiet;
        return;
    case State::Live:
        if (state == State::Silent)
            vec::vcopy(src.samples, samples, kQuantum);
        else // a quiet destination counts as sound: its +0 is added to
            vec::vadd(samples, src.samples, samples, kQuantum);
        state = State::Live;
        return;
    }
}

// ---------------------------------------------------------------- Bus

void Bus::reset(int channels)
{
    count = channels;
    for (Channel& c : ch) {
        // clearSilent first makes setSilent zero both stored channels, whatever their state,
        // including the second channel of a mono bus.
        c.clearSilent();
        c.setSilent();
    }
}

void Bus::makeSilent()
{
    for (int i = 0; i < count; ++i)
        ch[i].setSilent();
}

void Bus::makeQuiet()
{
    for (int i = 0; i < count; ++i)
        ch[i].setQuiet();
}

bool Bus::isSilent() const
{
    for (int i = 0; i < count; ++i)
        if (!ch[i].isSilent())
            return false;
    return true;
}

bool Bus::isQuiet() const
{
    // With one silent and one quiet channel the answer is true; with both silent it is false, and
    // a bus of zero channels also gives false.
    bool quiet = false;
    for (int i = 0; i < count; ++i) {
        if (!ch[i].holdsZeros())
            return false;
        quiet = quiet || ch[i].isQuiet();
    }
    return quiet;
}

namespace {
// x times +0 is +0 only for a finite x without its sign bit.
bool keepsZeroPositive(float g)
{
    // +0 times a negative gain is -0 and +0 times an infinity is NaN; either would break quiet +0
    // zeros.
    return std::isfinite(g) && !std::signbit(g);
}
} // namespace

void Bus::sumFrom(const Bus& src, Interpretation interpretation)
{
    // Summing a bus into itself would double it in place, so it is skipped.
    if (&src == this)
        return;
    const int s = src.count;
    const int d = count;
    if (s == d) {
        for (int i = 0; i < d; ++i)
            ch[i].sumFrom(src.ch[i]);
        return;
    }
    if (interpretation == Interpretation::Speakers) {
        // Mono into stereo feeds the one channel to both sides.
        if (s == 1 && d == 2) {
            ch[0].sumFrom(src.ch[0]);
            ch[1].sumFrom(src.ch[0]);
            return;
        }
        if (s == 2 && d == 1) {
            // The source flags are not consulted: silent channels hold zeros.
            Channel& out = ch[0];
            // The destination keeps its own samples as the base of the sum, so it is marked live
            // before half of each source channel is worked into it.
            out.clearSilent();
            vec::vsma(src.ch[0].data(), 0.5f, out.data(), out.data(), kQuantum);
            vec::vsma(src.ch[1].data(), 0.5f, out.data(), out.data(), kQuantum);
            return;
        }
    }
    // Every other mismatch, and every Discrete one, sums channel by channel up to the smaller
    // count; extra source channels are dropped and extra destination channels keep what they held.
    const int n = std::min(s, d);
    for (int i = 0; i < n; ++i)
        ch[i].sumFrom(src.ch[i]);
}

void Bus::copyFrom(const Bus& src, Interpretation interpretation)
{
    if (&src == this)
        return;
    // Silencing first makes a live source copy in bit for bit instead of adding onto old samples.
    makeSilent();
    sumFrom(src, interpretation);
}

void Bus::copyWithGainFrom(const Bus& src, float gain)
{
    // A silent source gives silence for any gain, even a NaN one.
    if (src.isSilent()) {
        makeSilent();
        return;
    }
    if (&src == this && gain == 1.0f)
        return;
    // Matching counts are required because the loop below reads src.ch[i] index for index.
    if (src.count == count && src.isQuiet() && keepsZeroPositive(gain)) {
        makeQuiet();
        return;
    }
    for (int i = 0; i < count; ++i) {
        Channel& out = ch[i];
        const Channel& in = src.ch[i];
        out.clearSilent();
        // Gains of 1 and 0 copy or clear without multiplying.
        if (gain == 1.0f)
            vec::vcopy(in.data(), out.data(), kQuantum);
        else if (gain == 0.0f)
            vec::vclr(out.data(), kQuantum);
        else
            vec::vsmul(in.data(), gain, out.data(), kQuantum);
    }
}

void Bus::copyWithSampleAccurateGainValuesFrom(const Bus& src, const float* gains, int frames)
{
    // The flag shortcuts need a full quantum; a shorter run writes only the first `frames` samples
    // and leaves the rest.
    if (frames == kQuantum && src.isSilent()) {
        makeSilent();
        return;
    }
    if (frames == kQuantum && src.isQuiet() && std::all_of(gains, gains + frames, keepsZeroPositive)) {
        makeQuiet();
        return;
    }
    for (int i = 0; i < count; ++i) {
        Channel& out = ch[i];
        // With unequal counts every output channel is fed from source channel 0.
        const Channel& in = src.ch[src.count == count ? i : 0];
        out.clearSilent();
        vec::vmul(in.data(), gains, out.data(), frames);
    }
}

// ---------------------------------------------------------------- Output

Output::Output(Node& owner, int channels) : node(owner), channelCount(channels), bus(channels) {}

Bus& Output::pull()
{
    // The node renders at most once per quantum, so several readers of one output share one run.
    node.processIfNecessary();
    return bus;
}

void Output::setNumberOfChannels(int n)
{
    if (n == channelCount)
        return;
    channelCount = n;
    // Downstream inputs are told after the count changes, so their summing buses can follow it.
    if (bus.numberOfChannels() != n)
        bus.reset(n);
    for (Input* in : inputs)
        in->node.checkNumberOfChannelsForInput(in);
}

// ---------------------------------------------------------------- Input

Input::Input(Node& owner) : node(owner) {}

int Input::numberOfChannels() const
{
    // Example: in Max mode, sources of 1 and 2 channels give 2; ClampedMax with channelCount 1
    // gives 1; an input with no sources gives 1.
    if (node.channelCountMode == ChannelCountMode::Explicit)
        return node.channelCount;
    int n = 1;
    for (const Output* o : outputs)
        n = std::max(n, o->channelCount);
    if (node.channelCountMode == ChannelCountMode::ClampedMax)
        n = std::min(n, node.channelCount);
    return n;
}

Bus& Input::bus()
{
    // Must choose as pull() does, so inputsAreSilent and inputsAreQuiet inspect the bus that was
    // actually filled.
    if (renderingOutputs.size() == 1 && node.channelCountMode == ChannelCountMode::Max)
        return renderingOutputs[0]->bus;
    return summingBus;
}

Bus& Input::pull()
{
    if (renderingOutputs.size() == 1 && node.channelCountMode == ChannelCountMode::Max)
        return renderingOutputs[0]->pull();
    // The sum reads the rendering list, not the editing list the editing side may be changing.
    summingBus.makeSilent();
    for (Output* o : renderingOutputs)
        summingBus.sumFrom(o->pull(), node.channelInterpretation);
    return summingBus;
}

// ---------------------------------------------------------------- Node

Node::Node(Graph& g, int numberOfInputs, int numberOfOutputs, int outputChannels) : graph(g)
{
    for (int i = 0; i < numberOfInputs; ++i)
        inputs.push_back(std::make_unique<Input>(*this));
    for (int i = 0; i < numberOfOutputs; ++i)
        outputs.push_back(std::make_unique<Output>(*this, outputChannels));
}

Node::~Node() = default;

void Node::checkNumberOfChannelsForInput(Input* input)
{
    const int n = input->numberOfChannels();
    if (n != input->summingBus.numberOfChannels())
        input->summingBus.reset(n);
}

void Node::pullInputs()
{
    for (auto& in : inputs)
        in->pull();
}

bool Node::propagatesSilence() const
{
    const double now = graph.clock().currentTime();
    // Example: last sound at 1.0 s, tail 0.5 s, no latency: silence propagates once now is past
    // 1.5 s. The initial -1 means a zero-tail node that never heard sound propagates from the
    // start.
    return now > lastNonSilentTime + latencyTime() + tailTime();
}

bool Node::inputsAreSilent()
{
    for (auto& in : inputs)
        if (!in->bus().isSilent())
            return false;
    return true;
}

void Node::noteComputed()
{
    lastComputedFrame = graph.clock().currentFrame();
}

bool Node::inputsAreQuiet()
{
    bool quiet = false;
    for (auto& in : inputs) {
        const Bus& b = in->bus();
        for (int i = 0; i < b.numberOfChannels(); ++i) {
            if (!b.channel(i).holdsZeros())
                return false;
            quiet = quiet || b.channel(i).isQuiet();
        }
    }
    return quiet;
}

void Node::silenceOutputs()
{
    // Outputs nobody reads are left untouched.
    for (auto& out : outputs)
        if (out->renderingFanOut > 0 || out->renderingParamFanOut > 0)
            out->bus.makeSilent();
}

void Node::unsilenceOutputs()
{
    for (auto& out : outputs)
        for (int i = 0; i < out->bus.numberOfChannels(); ++i)
            out->bus.channel(i).clearSilent();
}

void Node::processIfNecessary()
{
    const RenderClock& clk = graph.clock();
    const std::uint64_t frame = clk.currentFrame();
    if (lastProcessedFrame == frame)
        return;
    // Marking the frame before pulling inputs makes any path that reaches this node again during
    // the pull return at once.
    lastProcessedFrame = frame;

    pullInputs();
    const bool silentInputs = inputsAreSilent();
    // After the tail has run out, silent inputs give silent outputs, but parameter automation
    // still moves on.
    if (silentInputs && propagatesSilence()) {
        silenceOutputs();
        processOnlyAudioParams();
        return;
    }
    // Inputs that hold only zeros may let the node pass quiet on. Quiet inputs
    // count as sound for the node's tail, as the sound they stand for would.
    if (!(silentInputs || inputsAreQuiet()) || !processQuiet()) {
        unsilenceOutputs();
        process();
        lastComputedFrame = frame;
    }
    // Only samples computed this quantum are tested; a quiet pass-through has set its flags
    // already.
    if (zerosAsQuiet && lastComputedFrame == frame)
        for (auto& out : outputs)
            for (int i = 0; i < out->bus.numberOfChannels(); ++i)
                out->bus.channel(i).quietIfZero();
    if (!silentInputs)
        lastNonSilentTime = static_cast<double>(frame + kQuantum) / graph.sampleRate();
}

void Node::advanceOrProcess()
{
    const std::uint64_t frame = graph.clock().currentFrame();
    if (lastProcessedFrame == frame)
        return;
    // Only where nobody else reads the output, nothing marks its zeros quiet,
    // and every input hands on its one source's bus as it is (a sum would
    // read the samples left unwritten).
    bool can = outputs.size() == 1 && outputs[0]->renderingFanOut + outputs[0]->renderingParamFanOut == 1
        && !zerosAsQuiet && advances();
    for (auto& in : inputs)
        can = can && in->renderingOutputs.size() == 1 && channelCountMode == ChannelCountMode::Max;
    if (!can) {
        processIfNecessary();
        return;
    }
    lastProcessedFrame = frame;
    // Upstream nodes advance or process before this node advances, as pulling would order them.
    for (auto& in : inputs)
        in->renderingOutputs[0]->node.advanceOrProcess();
    // As processIfNecessary, with advance() for process(); processQuiet() of
    // the nodes that advance is process() or nothing.
    const bool silentInputs = inputsAreSilent();
    if (silentInputs && propagatesSilence()) {
        silenceOutputs();
        processOnlyAudioParams();
    } else {
        unsilenceOutputs();
        advance();
    }
    if (!silentInputs)
        lastNonSilentTime = static_cast<double>(frame + kQuantum) / graph.sampleRate();
}

// ---------------------------------------------------------------- Destination

namespace {

class DestinationNode final : public Node {
public:
    // One input, no outputs, explicit stereo: whatever arrives is presented as two speaker
    // channels, and mix holds the final stereo pair.
    explicit DestinationNode(Graph& g) : Node(g, 1, 0, 2), mix(2)
    {
        channelCount = 2;
        channelCountMode = ChannelCountMode::Explicit;
        channelInterpretation = Interpretation::Speakers;
    }
    void process() override {}

    Bus mix;
};

// Editing side, after a change to an editing list: the spare storage holds the whole list,
// so that the refresh that copies it in never allocates. (After a refresh the spare is the
// list it replaced, which may be shorter than the list now.)
void roomForRefresh(std::vector<Output*>& spare, const std::vector<Output*>& list)
{
    // Reserving the list's capacity, not its size, follows the list's own growth; the spare only
    // grows.
    if (spare.capacity() < list.size())
        spare.reserve(list.capacity());
}

} // namespace

// ---------------------------------------------------------------- Graph

Graph::Graph(double sampleRate) : rate(sampleRate), renderClock(sampleRate)
{
    // The destination is always the first node; countScratch is reserved for every output so
    // updateChannelCounts never allocates.
    auto d = std::make_unique<DestinationNode>(*this);
    dest = d.get();
    outputTotal = d->outputs.size();
    countScratch.reserve(outputTotal);
    nodes.push_back(std::move(d));
}

Graph::~Graph()
{
    // Removed nodes are freed first, then live nodes from last created to first; isDestroying
    // reports the flag to code running during these destructors.
    destroying = true;
    while (!removed.empty())
        removed.pop_back();
    while (!nodes.empty())
        nodes.pop_back();
}

void Graph::unregisterParam(Param* p)
{
    auto it = std::find(params.begin(), params.end(), p);
    if (it != params.end())
        params.erase(it);
}

void Graph::connect(Node* from, Node* to, int output, int input)
{
    Output* o = from->output(output);
    Input* in = to->input(input);
    // A connection already present is ignored, so an output appears at most once in an input's
    // list.
    if (std::find(in->outputs.begin(), in->outputs.end(), o) != in->outputs.end())
        return;
    in->outputs.push_back(o);
    o->inputs.push_back(in);
    roomForRefresh(in->nextRendering, in->outputs);
    dirty = true;
}

void Graph::connect(Node* from, Param& param, int output)
{
    Output* o = from->output(output);
    if (std::find(param.outputs.begin(), param.outputs.end(), o) != param.outputs.end())
        return;
    param.outputs.push_back(o);
    o->params.push_back(&param);
    roomForRefresh(param.nextRendering, param.outputs);
    dirty = true;
}

void Graph::disconnect(Node* from, Node* to)
{
    for (auto& o : from->outputs) {
        auto& list = o->inputs;
        for (auto it = list.begin(); it != list.end();) {
            Input* in = *it;
            if (&in->node == to) {
                // Both directions of each link to `to` are cut, and the input's spare is resized
                // for the next refresh.
                std::erase(in->outputs, o.get());
                roomForRefresh(in->nextRendering, in->outputs);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    dirty = true;
}

void Graph::disconnect(Node* from)
{
    for (auto& o : from->outputs) {
        for (Input* in : o->inputs) {
            std::erase(in->outputs, o.get());
            roomForRefresh(in->nextRendering, in->outputs);
        }
        for (Param* p : o->params) {
            std::erase(p->outputs, o.get());
            roomForRefresh(p->nextRendering, p->outputs);
        }
        o->inputs.clear();
        o->params.clear();
    }
    dirty = true;
}

void Graph::remove(Node* node)
{
    disconnect(node);
    // disconnect(node) cuts only the node's outgoing links; its incoming ones are cut here from
    // both sides.
    for (auto& in : node->inputs) {
        for (Output* o : in->outputs)
            std::erase(o->inputs, in.get());
        in->outputs.clear();
    }
    auto it = std::find_if(nodes.begin(), nodes.end(), [node](const auto& p) { return p.get() == node; });
    if (it != nodes.end()) {
        outputTotal -= (*it)->outputs.size();
        // The node is tagged with the refresh count at removal. Removed at count 5, it is freed by
        // reap() only after a refresh brings the count to 6.
        removed.push_back({std::move(*it), refreshes});
        nodes.erase(it);
    }
    dirty = true;
}

void Graph::reap()
{
    // Removals come in refresh order, so the nodes a refresh has passed are a prefix.
    auto end = removed.begin();
    // Tags never decrease along the vector, so the scan stops at the first node not yet passed by
    // a refresh.
    while (end != removed.end() && end->refresh < refreshes)
        ++end;
    removed.erase(removed.begin(), end);
}

std::vector<const Node*> Graph::computedIn(std::uint64_t frame) const
{
    std::vector<const Node*> out;
    for (const auto& n : nodes)
        if (n->lastComputedFrame == frame)
            out.push_back(n.get());
    return out;
}

void Graph::updateChannelCounts()
{
    // A pass can change output counts that feed inputs checked earlier, so passes repeat until no
    // output count changes, at most 16 times.
    for (int pass = 0; pass < 16; ++pass) {
        countScratch.clear();
        for (auto& n : nodes)
            for (auto& o : n->outputs)
                countScratch.push_back(o->channelCount);
        for (auto& n : nodes)
            for (auto& in : n->inputs)
                n->checkNumberOfChannelsForInput(in.get());
        bool changed = false;
        std::size_t k = 0;
        for (auto& n : nodes)
            for (auto& o : n->outputs)
                if (o->channelCount != countScratch[k++])
                    changed = true;
        if (!changed)
            break;
    }
}

void Graph::updateRenderingState()
{
    updateChannelCounts();
    // A changed list is copied into the storage roomForRefresh sized, then swapped in:
    // no allocation here.
    for (auto& n : nodes) {
        for (auto& in : n->inputs) {
            // Unchanged lists keep their copy and need no work.
            if (in->renderingOutputs == in->outputs)
                continue;
            // The assign fits in storage that roomForRefresh sized; the swap keeps the old list as
            // the spare for the next refresh.
            in->nextRendering.assign(in->outputs.begin(), in->outputs.end());
            in->renderingOutputs.swap(in->nextRendering);
        }
        for (auto& o : n->outputs) {
            // Fan-outs are taken from the editing lists at refresh time and used for the rest of
            // the quantum.
            o->renderingFanOut = static_cast<int>(o->inputs.size());
            o->renderingParamFanOut = static_cast<int>(o->params.size());
        }
    }
    for (Param* p : params) {
        if (p->renderingOutputs == p->outputs)
            continue;
        p->nextRendering.assign(p->outputs.begin(), p->outputs.end());
        p->renderingOutputs.swap(p->nextRendering);
    }
    ++refreshes;
    dirty = false;
}

void Graph::beginQuantum()
{
    // The audio thread never waits: if the editing side holds the mutex, this quantum renders with
    // the previous rendering lists.
    std::unique_lock<std::mutex> lock(graphMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Removed nodes are left to reap(): freeing them here would put the heap, and
    // destructors of any size, on the audio thread.
    if (dirty)
        updateRenderingState();
}

void Graph::finishQuantum(float* left, float* right)
{
    auto* d = static_cast<DestinationNode*>(dest);
    // This one pull drives the whole graph for the quantum.
    Bus& pulled = d->input(0)->pull();
    d->mix.makeSilent();
    // Summing as Speakers into the stereo mix spreads a mono input to both sides.
    d->mix.sumFrom(pulled, Interpretation::Speakers);
    vec::vcopy(d->mix.channel(0).data(), left, kQuantum);
    vec::vcopy(d->mix.channel(1).data(), right, kQuantum);
    // Advancing the frame afterwards gives the next quantum a new frame, so every node's
    // lastProcessedFrame guard lets it render again.
    renderClock.framesRendered.fetch_add(kQuantum, std::memory_order_acq_rel);
}

} // namespace tv8::wa
