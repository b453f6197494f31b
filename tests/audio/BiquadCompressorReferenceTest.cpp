// Compares the biquad filter and the compressor with renders of the same
// graphs by chromium's OfflineAudioContext (tests/data/webaudio/biquad_comp,
// made by make.mjs there).
#include "audio/BiquadFilterNode.h"
#include "audio/DynamicsCompressor.h"
#include "GraphTestUtil.h"
#include "ReferenceData.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

using namespace tv8::wa;

using tv8test::number;
using tv8test::readFile;

namespace {

// Holds manifest.json and the raw float files it names.
const std::string kDir = std::string(TV8_TEST_DATA_DIR) + "/webaudio/biquad_comp/";

// One manifest entry, with its samples de-interleaved as [channel][frame].
struct Render {
    std::string name;
    tv8::json::Value graph;
    int frames = 0;
    int channels = 0;
    std::vector<std::vector<float>> data; // [channel][frame]
};

// Keeps only renders whose name starts with prefix, and returns none if the manifest has no
// "renders" list.
std::vector<Render> loadRenders(const std::string& prefix)
{
    tv8::json::Value manifest;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(readFile(kDir + "manifest.json"), manifest, &error)) << error;
    std::vector<Render> out;
    const tv8::json::Value* renders = manifest.get("renders");
    if (renders == nullptr)
        return out;
    for (const auto& r : renders->arr) {
        Render render;
        render.name = r.get("name")->str;
        // rfind(prefix, 0) == 0 is a starts-with test.
        if (render.name.rfind(prefix, 0) != 0)
            continue;
        render.graph = *r.get("graph");
        render.frames = static_cast<int>(r.get("frames")->num);
        render.channels = static_cast<int>(r.get("channels")->num);
        const std::string bytes = readFile(kDir + r.get("file")->str);
        EXPECT_EQ(bytes.size(), sizeof(float) * static_cast<std::size_t>(render.frames * render.channels));
        render.data.assign(static_cast<std::size_t>(render.channels), std::vector<float>(render.frames));
        for (int i = 0; i < render.frames; ++i)
            for (int c = 0; c < render.channels; ++c) {
                float v;
                // Samples are interleaved by frame: with 2 channels, frame 3 channel 1 is float 7.
                // memcpy reads each one without caring about alignment.
                std::memcpy(&v, bytes.data() + sizeof(float) * static_cast<std::size_t>(i * render.channels + c),
                            sizeof v);
                render.data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = v;
            }
        out.push_back(std::move(render));
    }
    return out;
}

// The test signals of the render tool: "sine:F:A" and "noise:S" (mulberry32).
std::vector<float> makeSignal(const std::string& desc, int frames, int channel, double sampleRate, double gain)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    if (desc.rfind("sine:", 0) == 0) {
        double f = 0.0;
        double a = 1.0;
        // A field sscanf cannot read keeps its default, frequency 0 or amplitude 1.
        std::sscanf(desc.c_str(), "sine:%lf:%lf", &f, &a);
        for (int i = 0; i < frames; ++i)
            x[static_cast<std::size_t>(i)] =
                static_cast<float>(a * std::sin(2.0 * std::numbers::pi * f * i / sampleRate) * gain);
    } else if (desc.rfind("noise:", 0) == 0) {
        // substr(6) skips "noise:". Adding the channel to the seed gives each channel its own
        // noise.
        x = tv8test::mulberryNoise(static_cast<std::uint32_t>(std::stoul(desc.substr(6)) + static_cast<unsigned>(channel)),
                                   static_cast<std::size_t>(frames), gain);
    } else {
        // An unknown description fails the test and yields silence.
        ADD_FAILURE() << "unknown signal " << desc;
    }
    return x;
}

BiquadType typeNamed(const std::string& name)
{
    static const char* names[] = {"lowpass", "highpass", "bandpass", "lowshelf",
                                  "highshelf", "peaking", "notch", "allpass"};
    // The position in names is cast to BiquadType, so the list must follow the enumerators' order.
    for (int i = 0; i < 8; ++i)
        if (name == names[i])
            return static_cast<BiquadType>(i);
    // An unknown name fails the test and falls back to lowpass.
    ADD_FAILURE() << "unknown type " << name;
    return BiquadType::Lowpass;
}

