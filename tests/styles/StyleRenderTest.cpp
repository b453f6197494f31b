// A factory style through the whole engine: its beat lands in the selected empty pattern
// and plays at the style's tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "app/core/OfflineHarness.h"
#include "styles/Styles.h"

using tv8::app::OfflineHarness;

TEST(StyleRender, StyleOneOnAnEmptyPatternPlaysTheHouseBeatAt124Bpm)
{
    OfflineHarness h;
    h.start();
    std::map<int, std::vector<double>> hits; // voice -> hit times, engine seconds
    {
        std::lock_guard lock(h.hub->mutex);
        h.hub->bankClick(2, false);
        const auto r = tv8::gui::styles::apply(*h.hub, *tv8::gui::styles::factoryNamed("Tavrin8 Style 1"));
        ASSERT_TRUE(r.beatLoaded);
        h.hub->playedHook = [&](const tv8::app::Tavrin::PlayedEvent& e) {
            if (e.kind == 3)
                hits[e.slot].push_back(e.time);
        };
        h.hub->startSequencer();
    }
    std::vector<float> sound;
    h.render(3.0, sound);

    const double beat = 60.0 / 124;
    const std::vector<double>& bd = hits[0];
    ASSERT_EQ(bd.size(), 7u); // 3 s at 124 BPM
    for (std::size_t i = 1; i < bd.size(); ++i)
        EXPECT_NEAR(bd[i] - bd[i - 1], beat, 1e-9) << i;
    // The other lanes of "Four On The Floor", by step from the first kick.
    const auto steps = [&](int voice) {
        std::vector<long> out;
        for (const double t : hits[voice])
            out.push_back(std::lround((t - bd[0]) / (beat / 4)) % 16);
        return out;
    };
    EXPECT_EQ(steps(6), (std::vector<long>{4, 12, 15, 4})); // HC, into the second pass
    EXPECT_EQ(steps(5), (std::vector<long>{2, 10, 13, 2})); // RS
    EXPECT_TRUE(hits[1].empty()); // no SD
    float peak = 0;
    for (const float s : sound)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f);
}
