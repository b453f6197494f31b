// Preparing an engine again at its rate, in the middle of playing, is what
// the slot host's output guard does on the audio side: it must allocate
// nothing and leave the engine exactly as a newly made and prepared one.

#include "support/AllocCounter.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tv8::synths;

namespace {

constexpr double kRate = 48000.0;

struct Scene {
    const char* engine;
    const char* what;
    // Settings that give the engine long-lived state: echoes, chorus, glide,
    // several voices.
    std::vector<std::pair<const char*, double>> values;
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> s{
        {"brown", "mono glide, delay",
         {{"dly_on", 1}, {"dly_fb", 0.7}, {"porta_amount", 0.5}, {"vca_mode", 1}, {"env_r", 0.6},
          {"distortion", 0.4}, {"lfo_sync", 1}, {"dco_lfo", 0.3}}},
        {"brown", "poly",
         {{"poly", 1}, {"dly_on", 1}, {"vca_mode", 1}, {"env_r", 0.6}, {"vcf_res", 0.7}, {"mix_noise", 0.3}}},
        {"vudid", "chorus, delay, unison",
         {{"chorus_on", 1}, {"chorus_mode", 1}, {"dly_on", 1}, {"dly_fb", 0.7}, {"unison", 1},
          {"lfo_delay", 0.3}, {"dco_lfo", 0.2}, {"env_r", 0.5}, {"dco_noise", 0.3}}},
        {"ulvara", "poly, delay",
         {{"poly_mode", 1}, {"poly_voices", 1}, {"dly_on", 1}, {"dly_fb", 0.7}, {"vcf_res", 0.6}}},
        {"ulvara", "unison, glide, synced LFO",
         {{"uni_voices", 1}, {"uni_detune", 0.4}, {"porta", 0.5}, {"lfo_sync", 1}, {"dly_on", 1}}},
    };
    return s;
}

std::unique_ptr<SynthEngine> makeScene(const Scene& s)
{
    auto e = makeEngine(s.engine);
    for (const auto& [id, v] : s.values) {
        EXPECT_GE(e->indexOf(id), 0) << s.engine << " " << id;
        e->set(id, v);
    }
    e->setTempo(150.0);
    return e;
}

// Renders count frames in blocks of at most block frames.
std::vector<float> play(SynthEngine& e, int count, int block)
{
    std::vector<float> out(2 * static_cast<std::size_t>(count));
    for (int at = 0; at < count; at += block) {
        const int n = std::min(block, count - at);
        e.render(out.data() + at, out.data() + count + at, n);
    }
    return out;
}

// Notes, bends and a long tail after the prepare, so that any state the
// prepare left behind shows up in the samples.
std::vector<float> script(SynthEngine& e, int block)
{
    std::vector<float> out;
    auto add = [&](int frames) {
        const std::vector<float> x = play(e, frames, block);
        out.insert(out.end(), x.begin(), x.end());
    };
    e.noteOn(50, 90);
    add(3000);
    e.noteOn(57, 110);
    e.pitchBend(10000);
    add(9000);
    e.noteOff(50);
    e.noteOff(57);
    add(24000);
    return out;
}

// The first frame whose bits differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

} // namespace

TEST(EngineReprepare, SameRateMidPlayAllocatesNothingAndStartsFresh)
{
    for (const Scene& s : scenes()) {
        for (int block : {128, 64}) {
            SCOPED_TRACE(std::string(s.engine) + ", " + s.what + ", block " + std::to_string(block));
            auto played = makeScene(s);
            played->prepare(kRate, 128);
            played->noteOn(48, 100);
            played->noteOn(55, 100);
            played->pitchBend(3000);
            const std::vector<float> before = play(*played, 12000, 128);
            played->noteOff(48);
            // Past two seconds: the delay lines have wrapped, so stale echoes
            // would be read after the prepare. Ends mid-release and mid-echo.
            play(*played, 90000, 128);
            float peak = 0.0f;
            for (float x : before) peak = std::max(peak, std::fabs(x));
            ASSERT_GT(peak, 0.01f);

            tv8test::startCountingAllocations();
            played->prepare(kRate, block);
            EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);

            auto fresh = makeScene(s);
            fresh->prepare(kRate, block);

            const std::vector<float> got = script(*played, block);
            const std::vector<float> want = script(*fresh, block);
            EXPECT_EQ(firstDifference(got, want), -1);
            float after = 0.0f;
            for (float x : want) after = std::max(after, std::fabs(x));
            EXPECT_GT(after, 0.01f);
        }
    }
}

// A new rate still gives a fresh engine at that rate (the storage may be
// made anew there: that prepare runs on the editing side).
TEST(EngineReprepare, NewRateStartsFreshAtThatRate)
{
    for (const Scene& s : scenes()) {
        SCOPED_TRACE(std::string(s.engine) + ", " + s.what);
        auto played = makeScene(s);
        played->prepare(kRate, 64);
        played->noteOn(48, 100);
        play(*played, 6000, 64);
        played->prepare(96000.0, 256);

        auto fresh = makeScene(s);
        fresh->prepare(96000.0, 256);
        EXPECT_EQ(firstDifference(script(*played, 256), script(*fresh, 256)), -1);
    }
}
