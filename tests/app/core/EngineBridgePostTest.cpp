/*
 * Tests the posting side of the bridge: how a SlotMessage sent to a slot becomes an event in that
 * slot's host ring, the lead statistics a post records, waking a sleeping chain first, and what
 * happens with indexes outside the slots and voices or with no engine at all. Further tests swap
 * in a new engine and count heap calls while posting and rendering. Timing is measured in frames
 * of rig.left from the engine time at the post, shifted by the limiter's 288-frame look-ahead.
 * Most tests render a few quanta first so that the engine time is above zero, then post and either
 * drain the ring or render.
 */
#include "app/core/EngineBridge.h"
#include "app/core/EngineBridgeTestUtil.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace tv8::app;
using tv8test::BridgeRig;
using tv8test::firstSound;
using tv8test::hostOf;

constexpr double kRate = 48000.0;
constexpr long kLookAhead = 288; // the sum limiter's 6 ms
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Compares raw bytes because NaN never equals itself under ==, so a NaN value or time that is
// handed on unchanged would otherwise fail.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Example: an offset of 37.5 frames from the post's time expects the first sound at frame 37 + 288
// = 325, and 324 is also accepted.
TEST(EngineBridge, ANoteSoundsAtItsFrameAfterTheLimiterLookAhead)
{
    struct Case {
        const char* name;
        int quantaBefore;  // rendered before the post
        double offset;     // note time minus the engine time at the post, seconds
        long frame;        // expected first sound, frames after the post's quantum start
    };
    const Case cases[] = {
        {"inside the next quantum", 4, 37.5 / kRate, 37 + kLookAhead},
        {"one and a half quanta ahead", 4, 200.25 / kRate, 200 + kLookAhead},
        {"ten milliseconds ahead", 10, 0.01, 480 + kLookAhead},
        {"time 0 plays at the next quantum's start", 6, -1e9, kLookAhead},
        {"a past time plays at the next quantum's start", 6, -0.02, kLookAhead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig rig;
        rig.render(c.quantaBefore);
        // The engine time at the post; subtracting it in frames makes the measured frame count
        // relative to the post.
        const double start = rig.now();
        // The marker −1e9 posts an absolute time of 0, which already lies in the past after the
        // quanta rendered before.
        const double t = c.offset == -1e9 ? 0.0 : start + c.offset;
        rig.bridge.synthPost(1, SlotMessage{SlotMessage::NoteOn, 60, 1.0, t});
        rig.render(40);
        const long at = firstSound(rig.left) - static_cast<long>(start * kRate);
        // A time right on a frame boundary may land one frame early.
        EXPECT_TRUE(at == c.frame || at == c.frame - 1) << at;
    }
}

TEST(EngineBridge, HandsKindsZeroToSevenToTheHostUnchangedAndKeepsPressure)
{
    struct Case {
        const char* name;
        SlotMessage m;
        bool queued;
    };
    const Case cases[] = {
        {"note on with a velocity above 1", {SlotMessage::NoteOn, 61, 5.0, 0.25}, true},
        {"note off with a negative note", {SlotMessage::NoteOff, -3, 0.0, 0.5}, true},
        {"all notes off", {SlotMessage::AllNotesOff, 0, 0.0, 0.0}, true},
        {"drop pending", {SlotMessage::DropPending, 0, 0.0, 0.0}, true},
        {"reset", {SlotMessage::Reset, 0, 0.0, 0.0}, true},
        {"bend with a value that is not a number", {SlotMessage::PitchBend, 0, kNaN, 0.1}, true},
        {"wheel at an infinite time", {SlotMessage::ModWheel, 0, 0.5, kInf}, true},
        {"sustain at a time that is not a number", {SlotMessage::Sustain, 0, 1.0, kNaN}, true},
        {"channel pressure", {SlotMessage::ChannelPressure, 0, 0.5, 0.0}, false},
        {"key pressure", {SlotMessage::KeyPressure, 64, 0.5, 0.0}, false},
        {"an unknown kind", {10, 64, 0.5, 0.0}, false},
        {"a negative kind", {-1, 64, 0.5, 0.0}, false},
    };
    // One rig serves every case; each case drains its own event, so the ring starts empty for the
    // next case.
    BridgeRig rig;
    rig.render(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting a value the post cannot produce means the equality below proves that this post
        // wrote it.
        rig.bridge.lastPosts[2] = -1.0;
        rig.bridge.synthPost(2, c.m);
        EXPECT_EQ(rig.bridge.lastPost(2), rig.now()); // every kind counts as a post
        const auto events = rig.drain(2);
        // Only kinds zero to seven enter the ring; pressure, unknown and negative kinds update
        // lastPost but queue nothing.
        ASSERT_EQ(events.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(events[0].type, c.m.kind);
            EXPECT_EQ(events[0].note, c.m.note);
            // Values and times such as 5.0, NaN and infinity must pass through unclamped and bit
            // for bit.
            EXPECT_TRUE(sameBits(events[0].value, c.m.value));
            EXPECT_TRUE(sameBits(events[0].time, c.m.time));
        }
    }
}

TEST(EngineBridge, AFullRingKeepsTheFirst2047Messages)
{
    BridgeRig rig;
    // These are 2100 posts with no drain in between; the posts after the first 2047 are the ones
    // dropped, not the oldest.
    for (int n = 0; n < 2100; ++n)
        rig.bridge.synthPost(0, SlotMessage{SlotMessage::NoteOff, n, 0.0, 0.0});
    const auto events = rig.drain(0);
    ASSERT_EQ(events.size(), 2047u);
    EXPECT_EQ(events.front().note, 0);
    EXPECT_EQ(events.back().note, 2046);
    rig.bridge.synthPost(0, SlotMessage{SlotMessage::NoteOff, 7, 0.0, 0.0});
    // Draining frees the ring, so a later post fits again.
    EXPECT_EQ(rig.drain(0).size(), 1u); // room again once read
}

TEST(EngineBridge, TimedNoteOnsSetTheLeadStatistics)
{
    struct Post {
        std::int32_t kind;
        double ahead; // seconds after the engine time; -1e9 posts time 0
    };
    struct Case {
        const char* name;
        std::vector<Post> posts;
        double minLeadMs;
        int count;
    };
    // 1e9 and 0 are the values when no timed note-on was counted. The lead is the note time minus
    // the engine time in ms, so of 8, 5 and 20 the smallest, 5, is kept, and a note 3 ms late
    // gives −3.
    const Case cases[] = {
        {"time 0 counts for neither", {{SlotMessage::NoteOn, -1e9}}, 1e9, 0},
        {"5 ms ahead gives 5", {{SlotMessage::NoteOn, 0.005}}, 5, 1},
        {"the smallest lead stays",
         {{SlotMessage::NoteOn, 0.008}, {SlotMessage::NoteOn, 0.005}, {SlotMessage::NoteOn, 0.02}}, 5, 3},
        {"a late note gives a negative lead", {{SlotMessage::NoteOn, -0.003}}, -3, 1},
        {"other kinds count for neither", {{SlotMessage::NoteOff, 0.005}, {SlotMessage::KeyPressure, 0.005}}, 1e9, 0},
        {"a time that is not a number counts for neither", {{SlotMessage::NoteOn, kNaN}}, 1e9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig rig;
        rig.render(20);
        for (const Post& p : c.posts) {
            // The same −1e9 marker posts an absolute time of 0.
            const double t = p.ahead == -1e9 ? 0.0 : rig.now() + p.ahead;
            rig.bridge.synthPost(3, SlotMessage{p.kind, 60, 1.0, t});
        }
        EXPECT_NEAR(rig.bridge.minLeadMs.load(), c.minLeadMs, 1e-9);
        EXPECT_EQ(rig.bridge.timedNoteOns.load(), c.count);
    }
}

TEST(EngineBridge, APostToASleepingChainWakesItBeforeTheMessageIsQueued)
{
    BridgeRig rig;
    rig.render(2);
    struct Wake {
        int slot;
        bool ringEmpty;
    };
    std::vector<Wake> wakes;
    // Recording whether the ring is empty at the moment of the wake shows whether the wake comes
    // before the message is pushed.
    rig.bridge.chainWake = [&](int slot) { wakes.push_back({slot, rig.host(slot).ring.empty()}); };

    rig.bridge.synthPost(2, SlotMessage{SlotMessage::NoteOn, 60, 1.0, 0.0});
    EXPECT_TRUE(wakes.empty()); // awake chains are not woken

    rig.bridge.chainAwake(2, false);
    // Draining removes the first note, so ringEmpty at the later wakes depends only on the new
    // posts.
    rig.drain(2);
    // A KeyPressure queues nothing but still wakes the chain, which is why two wakes are counted.
    rig.bridge.synthPost(2, SlotMessage{SlotMessage::KeyPressure, 60, 1.0, 0.0});
    rig.bridge.synthPost(2, SlotMessage{SlotMessage::NoteOn, 62, 1.0, 0.0});
    ASSERT_EQ(wakes.size(), 2u);
    EXPECT_EQ(wakes[0].slot, 2);
    EXPECT_EQ(wakes[1].slot, 2);
    EXPECT_TRUE(wakes[1].ringEmpty); // called before the note went in
    EXPECT_EQ(rig.drain(2).size(), 1u);
}

TEST(EngineBridge, WithoutAnEngineEveryOperationIsNeutral)
{
    // With no engine each call below must return quietly: no wake, no host, and the fixed time and
    // rate read afterwards.
    EngineBridge bridge(nullptr);
    int wakes = 0;
    bridge.chainWake = [&](int) { ++wakes; };
    bridge.synthPost(0, SlotMessage{SlotMessage::NoteOn, 60, 1.0, 5.0});
    bridge.gain(GainNode::SlotBus, 0, ParamOp::SetValue, 0.5, 0, 0);
    bridge.drumEcho(EchoOp::Wet, 1);
    bridge.drumHit(0, 0, 1);
    bridge.drumVoiceParams(0, {});
    bridge.drumFmState(0, {});
    bridge.drumChip({});
    bridge.chainAwake(0, false);
    bridge.housekeeping(1);
    EXPECT_EQ(bridge.currentTime(), 0.0);
    EXPECT_EQ(bridge.sampleRate(), 48000.0);
    EXPECT_EQ(hostOf(bridge, 0), nullptr);
    EXPECT_EQ(bridge.lastPost(0), 0.0);
    EXPECT_EQ(bridge.timedNoteOns.load(), 0);
    EXPECT_EQ(wakes, 0);
    EXPECT_TRUE(bridge.sleepsWhenStopped());

    // Dropping the engine of a working port releases its hosts too.
    BridgeRig rig;
    rig.bridge.setEngine(nullptr);
    EXPECT_EQ(hostOf(rig.bridge, 0), nullptr);
    EXPECT_EQ(rig.bridge.currentTime(), 0.0);
}

TEST(EngineBridge, IndexesOutsideTheSlotsAndVoicesDoNothing)
{
    BridgeRig rig;
    rig.render(2);
    int wakes = 0;
    rig.bridge.chainWake = [&](int) { ++wakes; };
    const auto paramsBefore = rig.engine->kit->params;
    // Besides the values just outside the range (−1, and 4 or 11), the extremes of int are tried.
    const int badSlots[] = {-1, 4, INT_MIN, INT_MAX};
    const int badVoices[] = {-1, 11, INT_MIN, INT_MAX};
    for (int slot : badSlots) {
        SCOPED_TRACE(slot);
        rig.bridge.synthPost(slot, SlotMessage{SlotMessage::NoteOn, 60, 1.0, 1.0});
        rig.bridge.posting(slot);
        rig.bridge.chainAwake(slot, false);
        rig.bridge.gain(GainNode::SlotOut, slot, ParamOp::SetValue, 0.5, 0, 0);
        rig.bridge.gain(GainNode::SlotBus, slot, ParamOp::SetValue, 0.5, 0, 0);
        EXPECT_EQ(hostOf(rig.bridge, slot), nullptr);
        // A slot outside the range reads −1e9, while a valid slot with no post reads 0.0, as
        // checked further down.
        EXPECT_EQ(rig.bridge.lastPost(slot), -1e9);
    }
    for (int voice : badVoices) {
        SCOPED_TRACE(voice);
        rig.bridge.drumHit(voice, 0.1, 1);
        rig.bridge.drumVoiceParams(voice, {0.1, 3, 0.2, 0.3, 0.9});
        rig.bridge.drumFmState(voice, {});
        rig.bridge.gain(GainNode::DrumSend, voice, ParamOp::SetValue, 0.5, 0, 0);
    }
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(rig.bridge.timedNoteOns.load(), 0);
    EXPECT_TRUE(rig.engine->kit->hits.empty());
    // After all the calls with bad indexes, every voice's params and send gain, every chain's
    // sleep state and gains, its ring and its lastPost are still at their starting values.
    for (int v = 0; v < 11; ++v) {
        const auto& p = rig.engine->kit->params[static_cast<std::size_t>(v)];
        const auto& q = paramsBefore[static_cast<std::size_t>(v)];
        EXPECT_TRUE(p.level == q.level && p.tune == q.tune && p.send == q.send) << v;
        EXPECT_EQ(rig.engine->kit->sends[static_cast<std::size_t>(v)]->gain.timeline.intrinsicValue(),
                  static_cast<float>(tv8::mix::drumSendDefault(v)));
    }
    for (int s = 0; s < 4; ++s) {
        const auto& chain = rig.engine->chains[static_cast<std::size_t>(s)];
        EXPECT_FALSE(chain.asleep) << s;
        EXPECT_EQ(chain.out->gain.timeline.intrinsicValue(), 1.0f) << s;
        EXPECT_EQ(chain.bus->gain.timeline.intrinsicValue(), 1.0f) << s;
        EXPECT_TRUE(rig.host(s).ring.empty()) << s;
        EXPECT_EQ(rig.bridge.lastPost(s), 0.0) << s;
    }
}

TEST(EngineBridge, ANewEngineGetsNewHostsWhileTheOldOneKeepsItsOwn)
{
    BridgeRig rig;
    rig.render(2);
    tv8::synths::SlotSynth* oldHost = hostOf(rig.bridge, 1);
    // The weak_ptr follows the old host's lifetime without keeping it alive.
    std::weak_ptr<tv8::synths::SlotSynth> oldRef = rig.bridge.synths[1];

    auto next = std::make_shared<tv8::mix::AudioEngine>(44100.0, 120.0);
    // The new engine runs at 44100, so each slot gets a new host built at that rate and attached
    // as its chain's source.
    rig.bridge.setEngine(next);
    EXPECT_EQ(rig.bridge.current(), next);
    EXPECT_EQ(rig.bridge.sampleRate(), 44100.0);
    for (int s = 0; s < 4; ++s) {
        tv8::synths::SlotSynth* host = hostOf(rig.bridge, s);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->sampleRate, 44100.0);
        EXPECT_NE(next->chains[static_cast<std::size_t>(s)].source, nullptr);
    }
    EXPECT_NE(hostOf(rig.bridge, 1), oldHost);

    // The first housekeeping hands the new hosts the hub's tempo.
    rig.bridge.tempo(97);
    // The tempo from tempo(97) has not reached the new hosts yet; they still read 120 until
    // housekeeping runs.
    EXPECT_EQ(hostOf(rig.bridge, 0)->tempo.load(), 120.0);
    rig.bridge.housekeeping(1.0);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(hostOf(rig.bridge, s)->tempo.load(), 97.0) << s;
    EXPECT_EQ(next->bpm, 97.0);

    // The old engine still renders its own host, and frees it with itself.
    ASSERT_FALSE(oldRef.expired());
    // This posts straight to the old host, bypassing the bridge, and the render below runs the
    // rig's old engine.
    oldHost->post({tv8::synths::SynthEvent::NoteOn, 60, 1.0, 0.0});
    rig.render(20);
    EXPECT_GE(firstSound(rig.left), 0);
    // Once the rig's reference is dropped the host expires, so nothing but the old engine was
    // keeping it.
    rig.engine.reset();
    EXPECT_TRUE(oldRef.expired());
}

TEST(EngineBridge, PostingAndRenderingAllocateNothing)
{
    BridgeRig rig;
    // The first quanta prepare the hosts and apply the graph's edits.
    rig.bridge.synthPost(0, SlotMessage{SlotMessage::NoteOn, 60, 0.8, 0.0});
    rig.render(16);
    float l[BridgeRig::kQ], r[BridgeRig::kQ];
    tv8test::startCountingAllocations();
    for (int q = 0; q < 2000; ++q) {
        // Each slot gets one NoteOn and one NoteOff per quantum, so 2000 quanta give 8000 posts of
        // each kind.
        for (int slot = 0; slot < 4; ++slot) {
            // q % 5 places the notes 0 to 4 ms ahead; the on cycles over 24 keys from 48, and the
            // off lands 12 keys away from it.
            const double t = rig.bridge.currentTime() + 0.001 * (q % 5);
            rig.bridge.synthPost(slot, SlotMessage{SlotMessage::NoteOn, 48 + q % 24, 0.7, t});
            rig.bridge.synthPost(slot, SlotMessage{SlotMessage::NoteOff, 48 + (q + 12) % 24, 0.0, t});
        }
        // Rendering calls the engine directly, so the count covers only the posts and the
        // quantum's render.
        rig.engine->renderQuantum(l, r, nullptr);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
    // A non-zero count confirms that the posts were taken as timed note-ons and not dropped.
    EXPECT_GT(rig.bridge.timedNoteOns.load(), 0);
}

} // namespace
