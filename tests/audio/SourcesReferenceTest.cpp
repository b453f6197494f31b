// Renders the oscillators, buffer sources and wave shapers of
// tests/data/webaudio/sources-cases.json with our nodes and compares them with
// the renders a standard Web Audio implementation made of the same graphs.
#include "audio/BufferSourceNode.h"
#include "audio/OscillatorNode.h"
#include "audio/WaveShaperNode.h"
#include "model/Json.h"
#include "GraphTestUtil.h"
#include "ReferenceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace tv8::wa;
namespace json = tv8::json;
using tv8test::applyAutomation;
using tv8test::number;
using tv8test::readFloats;
using tv8test::text;

namespace {

// The data directory comes from the build's TV8_TEST_DATA_DIR, and the trailing slash lets file
// names be appended directly.
const std::string kDir = std::string(TV8_TEST_DATA_DIR) + "/webaudio/";

// Only "noise:SEED" forms are understood, so "noise:7" regenerates the reference noise with seed
// 7. Anything else records a failure and returns silence of the requested length, so the case can
// still be compared.
std::vector<float> signal(const std::string& form, std::size_t frames)
{
    const std::string prefix = "noise:";
    if (form.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "unknown signal " << form;
        return std::vector<float>(frames, 0.0f);
    }
    return tv8test::mulberryNoise(static_cast<std::uint32_t>(std::stoul(form.substr(prefix.size()))), frames);
}

// "tanh:K:N": N points of tanh(K x) over [-1, 1].
std::vector<float> tanhCurve(const std::string& form)
{
    // If the form does not parse, k stays 1 and n stays 0, which gives an empty curve. Point i
    // sits at x = 2i/(n-1) - 1, so "tanh:2:3" gives tanh(-2), 0 and tanh(2).
    double k = 1.0;
    int n = 0;
    std::sscanf(form.c_str(), "tanh:%lf:%d", &k, &n);
    std::vector<float> c(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        c[static_cast<std::size_t>(i)] = static_cast<float>(std::tanh(k * (2.0 * i / (n - 1) - 1.0)));
    return c;
}

void setParam(const json::Value& c, const char* name, Param& param)
{
    // A plain value under the parameter's name sets the starting value, and calls under
    // automation.<name> are then scheduled on top of it.
    if (const json::Value* v = c.get(name))
        param.timeline.setValue(static_cast<float>(v->num));
    if (const json::Value* a = c.get("automation"))
        if (const json::Value* calls = a->get(name))
            applyAutomation(param.timeline, *calls);
}

PeriodicWave::Shape shapeOf(const std::string& type)
{
    if (type == "square")
        return PeriodicWave::Shape::Square;
    if (type == "sawtooth")
        return PeriodicWave::Shape::Sawtooth;
    if (type == "triangle")
        return PeriodicWave::Shape::Triangle;
    // Unknown or missing type names fall back to a sine.
    return PeriodicWave::Shape::Sine;
}

std::vector<float> renderCase(const json::Value& c)
{
    const double rate = number(c, "sampleRate", 48000.0);
    const int frames = static_cast<int>(number(c, "frames", 4096));
    const std::string kind = c.get("graph")->str;
    Graph g(rate);
    // Declared outside the locked block because the scripted source's callback keeps a reference
    // to it and reads it during rendering, after the block has ended.
    std::vector<float> input;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        Node* last = nullptr;
        ScheduledSourceNode* source = nullptr;
        if (kind == "oscillator") {
            auto* osc = g.add<OscillatorNode>(shapeOf(text(c, "type", "sine")));
            setParam(c, "frequency", osc->frequency);
            setParam(c, "detune", osc->detune);
            source = osc;
            last = osc;
        } else if (kind == "buffer") {
            auto* buf = g.add<BufferSourceNode>();
            // The buffer length defaults to the case's frame count and its rate to the context's,
            // so a playback rate of 1 moves one buffer frame per output frame.
            const auto length = static_cast<std::size_t>(number(c, "bufferFrames", frames));
            buf->setBuffer(std::make_shared<const std::vector<float>>(signal(text(c, "signal", ""), length)),
                           number(c, "bufferSampleRate", rate));
            if (const json::Value* l = c.get("loop"))
                buf->loop = l->b;
            buf->loopStart = number(c, "loopStart", 0.0);
            buf->loopEnd = number(c, "loopEnd", 0.0);
            setParam(c, "playbackRate", buf->playbackRate);
            setParam(c, "detune", buf->detune);
            source = buf;
            last = buf;
        } else {
            input = signal(text(c, "input", ""), static_cast<std::size_t>(frames));
            // The callback returns the input sample for frame f, and zero once f passes the end of
            // the input.
            auto* src = g.add<tv8test::ScriptedSource>(1, [&input](int, std::uint64_t f) {
                return f < input.size() ? input[f] : 0.0f;
            });
            auto* shaper = g.add<WaveShaperNode>();
            shaper->setCurve(tanhCurve(text(c, "curve", "")));
            const std::string o = text(c, "oversample", "none");
            // Only "2x" and "4x" select oversampling; any other string means none.
            shaper->setOversample(o == "4x" ? Oversample::FourX : o == "2x" ? Oversample::TwoX : Oversample::None);
            g.connect(src, shaper);
            last = shaper;
        }
        // Only oscillator and buffer cases have a scheduled source. The shaper's input plays as
        // its callback provides it.
        if (source) {
            source->start(number(c, "start", 0.0));
            // Stop is called only when the case names one, because number would otherwise fall
            // back to 0 and schedule a stop at time 0.
            if (c.get("stop"))
                source->stop(number(c, "stop", 0.0));
        }
        g.connect(last, g.destination());
    }
    // Only the first output channel is compared.
    return tv8test::renderFrames(g, frames)[0];
}

} // namespace

TEST(SourcesReference, MatchesTheStandardRenders)
{
    std::ifstream in(kDir + "sources-cases.json");
    std::stringstream buffer;
    buffer << in.rdbuf();
    json::Value root;
    std::string error;
    ASSERT_TRUE(json::parse(buffer.str(), root, &error)) << error;
    const json::Value* cases = root.get("cases");
    ASSERT_NE(cases, nullptr);
    // At least 20 cases are required, so a list that came in short fails instead of passing on
    // fewer comparisons.
    ASSERT_GE(cases->arr.size(), 20u);

    for (const json::Value& c : cases->arr) {
        const std::string name = c.get("name")->str;
        SCOPED_TRACE(name);
        const std::vector<float> ours = renderCase(c);
        const std::vector<float> ref = readFloats(kDir + "sources/" + name + ".f32");
        // A length mismatch ends the whole test here and skips the remaining cases.
        ASSERT_EQ(ref.size(), ours.size());
        double worst = 0.0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const double d = std::fabs(double(ours[i]) - ref[i]);
            // Written as a negated <= so that a NaN difference is also taken as the new worst.
            if (!(d <= worst)) {
                worst = d;
                worstAt = i;
            }
        }
        // Oscillators within 1e-5; the buffer sources and the wave shaper (whose
        // resamplers are the standard's, latency included) agree closer still.
        const double tolerance = number(c, "tolerance", c.get("graph")->str == "oscillator" ? 1e-5 : 2e-6);
        EXPECT_LE(worst, tolerance) << "worst difference at frame " << worstAt << ": ours " << ours[worstAt]
                                    << ", reference " << ref[worstAt];
    }
}
