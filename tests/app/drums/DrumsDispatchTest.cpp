// Drum dispatch: the recorder, the random priming of the analog voices and the port.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "DrumTestUtil.h"
#include "app/drums/Drums.h"
#include "audio/GlibcTrig.h"

using tv8test::DrumRig;

// The first analog hit primes the voices by drawing twice the port rate: 48000 gives 96000 draws.
// Another hit at the same rate, even on voice 1, draws nothing. A new rate of 44100 primes again
// with 88200 draws, and a rate of 0 draws nothing. All five hits still reach drumHit.
TEST(DrumsDispatch, TheFirstAnalogHitAtARateDrawsTwiceTheRate)
{
    DrumRig rig;
    auto& hub = rig.make();
    const auto drawn = [&](int voice) {
        const long before = rig.draws;
        hub.drums().drumDispatch(voice, 1, 0.5);
        return rig.draws - before;
    };
    EXPECT_EQ(drawn(0), 96000);
    EXPECT_EQ(drawn(0), 0);
    EXPECT_EQ(drawn(1), 0);
    rig.port.rate = 44100;
    EXPECT_EQ(drawn(0), 88200);
    EXPECT_EQ(hub.drums().primedSampleRate(), 44100);
    rig.port.rate = 0;
    EXPECT_EQ(drawn(5), 0);
    EXPECT_EQ(rig.port.of("drumHit").size(), 5u);

    // The voices without analog noise never draw.
    for (int v : {2, 3, 4, 7, 8, 9, 10}) {
        DrumRig r;
        auto& h = r.make();
        const long before = r.draws;
        h.drums().drumDispatch(v, 0, 1);
        EXPECT_EQ(r.draws, before) << v;
        EXPECT_EQ(h.drums().primedSampleRate(), 0);
    }
    // Voices out of range reach nothing at all.
    hub.playedHook = [](const tv8::app::Tavrin::PlayedEvent&) { ADD_FAILURE(); };
    hub.drums().drumDispatch(11, 0, 1);
    hub.drums().drumDispatch(-1, 0, 1);
    EXPECT_EQ(rig.port.of("drumHit").size(), 5u);
}

TEST(DrumsDispatch, OncePushedOnlyAnalogAndAudibleHybridVoicesDraw)
{
    const struct {
        const char* name;
        tv8::mix::DrumEngine engine;
        double blend;
        long draws;
    } cases[] = {
        {"fm", tv8::mix::kDrumFm, 0.5, 0},
        {"analog", tv8::mix::kDrumAnalog, 0.5, 96000},
        {"hybrid at 0.5", tv8::mix::kDrumHybrid, 0.5, 96000},
        {"hybrid at 1.0, cosine 6.1e-17", tv8::mix::kDrumHybrid, 1.0, 0},
        {"an unknown engine", static_cast<tv8::mix::DrumEngine>(5), 0, 0},
    };
    // After startAudio, voice 6's engine decides the priming. FM and an unknown engine draw
    // nothing. Analog and a hybrid at blend 0.5 draw 96000. At blend 1.0 the cosine of pi/2 is
    // about 6.1e-17, below the threshold, so nothing is drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrumRig rig;
        auto& hub = rig.make();
        hub.startAudio();
        auto fm = hub.drums().fm()[6];
        fm.engine = c.engine;
        fm.blend = c.blend;
        hub.drums().putFm(6, fm);
        const long before = rig.draws;
        hub.drums().drumDispatch(6, 0, 1);
        EXPECT_EQ(rig.draws - before, c.draws);
        EXPECT_EQ(hub.drums().primedSampleRate(), c.draws ? 48000 : 0);
    }
}

TEST(DrumsDispatch, TheHybridThresholdFollowsTheSystemCosineBitForBit)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/drum_blend_cos.txt");
    std::string a, b;
    int rows = 0, drawing = 0;
    // Each row pairs a blend with the exact cosine expected of glibc_cos. The hybrid voice draws
    // 96000 only when that cosine exceeds 0.001. The 64 rows split evenly, 32 drawing and 32 not.
    while (in >> a >> b) {
        const double blend = std::strtod(a.c_str(), nullptr);
        const double want = std::strtod(b.c_str(), nullptr);
        EXPECT_EQ(tv8::glibc_cos(blend * 3.141592653589793 * 0.5), want) << a;
        DrumRig rig;
        auto& hub = rig.make();
        hub.startAudio();
        auto fm = hub.drums().fm()[1];
        fm.engine = tv8::mix::kDrumHybrid;
        fm.blend = blend;
        hub.drums().putFm(1, fm);
        const long before = rig.draws;
        hub.drums().drumDispatch(1, 0, 1);
        EXPECT_EQ(rig.draws - before, want > 0.001 ? 96000 : 0) << a;
        drawing += want > 0.001;
        ++rows;
    }
    EXPECT_EQ(rows, 64);
    EXPECT_EQ(drawing, 32); // the vectors straddle the flip
}

TEST(DrumsDispatch, AnAuditionWaitsForAudioAndTheRecorderHearsEveryHitFirst)
{
    DrumRig rig;
    auto& hub = rig.make();
    std::vector<tv8::app::Tavrin::PlayedEvent> heard;
    std::vector<std::size_t> portHitsBefore;
    hub.playedHook = [&](const tv8::app::Tavrin::PlayedEvent& e) {
        if (e.kind != 3)
            return; // step ticks
        heard.push_back(e);
        portHitsBefore.push_back(rig.port.of("drumHit").size());
    };
    // An audition before startAudio is dropped entirely: no recorder event, no port call and no
    // priming.
    hub.drums().drumTrigger(0);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(hub.drums().primedSampleRate(), 0);

    hub.startAudio();
    rig.loop.advanceTo(1500);
    hub.drums().drumTrigger(7);
    hub.drums().drumSetVelocity(1, 0, 0, 0.25);
    hub.startSequencer();
    rig.loop.advanceTo(1500 + 260); // steps 1 to 3 at 120 BPM

    const auto hits = rig.port.of("drumHit");
    // Expected hits are the voice 7 audition, then sequenced voices 0, 7 and 7, with the 0.25
    // velocity on the voice 0 hit. The hit count seen inside the hook equals i, so the recorder
    // hears each hit before the port does. The sequenced hits start at 1.53, 0.03 s after the
    // start, and the third lands two 0.125 s steps later at 1.78.
    ASSERT_EQ(heard.size(), 4u);
    ASSERT_EQ(hits.size(), 4u);
    const int voices[] = {7, 0, 7, 7};
    const double velocities[] = {1, 0.25, 1, 1};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(portHitsBefore[i], i);
        EXPECT_EQ(heard[i].slot, voices[i]);
        EXPECT_EQ(hits[i].args[0], voices[i]);
        EXPECT_EQ(heard[i].time, hits[i].args[1]);
        EXPECT_EQ(heard[i].value, velocities[i]);
        EXPECT_EQ(hits[i].args[2], velocities[i]);
        EXPECT_EQ(heard[i].note, 0);
        EXPECT_TRUE(heard[i].text.empty());
    }
    EXPECT_EQ(heard[0].time, 1.5);
    EXPECT_NEAR(heard[1].time, 1.53, 1e-9);
    EXPECT_NEAR(heard[3].time, 1.78, 1e-9);
}
