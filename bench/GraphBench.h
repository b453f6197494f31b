#pragma once
// Shared pieces of the node-graph benchmarks: a looping stereo noise source, the
// timed render of a graph, and the same graphs timed in headless chromium's
// OfflineAudioContext when TV8_WEBAUDIO_REF names a copy of the webaudio-ref tool
// with its node modules installed.
#include "audio/Graph.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tv8bench {

constexpr double kRate = 48000.0;
constexpr int kFrames = 480000; // 10 s, the span every automation in these graphs covers

class LoopSource : public tv8::wa::Node {
public:
    explicit LoopSource(tv8::wa::Graph& g, float amplitude = 1.0f)
        : Node(g, 0, 1, 2), data(2, std::vector<float>(48000))
    {
        std::uint32_t s = 12345;
        for (auto& ch : data)
            for (float& x : ch) {
                s = s * 1103515245u + 12345u;
                x = (static_cast<float>(s) / 2147483648.0f - 1.0f) * amplitude;
            }
    }
    void process() override
    {
        tv8::wa::Bus& bus = output(0)->bus;
        for (int c = 0; c < 2; ++c) {
            bus.channel(c).clearSilent();
            std::memcpy(bus.channel(c).data(), data[static_cast<std::size_t>(c)].data() + pos,
                        sizeof(float) * tv8::wa::kQuantum);
        }
        pos = (pos + tv8::wa::kQuantum) % (48000 - 48000 % tv8::wa::kQuantum);
    }
    double tailTime() const override { return 1e300; }

private:
    std::vector<std::vector<float>> data;
    std::size_t pos = 0;
};

// Chromium's ns per frame for each graph of one set of bench/webaudio-timing.mjs.
inline std::map<std::string, double> chromiumTimes(const char* set, std::initializer_list<const char*> keys)
{
    std::map<std::string, double> t;
    const char* tool = std::getenv("TV8_WEBAUDIO_REF");
    if (!tool) {
        std::fprintf(stderr, "TV8_WEBAUDIO_REF not set: no comparison with chromium\n");
        return t;
    }
    const std::string cmd = std::string("node '") + TV8_BENCH_DIR + "/webaudio-timing.mjs' " + set + " '" + tool +
                            "' " + std::to_string(kFrames);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return t;
    char line[512] = {};
    if (std::fgets(line, sizeof line, p)) {
        for (const char* key : keys) {
            const std::string k = std::string("\"") + key + "\":";
            if (const char* at = std::strstr(line, k.c_str()))
                t[key] = std::strtod(at + k.size(), nullptr);
        }
    }
    pclose(p);
    for (auto& [k, v] : t)
        std::fprintf(stderr, "chromium %s: %.2f ns/frame\n", k.c_str(), v);
    return t;
}

// Renders kFrames of a freshly built graph per iteration; reports ns per frame
// and, when chromium has a figure for the same graph, the ratio to it.
inline void renderGraph(benchmark::State& state, void (*build)(tv8::wa::Graph&),
                        const std::map<std::string, double>& chromium, const char* name)
{
    float left[tv8::wa::kQuantum], right[tv8::wa::kQuantum];
    std::int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        tv8::wa::Graph g(kRate);
        build(g);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; f += tv8::wa::kQuantum) {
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

} // namespace tv8bench
