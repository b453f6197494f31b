// The default beat through the whole engine: each hit is heard at its tick time plus the
// post lead and the limiters' look-ahead, read from the samples. A voice's first sample is
// silent (its envelope starts from zero), so the hit shows one frame later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "app/core/OfflineHarness.h"
#include "app/drums/Drums.h"

using tv8::app::OfflineHarness;

namespace {

constexpr double kRate = 48000;
constexpr long kLead = 1440;       // 0.03 s at 48 kHz
constexpr long kLookAhead = 576;   // drum limiter and sum limiter

// The left channel of a fresh hub playing only `voice`, with its lane in pattern 1 holding
// the default beat's hits below step `until`.
std::vector<float> render(int voice, int until, double seconds)
{
    OfflineHarness h;
    h.start();
    {
        std::lock_guard lock(h.hub->mutex);
        auto& lane = *h.hub->slots[0].song[0]->drums[static_cast<std::size_t>(voice)];
        for (int s = until; s < 16; ++s)
            lane.pattern[static_cast<std::size_t>(s)] = false;
        h.hub->drums().putVoiceSolo(voice, true);
        h.hub->startSequencer();
    }
    std::vector<float> inter;
    h.render(seconds, inter);
    std::vector<float> left;
    for (std::size_t i = 0; i < inter.size(); i += 2)
        left.push_back(inter[i]);
    return left;
}

// Above the threshold, so that the limiters' gain, which moves a little ahead of a hit
// while an earlier hit still sounds, is not taken for the hit itself.
long firstAudibleDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f)
            return static_cast<long>(i);
    return -1;
}

} // namespace

TEST(DrumRender, TheDefaultBeatIsHeardOnItsStepsAt120Bpm)
{
    const struct {
        const char* name;
        int voice;
        std::vector<int> steps;
    } cases[] = {
        {"BD on every beat", 0, {0, 4, 8, 12}},
        {"SD on beats 2 and 4", 1, {4, 12}},
        {"CH every 0.25 s", 7, {0, 2, 4, 6, 8, 10, 12, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> full = render(c.voice, 16, 2.0);
        for (const int step : c.steps) {
            SCOPED_TRACE(step);
            // Without this hit and those after it, the samples part where this hit begins.
            // Without this hit and those after it, the samples part where this hit begins.
            const long onset = firstAudibleDifference(full, render(c.voice, step, 2.0));
            const long expected = std::lround(step * 0.125 * kRate) + kLead + kLookAhead + 1;
            EXPECT_EQ(onset, expected);
        }
    }
}

// A run thread that stalls posts many ticks at once, and the hats posted late all play at
// the next quantum; the test prints the peak beside the steady one.
TEST(DrumRender, AStalledLoopPlaysTheLateHatsTogether)
{
    OfflineHarness h;
    h.start();
    {
        std::lock_guard lock(h.hub->mutex);
        auto& lane = *h.hub->slots[0].song[0]->drums[7];
        lane.pattern.fill(true);
        h.hub->drums().putVoiceSolo(7, true);
        h.hub->startSequencer();
    }
    std::vector<float> before;
    h.render(1.0, before);
    // 300 ms of sound with the event loop held still, then one pass catches up.
    float l[OfflineHarness::kQuantum], r[OfflineHarness::kQuantum];
    const double stallEnd = h.engine->now() + 0.3;
    while (h.engine->now() < stallEnd)
        h.engine->renderQuantum(l, r, nullptr);
    // Hits posted with a time the engine has already passed play at its next quantum.
    int latePosts = 0;
    h.hub->playedHook = [&](const tv8::app::Tavrin::PlayedEvent& e) {
        if (e.kind == 3 && e.time < h.engine->now())
            ++latePosts;
    };
    std::vector<float> after;
    h.render(1.0, after);

    const auto peak = [](const std::vector<float>& v, std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < std::min(to, v.size()); ++i)
            p = std::max(p, std::fabs(v[i]));
        return p;
    };
    const float steady = peak(before, before.size() / 2, before.size());
    const float late = peak(after, 0, static_cast<std::size_t>(0.1 * kRate) * 2);
    std::printf("closed hat peak: steady %.4f, after a 300 ms stall %.4f; %d hats posted late\n", steady, late,
                latePosts);
    RecordProperty("steadyPeak", std::to_string(steady));
    RecordProperty("stallPeak", std::to_string(late));
    EXPECT_TRUE(std::isfinite(late));
    EXPECT_GT(late, 0);
    EXPECT_GT(latePosts, 1);
}
