// Renders the graphs of tests/data/webaudio/cases.json with our nodes and
// compares them with the renders a standard Web Audio implementation made of
// the same graphs.
#include "audio/DelayNode.h"
#include "audio/GainNode.h"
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

namespace {

// Each case's files are named after its "name" field: name.in.f32 holds the interleaved input and
// name.f32 the interleaved reference render.
const std::string kDir = std::string(TV8_TEST_DATA_DIR) + "/webaudio/";

struct Render {
    // channels is read from the case, not from the graph, and tells how many channels the
    // reference file interleaves. out always holds the two channels from renderFrames.
    int channels = 1;
    std::array<std::vector<float>, 2> out;
};

// Builds source -> node -> destination for one JSON case, sets the node's parameter to its
// starting value, applies the automation calls, and renders the case's number of frames.
Render renderCase(const json::Value& c)
{
    const double rate = number(c, "sampleRate", 48000.0);
    const int frames = static_cast<int>(number(c, "frames", 4096));
    const int inputChannels = static_cast<int>(number(c, "inputChannels", 1));
    const std::string name = c.get("name")->str;
    const std::string inputForm = c.get("input")->str;

    std::vector<float> input;
    float constant = 0.0f;
    // rfind at position 0 tests for the "dc:" prefix. For example, "dc:0.5" feeds 0.5 on every
    // channel and every frame, and no input file is read.
    if (inputForm.rfind("dc:", 0) == 0)
        constant = std::stof(inputForm.substr(3));
    else
        input = readFloats(kDir + name + ".in.f32");

    Graph g(rate);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* src = g.add<tv8test::ScriptedSource>(inputChannels, [&](int ch, std::uint64_t f) {
            // An empty input vector marks a dc case, so the constant is returned.
            if (input.empty())
                return constant;
            // The input is interleaved, so with 2 channels frame 3, channel 1 is at 3 * 2 + 1 = 7.
            // Frames past the end of the file read as 0.
            const std::size_t i = static_cast<std::size_t>(f) * static_cast<std::size_t>(inputChannels) +
                                  static_cast<std::size_t>(ch);
            return i < input.size() ? input[i] : 0.0f;
        });
        const std::string kind = c.get("graph")->str;
        Node* node = nullptr;
        Param* param = nullptr;
        const char* paramName = nullptr;
        if (kind == "gain") {
            auto* gain = g.add<GainNode>();
            node = gain;
            param = &gain->gain;
            paramName = "gain";
        } else if (kind == "delay") {
            auto* delay = g.add<DelayNode>(number(c, "maxDelayTime", 1.0));
            node = delay;
            param = &delay->delayTime;
            paramName = "delayTime";
        }
        // A case may give the parameter's starting value under the parameter's own name, for
        // example "gain", and it is set before any automation.
        if (const json::Value* v = c.get(paramName))
            param->timeline.setValue(static_cast<float>(v->num));
        if (const json::Value* a = c.get("automation"))
            if (const json::Value* calls = a->get(paramName))
                applyAutomation(param->timeline, *calls);
        g.connect(src, node);
        g.connect(node, g.destination());
    }
    Render r;
    r.channels = static_cast<int>(number(c, "channels", 1));
    r.out = tv8test::renderFrames(g, frames);
    return r;
}

} // namespace

TEST(WebAudioReference, AutomationAndNodesMatchTheStandardRenders)
{
    std::ifstream in(kDir + "cases.json");
    std::stringstream text;
    text << in.rdbuf();
    json::Value root;
    std::string error;
    ASSERT_TRUE(json::parse(text.str(), root, &error)) << error;
    const json::Value* cases = root.get("cases");
    ASSERT_NE(cases, nullptr);
    // At least ten cases are required, so an empty or cut-short case list fails here.
    ASSERT_GE(cases->arr.size(), 10u);

    for (const json::Value& c : cases->arr) {
        const std::string name = c.get("name")->str;
        SCOPED_TRACE(name);
        const Render r = renderCase(c);
        const std::vector<float> ref = readFloats(kDir + name + ".f32");
        const std::size_t frames = r.out[0].size();
        // The reference must hold exactly frames × channels floats, or the index below would be
        // wrong.
        ASSERT_EQ(ref.size(), frames * static_cast<std::size_t>(r.channels));
        double worst = 0.0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < r.channels; ++ch) {
                const double d =
                    std::fabs(double(r.out[static_cast<std::size_t>(ch)][i]) - ref[i * static_cast<std::size_t>(r.channels) + static_cast<std::size_t>(ch)]);
                // Equal differences don't replace worst, so worstAt keeps the first frame with the
                // largest difference.
                if (!(d <= worst)) {
                    worst = d;
                    worstAt = i;
                }
            }
        // Within 1e-6, or as close as a case asks (0: bit for bit).
        const double tolerance = number(c, "tolerance", 1e-6);
        // The message prints channel 0 of the worst frame, even when the worst difference was on
        // another channel.
        EXPECT_LE(worst, tolerance) << "worst difference at frame " << worstAt << ": ours "
                               << r.out[0][worstAt] << ", reference " << ref[worstAt * static_cast<std::size_t>(r.channels)];
    }
}
