#include "audio/AudioEngine.h"

#include "audio/FlushToZero.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>

namespace tv8::mix {

namespace {

struct CompressorSettings {
    float threshold, knee, ratio, attack, release;
};

void applySettings(wa::DynamicsCompressorNode& node, const CompressorSettings& s)
{
    node.threshold.timeline.setValue(s.threshold);
    node.knee.timeline.setValue(s.knee);
    node.ratio.timeline.setValue(s.ratio);
    node.attack.timeline.setValue(s.attack);
    node.release.timeline.setValue(s.release);
}

std::string slotName(int index, const char* stage)
{
    return "slot" + std::to_string(index + 1) + "." + stage;
}

} // namespace

AudioEngine::AudioEngine(double sampleRate, double tempo) : bpm(tempo), graph(sampleRate)
{
    std::lock_guard<std::mutex> lock(graph.mutex());

    instrumentMaster = graph.add<wa::GainNode>();
    instrumentMaster->name = "instrumentMaster";
    drumBus = graph.add<wa::GainNode>();
    drumBus->name = "drumBus";
    drumLimiter = graph.add<wa::DynamicsCompressorNode>();
    drumLimiter->name = "drumLimiter";
    applySettings(*drumLimiter, {-3.0f, 6.0f, 12.0f, 0.001f, 0.1f});
    graph.connect(drumBus, drumLimiter);
    graph.connect(drumLimiter, instrumentMaster);

    echo = std::make_unique<TapeEcho>(graph, bpm);
    graph.connect(echo->output, drumBus);
    kit = std::make_unique<DrumKit>(graph, drumBus, echo->input);

    for (int c = 0; c < kSlots; ++c) {
        SlotChain& chain = chains[static_cast<std::size_t>(c)];
        chain.bus = graph.add<wa::GainNode>();
        chain.bus->name = slotName(c, "bus");
        chain.bus->gain.timeline.setValue(1.0f);
        graph.connect(chain.bus, instrumentMaster);
        buildSlotChain(chain, c, 100.0);
        chain.next = chain.bus;
        graph.connect(chain.out, chain.next);
    }

    sumLim = graph.add<wa::DynamicsCompressorNode>();
    sumLim->name = "sumLim";
    applySettings(*sumLim, {-2.0f, 0.0f, 20.0f, 0.001f, 0.12f});
    sumTrim = graph.add<wa::GainNode>();
    sumTrim->name = "sumTrim";
    sumTrim->gain.timeline.setValue(0.8770008f);
    analyser = graph.add<wa::AnalyserNode>();
    analyser->name = "analyser";
    graph.connect(instrumentMaster, sumLim);
    graph.connect(sumLim, sumTrim);
    graph.connect(sumTrim, analyser);
    graph.connect(analyser, graph.destination());

    echo->setDivisionIndex(2);
    echo->setFeedback(0.35);
    echo->setTone(0.5);
    echo->setWow(0.35);
    echo->setWet(0.3);
}

AudioEngine::~AudioEngine()
{
    kit.reset();
    echo.reset();
}

void AudioEngine::buildSlotChain(SlotChain& chain, int index, double volumePercent)
{
    chain.out = graph.add<wa::GainNode>();
    chain.out->name = slotName(index, "out");
    chain.out->gain.timeline.setValue(static_cast<float>(volumePercent / 100.0));
}

void AudioEngine::setSlotSource(int slot, RenderFunction render, wa::RenderParts* parts)
{
    SlotChain& chain = chains[static_cast<std::size_t>(slot)];
    if (chain.source)
        graph.remove(chain.source);
    // An empty function would throw on whichever thread renders the slot
    // (possibly a helper, which cannot pass it on); a slot without a render
    // function stays silent instead.
    if (!render)
        render = [](float* const*, int) {};
    chain.source = graph.add<wa::ProcessorNode>(2, std::move(render), parts);
    chain.source->name = slotName(slot, "source");
    graph.connect(chain.source, chain.out);
}

void AudioEngine::setChainAwake(int slot, bool awake)
{
    SlotChain& chain = chains[static_cast<std::size_t>(slot)];
    if (chain.asleep != awake)
        return;
    if (awake)
        graph.connect(chain.out, chain.next);
    else
        graph.disconnect(chain.out);
    chain.asleep = !awake;
}

void AudioEngine::tick(double seconds)
{
    echo->tick(seconds);
    kit->collect();
    graph.reap();
}

int AudioEngine::collectJobs(wa::Node* (&jobs)[kMaxChainJobs])
{
    int n = 0;
    for (SlotChain& chain : chains) {
        const wa::Output* out = chain.out->output(0);
        if (out->renderingFanOut > 0 || out->renderingParamFanOut > 0)
            jobs[n++] = chain.out;
    }
    jobs[n++] = drumLimiter;
    return n;
}

void AudioEngine::renderPart(void* slot, int part)
{
    auto& p = *static_cast<PartedSlot*>(slot);
    p.parts->renderPart(part);
    // The release pairs with the last part's acquire: whoever processes the
    // out sees every part's samples.
    if (p.left.fetch_sub(1, std::memory_order_acq_rel) == 1)
        p.out->processIfNecessary();
}

void AudioEngine::renderDrum(void* parts, int part)
{
    auto& p = *static_cast<DrumParts*>(parts);
    const std::size_t d = static_cast<std::size_t>(p.drums[static_cast<std::size_t>(part)]);
    const auto t0 = std::chrono::steady_clock::now();
    // The drum's out pulls only the drum's own nodes: its FM and chip nodes and
    // its analog hits, which no other drum reaches.
    p.kit->outs[d]->processIfNecessary();
    p.lastNs[d] = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // The release pairs with the last drum's acquire: whoever renders the bus
    // sees every drum's samples.
    if (p.left.fetch_sub(1, std::memory_order_acq_rel) == 1)
        p.limiter->processIfNecessary();
}

int AudioEngine::planDrums(double time)
{
    // The draws come first, in the one order the graph's pull would make
    // them, so the drums may then render in any order on any thread. With no
    // FM voice or event anywhere there is nothing to draw: the processors
    // only hold back what arrives from now on, as a plan would.
    if (kit->fmWaiting())
        kit->planFmDraws(time);
    else
        kit->holdFmEvents();
    DrumParts& p = drumParts;
    p.kit = kit.get();
    p.limiter = drumLimiter;
    int count = 0;
    for (int d = 0; d < kDrumCount; ++d) {
        if (!kit->drumBusy(d))
            continue;
        const std::int64_t ns = p.lastNs[static_cast<std::size_t>(d)];
        int at = count++;
        while (at > 0 && p.lastNs[static_cast<std::size_t>(p.drums[static_cast<std::size_t>(at - 1)])] < ns) {
            p.drums[static_cast<std::size_t>(at)] = p.drums[static_cast<std::size_t>(at - 1)];
            --at;
        }
        p.drums[static_cast<std::size_t>(at)] = d;
    }
    p.count = count;
    p.left.store(count, std::memory_order_relaxed);
    return count;
}

void AudioEngine::listWork(ChainWorkers& workers)
{
    wa::Node* nodes[kMaxChainJobs];
    const int n = collectJobs(nodes);
    const double time = now();
    // The drums are the longest work of a busy quantum: listed first, they
    // start while this thread still plans the slots, and the bus after them
    // renders while the slots run. Each slot's job, or its parts, follow as
    // soon as the slot is planned.
    // The list order decides only who renders what: every drum and part
    // renders into its own buffers, the drum bus and the slots sum them in a
    // fixed order and the master sums its inputs in connection order, so the
    // samples are the same.
    ChainWorkers::Job jobs[ChainWorkers::kMaxJobsPerQuantum];
    int count = 0;
    const int drums = planDrums(time);
    if (drums == 0)
        jobs[count++] = ChainWorkers::nodeJob(nodes[n - 1]);
    for (int k = 0; k < drums; ++k)
        jobs[count++] = {&AudioEngine::renderDrum, &drumParts, k};
    workers.add(jobs, count);
    int partedCount = 0;
    int spare = ChainWorkers::kMaxJobsPerQuantum - count - (n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        wa::Node* out = nodes[i];
        // The source in force for this quantum, from the rendering state: the
        // chain's own pointer belongs to the editing side.
        wa::RenderParts* parts = nullptr;
        for (wa::Output* o : out->input(0)->renderingOutputs)
            if (auto* source = dynamic_cast<wa::ProcessorNode*>(&o->node))
                parts = source->parts;
        const int p = parts ? parts->planParts(time, std::min(kMaxSlotParts, spare + 1)) : 0;
        if (p <= 0) {
            const ChainWorkers::Job whole = ChainWorkers::nodeJob(out);
            workers.add(&whole, 1);
            continue;
        }
        spare -= p - 1;
        PartedSlot& slot = parted[static_cast<std::size_t>(partedCount++)];
        slot.parts = parts;
        slot.out = out;
        slot.left.store(p, std::memory_order_relaxed);
        for (int k = 0; k < p; ++k)
            jobs[k] = {&AudioEngine::renderPart, &slot, k};
        workers.add(jobs, p);
    }
}

void AudioEngine::renderQuantum(float* left, float* right, ChainWorkers* workers)
{
    FlushToZeroScope flush;
    graph.beginQuantum();
    if (workers && workers->helperCount() > 0) {
        workers->open();
        if (workers->sharing()) {
            listWork(*workers);
        } else {
            // On this thread alone: each chain whole, as without helpers (no parts
            // to plan and sum, no draws to plan), timed one by one, which is what
            // tells the workers whether sharing would pay.
            wa::Node* nodes[kMaxChainJobs];
            const int n = collectJobs(nodes);
            ChainWorkers::Job jobs[kMaxChainJobs];
            for (int i = 0; i < n; ++i)
                jobs[i] = ChainWorkers::nodeJob(nodes[i]);
            workers->add(jobs, n);
        }
        workers->close();
    }
    graph.finishQuantum(left, right);
}

} // namespace tv8::mix
