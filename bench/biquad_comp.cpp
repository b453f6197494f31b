// Rendering cost of a stereo biquad filter (constant and with an automated
// frequency) and of the look-ahead compressor at the drum limiter's settings,
// each fed by a looping stereo noise source. Reports ns per frame of the whole
// graph, and the ratio to the same graphs rendered by headless chromium's
// OfflineAudioContext when TV8_WEBAUDIO_REF names a copy of the webaudio-ref
// tool with its node modules installed. The source-only graph is the floor
// both sides pay for the source and the pull.
#include "audio/BiquadFilterNode.h"
#include "audio/DynamicsCompressor.h"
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
    static const auto times = tv8bench::chromiumTimes("biquad_comp", {"sourceOnly", "biquadConstant", "biquadAutomated", "compressor"});
    return times;
}

void renderGraph(benchmark::State& state, void (*build)(Graph&), const char* name)
{
    tv8bench::renderGraph(state, build, chromiumTimes(), name);
}


void buildSourceOnly(Graph& g)
{
    std::lock_guard<std::mutex> lock(g.mutex());
    g.connect(g.add<LoopSource>(1.0f), g.destination());
}

void buildBiquad(Graph& g, bool automated)
{
    std::lock_guard<std::mutex> lock(g.mutex());
    auto* src = g.add<LoopSource>(1.0f);
    auto* f = g.add<BiquadFilterNode>();
    f->Q.timeline.setValue(3.0f);
    if (automated) {
        f->frequency.timeline.setValueAtTime(200.0f, 0.0);
        f->frequency.timeline.exponentialRampToValueAtTime(8000.0f, kFrames / kRate);
    } else {
        f->frequency.timeline.setValue(1000.0f);
    }
    g.connect(src, f);
    g.connect(f, g.destination());
}

void buildBiquadConstant(Graph& g)
{
    buildBiquad(g, false);
}

void buildBiquadAutomated(Graph& g)
{
    buildBiquad(g, true);
}

void buildCompressor(Graph& g)
{
    std::lock_guard<std::mutex> lock(g.mutex());
    auto* src = g.add<LoopSource>(2.0f);
    auto* c = g.add<DynamicsCompressorNode>();
    c->threshold.timeline.setValue(-3.0f);
    c->knee.timeline.setValue(6.0f);
    c->ratio.timeline.setValue(12.0f);
    c->attack.timeline.setValue(0.001f);
    c->release.timeline.setValue(0.1f);
    g.connect(src, c);
    g.connect(c, g.destination());
}

void BM_SourceOnly(benchmark::State& state)
{
    renderGraph(state, buildSourceOnly, "sourceOnly");
}
void BM_StereoBiquadConstant(benchmark::State& state)
{
    renderGraph(state, buildBiquadConstant, "biquadConstant");
}
void BM_StereoBiquadAutomated(benchmark::State& state)
{
    renderGraph(state, buildBiquadAutomated, "biquadAutomated");
}
void BM_CompressorDrumLimiter(benchmark::State& state)
{
    renderGraph(state, buildCompressor, "compressor");
}


} // namespace

BENCHMARK(BM_SourceOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StereoBiquadConstant)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StereoBiquadAutomated)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CompressorDrumLimiter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
