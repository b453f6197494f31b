/*
 * Checks that the bridge's gain, drum-echo, drum-kit and chain-sleep calls land on the matching
 * parts of the rig's AudioEngine and nowhere else. Most cases build a fresh BridgeRig and compare
 * either against the engine's own values from before the call, or against a second AudioEngine
 * that the bridge never touches and that receives the expected direct call. Any difference in a
 * gain, a field or a rendered automation timeline then shows that the bridge did more, less or
 * something other than that call. reachable() fixes the order in which gains are compared, and
 * timelineValues() reads automation without rendering audio. The last test holds the graph mutex
 * from another thread, to show that a sleep request takes effect only from a quantum that gets the
 * lock.
 */
#include "app/core/EngineBridge.h"
#include "app/core/EngineBridgeTestUtil.h"
#include "audio/DelayNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tv8::app;
using tv8::AudioParam;
using tv8::mix::AudioEngine;
using tv8test::BridgeRig;

// Frames per quantum as the rig renders them; timelineValues() lays quanta end to end in steps of
// this size.
constexpr int kQ = BridgeRig::kQ;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every gain the port can reach, in one list: four outs, four buses, the
// instrument master, the drum bus and eleven echo sends.
std::vector<tv8::wa::GainNode*> reachable(AudioEngine& e)
{
    // The push order fixes the positions that the first test's cases name: outs at 0–3, buses at
    // 4–7, the instrument master at 8, the drum bus at 9 and the sends at 10–20.
    std::vector<tv8::wa::GainNode*> all;
    for (auto& c : e.chains)
        all.push_back(c.out);
    for (auto& c : e.chains)
        all.push_back(c.bus);
    all.push_back(e.instrumentMaster);
    all.push_back(e.drumBus);
    for (auto* s : e.kit->sends)
        all.push_back(s);
    return all;
}

// Taking every reachable gain at once means a call that lands on the wrong node fails the
// comparison, just as a call that lands on none does.
std::vector<float> intrinsics(AudioEngine& e)
{
    std::vector<float> v;
    for (auto* g : reachable(e))
        v.push_back(g->gain.timeline.intrinsicValue());
    return v;
}

// The timeline's values over the first `quanta` quanta, read without rendering.
std::vector<float> timelineValues(AudioParam& p, int quanta)
{
    // With quanta = 30 this holds 30 × kQ values, and aValues fills quantum q starting at frame q
    // × kQ.
    std::vector<float> v(static_cast<std::size_t>(quanta * kQ));
    for (int q = 0; q < quanta; ++q)
        p.aValues(static_cast<std::uint64_t>(q * kQ), v.data() + q * kQ, kQ);
    return v;
}