// Schedules the automation list of a node description on a timeline.
void schedule(tv8::AudioParam& timeline, const tv8::json::Value& events)
{
    // Each event is an array of method name, value and time in seconds.
    for (const auto& e : events.arr) {
        const std::string method = e.arr[0].str;
        const float v = static_cast<float>(e.arr[1].num);
        const double t = e.arr[2].num;
        if (method == "setValueAtTime")
            timeline.setValueAtTime(v, t);
        else if (method == "exponentialRampToValueAtTime")
            timeline.exponentialRampToValueAtTime(v, t);
        else if (method == "linearRampToValueAtTime")
            timeline.linearRampToValueAtTime(v, t);
        else
            ADD_FAILURE() << "unsupported automation " << method;
    }
}

// A source that plays precomputed channels.
std::unique_ptr<Graph> graphWithSource(std::vector<std::vector<float>> input, Node*& source)
{
    // The renders were made at 48000 Hz.
    auto g = std::make_unique<Graph>(48000.0);
    const int channels = static_cast<int>(input.size());
    // The channels are moved into the lambda, which plays silence past their end.
    source = g->add<tv8test::ScriptedSource>(channels, [in = std::move(input)](int c, std::uint64_t f) {
        const auto& ch = in[static_cast<std::size_t>(c)];
        return f < ch.size() ? ch[static_cast<std::size_t>(f)] : 0.0f;
    });
    return g;
}

} // namespace

TEST(BiquadReference, AllTypesConstantAndAutomatedMatchChromium)
{
    const auto renders = loadRenders("biquad_");
    // Every biquad render in the manifest must be found and compared.
    ASSERT_EQ(renders.size(), 24u);
    for (const Render& r : renders) {
        SCOPED_TRACE(r.name);
        const auto& graph = r.graph;
        Node* src = nullptr;
        auto g = graphWithSource({makeSignal(graph.get("input")->str, r.frames, 0, 48000.0, 1.0)}, src);
        auto* bq = g->add<BiquadFilterNode>();
        bq->setType(typeNamed(graph.get("type")->str));
        // When the graph omits them, 350, 1 and 0 are used, the Web Audio defaults for frequency,
        // Q and gain.
        bq->frequency.timeline.setValue(static_cast<float>(number(graph, "frequency", 350)));
        bq->Q.timeline.setValue(static_cast<float>(number(graph, "Q", 1)));
        bq->gain.timeline.setValue(static_cast<float>(number(graph, "gain", 0)));
        // Only frequency automation is applied to the filter.
        if (const auto* automation = graph.get("automation"))
            schedule(bq->frequency.timeline, *automation->get("frequency"));
        g->connect(src, bq);
        g->connect(bq, g->destination());
        const auto out = tv8test::renderFrames(*g, r.frames);

        const auto& ref = r.data[0];
        double sumSquares = 0.0;
        for (float v : ref)
            sumSquares += static_cast<double>(v) * v;
        const double rms = std::sqrt(sumSquares / r.frames);
        // Relative to the sample, or to the signal's RMS near zero crossings.
        double worst = 0.0;
        int worstFrame = 0;
        for (int i = 0; i < r.frames; ++i) {
            const double d = std::fabs(static_cast<double>(out[0][static_cast<std::size_t>(i)]) - ref[static_cast<std::size_t>(i)]);
            // The error is divided by the larger of the sample's size and the RMS, so near zero
            // crossings it stays bounded. With RMS 0.5, a sample of 0.01 and an error of 2e-6, rel
            // is 4e-6 rather than 2e-4.
            const double rel = d / std::max(std::fabs(static_cast<double>(ref[static_cast<std::size_t>(i)])), rms);
            if (rel > worst) {
                worst = rel;
                worstFrame = i;
            }
        }
        EXPECT_LE(worst, 1e-5) << "at frame " << worstFrame;
    }
}

