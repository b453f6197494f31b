// The offline harness: a hub on the live port over a real engine. Chain sleep and wake as
// the mixer hears them, bus gain glides at the node, and the same input giving the same
// samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/OfflineHarness.h"
#include "app/slots/Mix.h"
#include "synths/SlotSynth.h"

using tv8::app::OfflineHarness;
using tv8::app::SlotMessage;

namespace {

constexpr int kQ = OfflineHarness::kQuantum;
constexpr double kRate = 48000;
constexpr long kLimiterLookAhead = 288; // frames the sum limiter delays the mix

// Steps until the engine time reaches `seconds`; appends the left channel.
void runTo(OfflineHarness& h, double seconds, std::vector<float>& left)
{
    float l[kQ], r[kQ];
    while (h.engine->now() < seconds) {
        h.step(l, r);
        left.insert(left.end(), l, l + kQ);
    }
}

void runTo(OfflineHarness& h, double seconds)
{
    std::vector<float> ignored;
    runTo(h, seconds, ignored);
}

long firstSound(const std::vector<float>& v, long from)
{
    for (long i = from; i < static_cast<long>(v.size()); ++i)
        if (v[static_cast<std::size_t>(i)] != 0.0f)
            return i;
    return -1;
}

bool silentFrom(const std::vector<float>& v, long from)
{
    return firstSound(v, from) < 0;
}

SlotMessage note(std::int32_t kind, int pitch, double time)
{
    SlotMessage m;
    m.kind = kind;
    m.note = pitch;
    m.value = kind == SlotMessage::NoteOn ? 0.9 : 0;
    m.time = time;
    return m;
}

} // namespace

TEST(OfflineHarness, AnOffUnselectedSlotSleepsAfterTheFadeAndItsSoundEnds)
{
    OfflineHarness h;
    h.start();
    runTo(h, 0.5);
    // A long note on slot 3, then OFF while it sounds.
    h.port.synthPost(2, note(SlotMessage::NoteOn, 60, 0));
    std::vector<float> left;
    runTo(h, 1.0, left);
    ASSERT_GT(firstSound(left, 0), -1);

    h.hub->mix().setSlotOff(2, true);
    const double offAt = h.timeMs();
    runTo(h, (offAt + 70) / 1000);
    EXPECT_FALSE(h.engine->chains[2].asleep);
    EXPECT_FALSE(h.hub->mix().asleep()[2]);
    runTo(h, (offAt + 85) / 1000);
    EXPECT_TRUE(h.engine->chains[2].asleep);
    EXPECT_TRUE(h.hub->mix().asleep()[2]);

    // Once the limiter's look-ahead has passed, the mix is silent.
    left.clear();
    const long lookAheadQuanta = kLimiterLookAhead / kQ + 1;
    runTo(h, h.engine->now() + 0.2, left);
    EXPECT_TRUE(silentFrom(left, lookAheadQuanta * kQ));
    EXPECT_FALSE(h.engine->chains[0].asleep);
}

TEST(OfflineHarness, AnIdleSlotSleepsTenSecondsAfterItsLastPostAndAPostWakesItAtOnce)
{
    OfflineHarness h;
    h.start();
    runTo(h, 4.0);
    h.port.synthPost(3, note(SlotMessage::NoteOff, 60, 0)); // activity without sound
    runTo(h, 9.9);
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(h.engine->chains[static_cast<std::size_t>(s)].asleep) << s;
    runTo(h, 10.4);
    EXPECT_FALSE(h.engine->chains[0].asleep); // the selected slot never sleeps
    EXPECT_TRUE(h.engine->chains[1].asleep);
    EXPECT_TRUE(h.engine->chains[2].asleep);
    EXPECT_FALSE(h.engine->chains[3].asleep);
    runTo(h, 14.4);
    EXPECT_TRUE(h.engine->chains[3].asleep);

    // A timed note to a sleeping slot: the chain connects with the post, and the note is
    // heard at its frame in the quantum plus the limiter's look-ahead.
    const long frame0 = static_cast<long>(std::llround(h.engine->now() * kRate));
    const double t = h.engine->now() + 0.0123;
    h.port.synthPost(1, note(SlotMessage::NoteOn, 64, t));
    EXPECT_FALSE(h.engine->chains[1].asleep);
    EXPECT_FALSE(h.hub->mix().asleep()[1]);
    std::vector<float> left;
    runTo(h, t + 0.1, left);
    const long quantumStart = static_cast<long>(std::floor(t * kRate / kQ)) * kQ;
    const double quantumTime = static_cast<double>(quantumStart) / kRate;
    const long expected = quantumStart + static_cast<long>(std::floor((t - quantumTime) * kRate)) + kLimiterLookAhead;
    const long heard = frame0 + firstSound(left, 0);
    EXPECT_TRUE(heard == expected || heard == expected + 1) << heard << " vs " << expected;
}

TEST(OfflineHarness, VolumeAndOffGlideTheBusGainWithA15MsTimeConstant)
{
    OfflineHarness h;
    h.start();
    runTo(h, 0.5); // routed by the first sleep checks
    ASSERT_TRUE(h.hub->slots[1].routed);

    struct Glide {
        const char* name;
        double from, to;
    };
    const Glide glides[] = {{"volume down", 1.0, 0.4}, {"off", 0.4, 0}, {"on again", 0, 0.4}};
    for (const Glide& g : glides) {
        SCOPED_TRACE(g.name);
        // Just after a regular sleep check, which would put an OFF chain to sleep at once.
        runTo(h, std::ceil(h.engine->now() / 0.3) * 0.3 + 0.003);
        const double t0 = h.engine->now();
        if (std::string(g.name) == "volume down")
            h.hub->mix().setSlotVol(1, 0.4);
        else
            h.hub->mix().setSlotOff(1, std::string(g.name) == "off");
        float l[kQ], r[kQ];
        double worst = 0;
        // About five time constants: later the timeline snaps to its target once close
        // enough, and the OFF chain goes to sleep at 80 ms, after which the node no longer
        // runs.
        for (int q = 0; q < 28; ++q) {
            h.step(l, r);
            const double last = (h.engine->now() * kRate - 1) / kRate; // the quantum's last frame
            const double want = g.to + (static_cast<double>(static_cast<float>(g.from)) - g.to)
                                           * std::exp(-(last - t0) / 0.015);
            worst = std::max(worst, std::fabs(h.engine->chains[1].bus->gain.timeline.lastComputedValue() - want));
        }
        EXPECT_LT(worst, 1e-6);
        runTo(h, h.engine->now() + 0.3); // settle before the next glide
    }
}

TEST(OfflineHarness, TheSameInputGivesTheSameSamples)
{
    auto play = [] {
        OfflineHarness h;
        h.start();
        std::vector<float> out;
        h.render(0.2, out);
        for (int s = 0; s < 4; ++s)
            h.port.synthPost(s, note(SlotMessage::NoteOn, 48 + 7 * s, h.engine->now() + 0.01 * s));
        h.hub->mix().setSlotVol(2, 0.7);
        h.render(0.5, out);
        h.hub->mix().tv8Panic();
        h.render(0.2, out);
        return out;
    };
    const std::vector<float> a = play();
    const std::vector<float> b = play();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(firstSound(a, 0), -1);
    EXPECT_TRUE(a == b);
}
