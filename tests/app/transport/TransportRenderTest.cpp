// The transport through the offline harness: notes written into patterns reach the mixer
// output at their tick time + 0.03 s, read from the samples, and a run is repeatable.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/InitSoundsTestUtil.h"
#include "app/TransportTestUtil.h"
#include "app/core/OfflineHarness.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"

using tv8::app::OfflineHarness;
using tv8test::note;

namespace {

constexpr int kQ = OfflineHarness::kQuantum;
constexpr double kRate = 48000;
constexpr long kLimiterLookAhead = 288; // frames the sum limiter delays the mix
constexpr double kStep = 6 * 60.0 / 120 / 24;

long firstSound(const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<long>(i);
    return -1;
}

// The frame at which the host plays a message timed t: its frame inside the quantum that
// holds t, then the limiter's look-ahead.
long heardFrame(double t)
{
    const long quantumStart = static_cast<long>(std::floor(t * kRate / kQ)) * kQ;
    const double quantumTime = static_cast<double>(quantumStart) / kRate;
    return quantumStart + static_cast<long>(std::floor((t - quantumTime) * kRate)) + kLimiterLookAhead;
}

std::vector<float> renderLeft(OfflineHarness& h, double seconds)
{
    std::vector<float> inter;
    h.render(seconds, inter);
    std::vector<float> left;
    for (std::size_t i = 0; i < inter.size(); i += 2)
        left.push_back(inter[i]);
    return left;
}

} // namespace

TEST(TransportRender, EachSlotsNoteIsHeardAtItsTickTimePlusTheLead)
{
    struct Case {
        int slot;
        double start; // in steps
    };
    const Case cases[] = {{0, 0}, {1, 2}, {2, 2.5}, {3, 5}, {1, 7.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " start " << c.start);
        OfflineHarness h;
        h.start();
        tv8test::playInitSounds(*h.hub);
        h.hub->edit().putNote(c.slot, 1, note(c.start, 60, 1, 0.9));
        {
            std::lock_guard lock(h.hub->mutex);
            for (int v = 0; v < 11; ++v) // only the note, not the default beat
                h.hub->drums().putVoiceMute(v, true);
            h.hub->startSequencer();
        }
        const std::vector<float> left = renderLeft(h, c.start * kStep + 0.2);
        const long expected = heardFrame(c.start * kStep + 0.03);
        const long heard = firstSound(left);
        EXPECT_TRUE(heard >= expected - 1 && heard <= expected + 1) << heard << " vs " << expected;
    }
}

TEST(TransportRender, TwoRunsOfASongGiveTheSameSamples)
{
    auto play = [] {
        OfflineHarness h;
        h.start();
        auto& hub = *h.hub;
        for (int slot = 0; slot < 4; ++slot)
            for (int s = 0; s < 16; s += 1 + slot)
                hub.edit().putNote(slot, 1, note(s + (slot == 2 ? 0.5 : 0), 36 + 12 * slot + s % 7, 1, 0.8, slot == 1 ? 3 : 0));
        auto& p = *hub.slots[0].song[0];
        for (int lane = 0; lane < 11; lane += 3)
            for (int s = lane % 4; s < 16; s += 4)
                tv8::model::ensureDrumLane(p.drums, lane).pattern[static_cast<std::size_t>(s)] = true;
        p.direction = 2; // random: the pattern's own source
        {
            std::lock_guard lock(hub.mutex);
            hub.startSequencer();
        }
        std::vector<float> out;
        h.render(2.5, out);
        return out;
    };
    const std::vector<float> a = play();
    EXPECT_GT(firstSound(a), -1);
    EXPECT_TRUE(a == play());
}
