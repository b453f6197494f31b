// Rendering cost of a stereo biquad filter (constant and with an automated
// frequency) and of the look-ahead compressor at the drum limiter's settings,
// each fed by a looping stereo noise source. Reports ns per frame of the whole
// graph, and the ratio to the same graphs rendered by headless chromium's
// OfflineAudioContext when TV8_WEBAUDIO_REF names a copy of the webaudio-ref
// tool with its node modules installed. The source-only graph is the floor
// both sides pay for the source and the pull.
#include "audio/BiquadFilterNode.h"
#include "audio/DynamicsCompressor.h"
#include "audio/Graph.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace tv8::wa;

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 480000; // 10 s, the span of the frequency ramp

class LoopSource : public Node {
public:
    LoopSource(Graph& g, float amplitude) : Node(g, 0, 1, 2), data(2, std::vector<float>(48000))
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
        Bus& bus = output(0)->bus;
        for (int c = 0; c < 2; ++c) {
            bus.channel(c).clearSilent();
            std::memcpy(bus.channel(c).data(), data[static_cast<std::size_t>(c)].data() + pos,
                        sizeof(float) * kQuantum);
        }
        pos = (pos + kQuantum) % (48000 - 48000 % kQuantum);
    }
    double tailTime() const override { return 1e300; }

private:
    std::vector<std::vector<float>> data;
    std::size_t pos = 0;
};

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

// The timing script sits next to this file. __FILE__ may be relative to the
// build folder, which is the parent of this program's folder.
std::string timingScript()
{
    const std::filesystem::path source = __FILE__;
    std::vector<std::filesystem::path> candidates{source};
    if (source.is_relative()) {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            candidates.push_back(exe.parent_path().parent_path() / source);
    }
    for (const auto& c : candidates) {
        const auto script = c.parent_path() / "biquad_comp_timing.mjs";
        if (std::filesystem::exists(script))
            return std::filesystem::absolute(script).string();
    }
    return {};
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
        const std::string script = timingScript();
        if (script.empty()) {
            std::fprintf(stderr, "biquad_comp_timing.mjs not found: no comparison with chromium\n");
            return t;
        }
        const std::string cmd = "node '" + script + "' '" + tool + "' " + std::to_string(kFrames);
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return t;
        char line[512] = {};
        if (std::fgets(line, sizeof line, p)) {
            for (const char* key : {"sourceOnly", "biquadConstant", "biquadAutomated", "compressor"}) {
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