TEST(CompressorReference, LimiterSettingsFollowChromiumReduction)
{
    const auto renders = loadRenders("compressor_");
    // All three compressor renders must be present.
    ASSERT_EQ(renders.size(), 3u);
    for (const Render& r : renders) {
        SCOPED_TRACE(r.name);
        const auto& graph = r.graph;
        const auto& chain = graph.get("chain")->arr;
        // The compressor is the last node of the chain, and its settings are read from it.
        const tv8::json::Value& comp = chain.back();
        const int inputChannels = static_cast<int>(number(graph, "inputChannels", 1));
        std::vector<std::vector<float>> input;
        for (int c = 0; c < inputChannels; ++c)
            input.push_back(makeSignal(graph.get("input")->str, r.frames, c, 48000.0, number(graph, "inputGain", 1)));
        if (chain.size() == 2) {
            // A gain node with stepped values before the compressor: the steps
            // sit on whole frames, so the product is the same float.
            std::vector<std::pair<double, float>> steps;
            for (const auto& e : chain[0].get("automation")->get("gain")->arr)
                steps.emplace_back(e.arr[2].num * 48000.0, static_cast<float>(e.arr[1].num));
            for (auto& ch : input)
                for (int i = 0; i < r.frames; ++i) {
                    float gain = 1.0f;
                    for (const auto& [frame, v] : steps)
                        if (i >= frame)
                            gain = v;
                    ch[static_cast<std::size_t>(i)] *= gain;
                }
        }
        Node* src = nullptr;
        auto g = graphWithSource(input, src);
        auto* node = g->add<DynamicsCompressorNode>();
        // The fallbacks -24, 30, 12, 0.003 and 0.25 are the Web Audio compressor defaults.
        node->threshold.timeline.setValue(static_cast<float>(number(comp, "threshold", -24)));
        node->knee.timeline.setValue(static_cast<float>(number(comp, "knee", 30)));
        node->ratio.timeline.setValue(static_cast<float>(number(comp, "ratio", 12)));
        node->attack.timeline.setValue(static_cast<float>(number(comp, "attack", 0.003)));
        node->release.timeline.setValue(static_cast<float>(number(comp, "release", 0.25)));
        g->connect(src, node);
        g->connect(node, g->destination());
        const auto out = tv8test::renderFrames(*g, r.frames);

        // The gain each implementation applied, compared in dB wherever the
        // delayed input is loud enough to read it.
        constexpr int lookAhead = 288;
        double worstDb = 0.0;
        int worstFrame = 0;
        int compared = 0;
        for (int c = 0; c < r.channels; ++c) {
            const auto& ref = r.data[static_cast<std::size_t>(c)];
            const auto& ours = out[static_cast<std::size_t>(c)];
            // An output channel beyond the input's count is compared against the last input
            // channel.
            const auto& in = input[static_cast<std::size_t>(std::min(c, inputChannels - 1))];
            for (int i = 0; i < r.frames; ++i) {
                // Output lags input by lookAhead frames, and the first lookAhead frames must be
                // silent.
                if (i < lookAhead) {
                    EXPECT_EQ(ours[static_cast<std::size_t>(i)], 0.0f);
                    continue;
                }
                const double x = in[static_cast<std::size_t>(i - lookAhead)];
                if (std::fabs(x) < 0.05)
                    continue;
                // Dividing by the same delayed input turns each output into the gain that render
                // applied.
                const double gOurs = ours[static_cast<std::size_t>(i)] / x;
                const double gRef = ref[static_cast<std::size_t>(i)] / x;
                const double db = std::fabs(20.0 * std::log10(gOurs / gRef));
                ++compared;
                // Written as !(db <= worstDb), so a NaN becomes the worst frame instead of being
                // skipped.
                if (!(db <= worstDb)) {
                    worstDb = db;
                    worstFrame = i;
                }
            }
        }
        // The count runs over all channels, so it must exceed half of one channel's frames.
        EXPECT_GT(compared, r.frames / 2);
        EXPECT_LE(worstDb, 0.1) << "at frame " << worstFrame;
    }
}
