// Rendering cost of the node graph: a chain of automated gain nodes and an
// automated delay line, each fed by a looping stereo noise source. Reports
// ns per frame, and the ratio to the same graphs rendered by headless
// chromium's OfflineAudioContext when TV8_WEBAUDIO_REF names a copy of the
// webaudio-ref tool with its node modules installed.
#include "audio/DelayNode.h"
#include "audio/GainNode.h"
#include "GraphBench.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace tv8::wa;
using tv8bench::kFrames;
using tv8bench::kRate;
using tv8bench::LoopSource;

namespace {

// Chromium's figures, measured once per run.
const std::map<std::string, double>& chromiumTimes()
{
    static const auto times = tv8bench::chromiumTimes("graph", {"gainChain", "delayLine"});
    return times;
}

void renderGraph(benchmark::State& state, void (*build)(Graph&), const char* name)
{
    tv8bench::renderGraph(state, build, chromiumTimes(), name);
}

constexpr int kStages = 8;

void buildGainChain(Graph& g)
{
    std::lock_guard<std::mutex> lock(g.mutex());
    Node* prev = g.add<LoopSource>();
    const double end = kFrames / kRate;
    for (int i = 0; i < kStages; ++i) {
        auto* gain = g.add<GainNode>();
        gain->gain.timeline.setValueAtTime(0.9f, 0.0);
        if (i % 2)
            gain->gain.timeline.exponentialRampToValueAtTime(1.1f, end);
        else
            gain->gain.timeline.linearRampToValueAtTime(1.1f, end);
        g.connect(prev, gain);
        prev = gain;
    }
    g.connect(prev, g.destination());
}

void buildDelayLine(Graph& g)
{
    std::lock_guard<std::mutex> lock(g.mutex());
    auto* src = g.add<LoopSource>();
    auto* delay = g.add<DelayNode>(1.0);
    delay->delayTime.timeline.setValueAtTime(0.1f, 0.0);
    delay->delayTime.timeline.linearRampToValueAtTime(0.5f, kFrames / kRate);
    g.connect(src, delay);
    g.connect(delay, g.destination());
}

void BM_GainChainWithAutomation(benchmark::State& state)
{
    renderGraph(state, buildGainChain, "gainChain");
}
void BM_DelayLine(benchmark::State& state)
{
    renderGraph(state, buildDelayLine, "delayLine");
}


} // namespace

BENCHMARK(BM_GainChainWithAutomation)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DelayLine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