TEST(EngineBridgeMix, GainReachesEachTargetWithItsIndexAndNothingElse)
{
    struct Case {
        const char* name;
        int target;
        int index;
        int reached; // position in reachable(), -1 for none
    };
    const Case cases[] = {
        {"slot out 0", 0, 0, 0},
        {"slot out 3", 0, 3, 3},
        {"slot bus 1", 1, 1, 5},
        {"slot bus 3", 1, 3, 7},
        {"instrument master ignores the index", 2, 99, 8},
        {"drum bus", 3, -5, 9},
        {"drum send 0", 4, 0, 10},
        {"drum send 10 is the last voice's", 4, 10, 20},
        {"slot out 4", 0, 4, -1},
        {"slot bus -1", 1, -1, -1},
        {"drum send 11", 4, 11, -1},
        {"target 5", 5, 0, -1},
        {"target -1", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig rig;
        std::vector<float> expected = intrinsics(*rig.engine);
        // 0.375 is exact in float, so exact equality still holds after the double argument is
        // narrowed.
        if (c.reached >= 0)
            expected[static_cast<std::size_t>(c.reached)] = 0.375f;
        // The raw int is cast straight to the enum, so targets outside the listed ones (5 and −1)
        // reach the bridge as well.
        rig.bridge.gain(static_cast<GainNode>(c.target), c.index, ParamOp::SetValue, 0.375, 0, 0);
        EXPECT_EQ(intrinsics(*rig.engine), expected);
    }
}

TEST(EngineBridgeMix, EachOpIsTheSameTimelineCallOnTheNode)
{
    using Call = std::function<void(AudioParam&)>;
    struct Case {
        const char* name;
        int op;
        double value, time, timeConstant;
        Call same; // the direct call the port should make; empty for none
    };
    const Case cases[] = {
        {"set value", 0, 0.3, 7.0, 1.0, [](AudioParam& p) { p.setValue(0.3f); }},
        {"set value at a time", 1, 0.3, 0.01, 1.0, [](AudioParam& p) { p.setValueAtTime(0.3f, 0.01); }},
        {"set target", 2, 0.1, 0.005, 0.02, [](AudioParam& p) { p.setTargetAtTime(0.1f, 0.005, 0.02); }},
        {"linear ramp", 3, 0.0, 0.05, 1.0, [](AudioParam& p) { p.linearRampToValueAtTime(0.0f, 0.05); }},
        {"cancel from a time", 4, 0.9, 0.02, 1.0, [](AudioParam& p) { p.cancelScheduledValues(0.02); }},
        {"the value narrowed to float", 1, 0.1, 0.0, 1.0,
         [](AudioParam& p) { p.setValueAtTime(static_cast<float>(0.1), 0.0); }},
        {"an unlisted op", 5, 0.3, 0.01, 1.0, {}},
        {"a negative op", -1, 0.3, 0.01, 1.0, {}},
        {"a value that is not a number", 1, kNaN, 0.01, 1.0, {}},
        {"an infinite value", 0, kInf, 0.0, 1.0, {}},
        {"a value beyond float", 3, 1e300, 0.05, 1.0, {}},
        {"an infinite time", 1, 0.3, kInf, 1.0, {}},
        {"cancel at a time that is not a number", 4, 0.0, kNaN, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig rig;
        // This engine is never given to the bridge; it only receives the direct call that each
        // case expects.
        AudioEngine ref(48000.0, 120.0);
        // A scheduled step at 30 ms gives the cancel something to remove.
        for (AudioEngine* e : {rig.engine.get(), &ref})
            e->chains[2].bus->gain.timeline.setValueAtTime(0.5f, 0.03);
        // The op is also passed as a raw int, so 5 and −1 reach the bridge too.
        rig.bridge.gain(GainNode::SlotBus, 2, static_cast<ParamOp>(c.op), c.value, c.time, c.timeConstant);
        // An empty call means the reference keeps only the 30 ms step, so the rig's timeline must
        // show that the bridge rejected the op.
        if (c.same)
            c.same(ref.chains[2].bus->gain.timeline);
        EXPECT_EQ(timelineValues(rig.engine->chains[2].bus->gain.timeline, 30),
                  timelineValues(ref.chains[2].bus->gain.timeline, 30));
    }
}

TEST(EngineBridgeMix, ASetTargetOnASlotBusApproachesItsTargetExponentially)
{
    BridgeRig rig;
    const double tau = 0.01;
    // Setting 0 first starts the curve at 0, so the expected curve is 1 − e^(−t/τ); at frame 480
    // (10 ms) that is about 0.632.
    rig.bridge.gain(GainNode::SlotBus, 1, ParamOp::SetValue, 0.0, 0, 0);
    rig.bridge.gain(GainNode::SlotBus, 1, ParamOp::SetTargetAtTime, 1.0, 0.0, tau);
    const std::vector<float> v = timelineValues(rig.engine->chains[1].bus->gain.timeline, 20);
    double worst = 0;
    for (std::size_t n = 0; n < v.size(); ++n) {
        // Frame n is converted to seconds at the rig's 48 kHz.
        const double t = static_cast<double>(n) / 48000.0;
        worst = std::max(worst, std::fabs(v[n] - (1.0 - std::exp(-t / tau))));
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(EngineBridgeMix, DrumEchoOpsReachTheTapeEchoAndAlwaysCopyTheTempo)
{
    using Call = std::function<void(tv8::mix::TapeEcho&)>;
    struct Case {
        const char* name;
        int op;
        double value;
        Call same;
    };
    const Case cases[] = {
        {"division", 0, 4.0, [](tv8::mix::TapeEcho& e) { e.setDivisionIndex(4.0); }},
        {"feedback", 1, 0.7, [](tv8::mix::TapeEcho& e) { e.setFeedback(0.7); }},
        {"tone", 2, 0.2, [](tv8::mix::TapeEcho& e) { e.setTone(0.2); }},
        {"wow", 3, 0.9, [](tv8::mix::TapeEcho& e) { e.setWow(0.9); }},
        {"wet", 4, 0.6, [](tv8::mix::TapeEcho& e) { e.setWet(0.6); }},
        {"apply time ignores the value", 5, 3.0, [](tv8::mix::TapeEcho& e) { e.applyTime(); }},
        {"panic reset ignores the value", 6, 3.0, [](tv8::mix::TapeEcho& e) { e.panicReset(); }},
        {"an unlisted op does nothing", 9, 3.0, [](tv8::mix::TapeEcho&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig rig;
        // The engine's bpm is read after the echo op alone, with no housekeeping in between, so
        // each op, the unlisted one too, must carry this tempo to the engine.
        rig.bridge.tempo(90);
        AudioEngine ref(48000.0, 120.0);
        // The reference gets bpm 90 directly, so any delay time the op derives from the tempo is
        // computed the same way on both engines.
        ref.bpm = 90;
        rig.bridge.drumEcho(static_cast<EchoOp>(c.op), c.value);
        c.same(*ref.echo);
        EXPECT_EQ(rig.engine->bpm, 90.0);
        const tv8::mix::TapeEcho& got = *rig.engine->echo;
        EXPECT_EQ(got.divisionIndex, ref.echo->divisionIndex);
        EXPECT_EQ(got.feedback, ref.echo->feedback);
        EXPECT_EQ(got.tone, ref.echo->tone);
        EXPECT_EQ(got.wow, ref.echo->wow);
        EXPECT_EQ(got.wet, ref.echo->wet);
        // The three timelines are compared over 8 quanta, on top of the five fields, so each op
        // must also schedule the same automation.
        EXPECT_EQ(timelineValues(got.delay->delayTime.timeline, 8),
                  timelineValues(ref.echo->delay->delayTime.timeline, 8));
        EXPECT_EQ(timelineValues(got.feedbackGainNode->gain.timeline, 8),
                  timelineValues(ref.echo->feedbackGainNode->gain.timeline, 8));
        EXPECT_EQ(timelineValues(got.wetGain->gain.timeline, 8),
                  timelineValues(ref.echo->wetGain->gain.timeline, 8));
    }
}

TEST(EngineBridgeMix, DrumSettingsAndHitsReachTheKit)
{
    BridgeRig rig;
    tv8::mix::DrumKit& kit = *rig.engine->kit;
    const tv8::mix::DrumParams p{0.7, -3, 0.2, 0.9, 0.45};
    // Voice 10 is the last of the eleven, and every field of the params is compared.
    rig.bridge.drumVoiceParams(10, p);
    const auto& got = kit.params[10];
    EXPECT_TRUE(got.level == p.level && got.tune == p.tune && got.tone == p.tone && got.decay == p.decay &&
                got.send == p.send);

    tv8::mix::DrumFmState fm = tv8::mix::drumFmDefaults(3);
    fm.engine = tv8::mix::kDrumHybrid;
    fm.blend = 0.25;
    rig.bridge.drumFmState(3, fm);
    EXPECT_EQ(kit.fm[3].engine, tv8::mix::kDrumHybrid);
    EXPECT_EQ(kit.fm[3].blend, 0.25);
    // The ratio is left at voice 3's defaults and must still arrive.
    EXPECT_EQ(kit.fm[3].ratio, fm.ratio);

    rig.bridge.drumHit(0, 0.01, 0.8);
    // A hit adds one entry to the kit's list of hits.
    EXPECT_EQ(kit.hits.size(), 1u);

    rig.bridge.drumChip({true, 0.1, 0.9, 0.4});
    EXPECT_TRUE(kit.chip.on);
    EXPECT_EQ(kit.chip.bits, 0.9);
}

TEST(EngineBridgeMix, ASleepingChainFallsSilentFromTheNextQuantumThatGetsTheGraphLock)
{
    BridgeRig rig;
    rig.bridge.synthPost(1, SlotMessage{SlotMessage::NoteOn, 57, 1.0, 0.0});
    rig.render(30);
    ASSERT_GE(tv8test::firstSound(rig.left), 0);

    // The note posted above has no off yet, so only the sleep can silence slot 1.
    rig.bridge.chainAwake(1, false);
    // Another editor holds the graph mutex for one quantum: the audio side
    // keeps the graph as it was and the slot still sounds.
    std::mutex& graphMutex = rig.engine->graph.mutex();
    // Handshake: 1 means the holder has the lock, 2 means the main thread has rendered the held
    // quantum and the holder may let go.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        std::lock_guard<std::mutex> lock(graphMutex);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    // Rendering before the holder has taken the lock would not test the held case.
    while (stage.load() != 1)
        std::this_thread::yield();
    // rig.left grows with each render, so its size marks where the held quantum's output begins.
    const std::size_t heldQuantum = rig.left.size();
    rig.render(1);
    stage = 2;
    holder.join();
    const std::size_t freeQuantum = rig.left.size();
    rig.render(10);

    // The mixer output lags its input by the limiter's 288 frames.
    bool soundDuringHold = false;
    // The window is shifted by the limiter's 288 frames, so it covers what the held quantum
    // actually put out.
    for (std::size_t i = heldQuantum + 288; i < freeQuantum + 288; ++i)
        soundDuringHold = soundDuringHold || rig.left[i] != 0.0f;
    EXPECT_TRUE(soundDuringHold);
    // Silence must begin exactly with the first quantum rendered after the lock was released.
    EXPECT_EQ(tv8test::firstSound(rig.left, static_cast<long>(freeQuantum + 288)), -1);

    // Waking the chain brings the still-held note back within four quanta.
    rig.bridge.chainAwake(1, true);
    rig.render(4);
    EXPECT_GE(tv8test::firstSound(rig.left, static_cast<long>(freeQuantum + 288)), 0);
}

} // namespace
