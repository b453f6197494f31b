#include "audio/AudioEngine.h"

#include "audio/FlushToZero.h"

#include <algorithm>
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

void AudioEngine::setSlotSource(int slot, RenderFunction render)
{
    SlotChain& chain = chains[static_cast<std::size_t>(slot)];
    if (chain.source)
        graph.remove(chain.source);
    // An empty function would throw on whichever thread renders the slot
    // (possibly a helper, which cannot pass it on); a slot without a render
    // function stays silent instead.
    if (!render)
        render = [](float* const*, int) {};
    chain.source = graph.add<wa::ProcessorNode>(2, std::move(render));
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
}

int AudioEngine::collectJobs(wa::Node* (&jobs)[kMaxJobs])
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

void AudioEngine::renderQuantum(float* left, float* right, ChainWorkers* workers)
{
    FlushToZeroScope flush;
    graph.beginQuantum();
    if (workers && workers->helperCount() > 0) {
        wa::Node* jobs[kMaxJobs];
        const int n = collectJobs(jobs);
        // The drum bus is by far the longest job: claimed first, it starts at
        // once and the short slot jobs fill in around it, instead of the audio
        // thread finishing the slots and then waiting for the drums alone. The
        // list order decides only who claims what; the master sums its inputs in
        // connection order, so the samples are the same.
        std::rotate(jobs, jobs + n - 1, jobs + n);
        workers->run(jobs, n);
    }
    graph.finishQuantum(left, right);
}

} // namespace tv8::mix
