// Rendering cost of the node graph: a chain of automated gain nodes and an
// automated delay line, each fed by a looping stereo noise source. Reports
// ns per frame, and the ratio to the same graphs rendered by headless
// chromium's OfflineAudioContext when TV8_WEBAUDIO_REF names a copy of the
// webaudio-ref tool with its node modules installed.
#include "audio/DelayNode.h"
#include "audio/GainNode.h"
#include "audio/Graph.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tv8::wa;

namespace {

constexpr double kRate = 48000.0;
constexpr int kStages = 8;
constexpr int kFrames = 480000; // the length the automation spans, 10 s

class LoopSource : public Node {
public:
    explicit LoopSource(Graph& g) : Node(g, 0, 1, 2), data(2, std::vector<float>(48000))
    {
        std::uint32_t s = 12345;
        for (auto& ch : data)
            for (float& x : ch) {
                s = s * 1103515245u + 12345u;
                x = static_cast<float>(s) / 2147483648.0f - 1.0f;
            }
    }
    void process() override
    {
        Bus& bus = output(0)->bus;
        for (int c = 0; c < 2; ++c) {
            bus.channel(c).clearSilent();
            std::memcpy(bus.channel(c).data(), data[static_cast<std::size_t>(c)].data() + pos, sizeof(float) * kQuantum);
        }
        pos = (pos + kQuantum) % (48000 - 48000 % kQuantum);
    }
    double tailTime() const override { return 1e300; }

private:
    std::vector<std::vector<float>> data;
    std::size_t pos = 0;
};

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

// Chromium's ns per frame for each graph, measured once per run.
const std::map<std::string, double>& chromiumTimes()
{
    static const std::map<std::string, double> times = [] {
        std::map<std::string, double> t;
        const char* tool = std::getenv("TV8_WEBAUDIO_REF");
        if (!tool) {
            std::fprintf(stderr, "TV8_WEBAUDIO_REF not set: no comparison with chromium\n");
            return t;
        }
        // The timing script sits next to this file.
        std::string dir = __FILE__;
        dir = dir.substr(0, dir.find_last_of('/') + 1);
        const std::string cmd =
            "node '" + dir + "webaudio-timing.mjs' '" + tool + "' " + std::to_string(kFrames);
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return t;
        char line[512] = {};
        if (std::fgets(line, sizeof line, p)) {
            for (const char* key : {"gainChain", "delayLine"}) {
                const std::string k = std::string("\"") + key + "\":";
                if (const char* at = std::strstr(line, k.c_str()))
                    t[key] = std::strtod(at + k.size(), nullptr);
            }
        }
        pclose(p);
        for (auto& [k, v] : t)
            std::fprintf(stderr, "chromium %s: %.2f ns/frame\n", k.c_str(), v);
        return t;
    }();
    return times;
}

void renderGraph(benchmark::State& state, void (*build)(Graph&), const char* name)
{
    const auto& chromium = chromiumTimes();
    float left[kQuantum], right[kQuantum];
    std::int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // One pass over the automated span, on a fresh graph each time.
        state.PauseTiming();
        Graph g(kRate);
        build(g);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; f += kQuantum) {
            g.beginQuantum();
            g.finishQuantum(left, right);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(left[0]);
        frames += kFrames;
    }
    const double ns = seconds * 1e9 / static_cast<double>(frames);
    state.counters["ns_per_frame"] = ns;
    auto it = chromium.find(name);
    if (it != chromium.end()) {
        state.counters["chromium_ns_per_frame"] = it->second;
        state.counters["ratio_to_chromium"] = ns / it->second;
    }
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
