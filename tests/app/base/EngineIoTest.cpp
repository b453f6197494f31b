/*
 * Checks the engine output ports. NullIo takes every call without effect and answers fixed values:
 * 48000 Hz, time 0, not sleeping when stopped, and -1e9 for the last post. The test ports read
 * their clock from an EventLoop: LoopClockIo always does, and RecordingIo does once a loop is
 * attached. RecordingIo also logs each call with all its arguments as text.
 */
#include "app/base/EngineIo.h"
#include "support/LoopClockIo.h"
#include "support/RecordingIo.h"

#include <gtest/gtest.h>

namespace {

using namespace tv8::app;

TEST(NullIo, AnswersNeutrallyAndIgnoresEveryCall)
{
    NullIo io;
    int woken = 0;
    // The counter proves that none of the calls below makes NullIo wake a chain.
    io.chainWake = [&](int) { ++woken; };
    io.synthPost(0, SlotMessage{SlotMessage::NoteOn, 60, 1.0, 0.5});
    io.gain(GainNode::SlotBus, 0, ParamOp::SetValue, 0.5, 0, 0);
    io.drumEcho(EchoOp::Wet, 1);
    io.drumHit(0, 0, 1);
    io.drumVoiceParams(0, {});
    io.drumFmState(0, {});
    io.drumChip({});
    io.chainAwake(0, false);
    io.housekeeping(1);
    io.tempo(90);
    EXPECT_EQ(io.sampleRate(), 48000.0);
    EXPECT_EQ(io.currentTime(), 0.0);
    EXPECT_FALSE(io.sleepsWhenStopped());
    // Slots on and past both ends of 0..3 get the same treatment and the same -1e9 answer.
    for (int slot : {-1, 0, 3, 4}) {
        io.slotSound(slot, {}, {}, {});
        io.slotReverb(slot, {});
        io.slotPads(slot, {});
        io.slotDelayTime(slot, "vudid", 0.25);
        EXPECT_EQ(io.lastPost(slot), -1e9) << slot;
    }
    EXPECT_EQ(woken, 0);
}

TEST(TestPorts, ClockFollowsTheLoopAndTheRecorderKeepsEveryArgument)
{
    EventLoop loop;
    tv8test::LoopClockIo clock(loop);
    loop.advanceTo(2500);
    // The loop counts milliseconds, so a now of 2500 reads as 2.5 seconds.
    EXPECT_EQ(clock.currentTime(), 2.5);

    tv8test::RecordingIo rec;
    rec.time = 0.25;
    EXPECT_EQ(rec.currentTime(), 0.25);
    rec.loop = &loop;
    // The fixed time 0.25 is used only until a loop is attached; after that the loop's clock wins.
    EXPECT_EQ(rec.currentTime(), 2.5);
    rec.synthPost(2, SlotMessage{SlotMessage::PitchBend, 0, -0.5, 1.125});
    rec.gain(GainNode::DrumSend, 10, ParamOp::SetTargetAtTime, 0.3, 2, 0.01);
    rec.drumEcho(static_cast<EchoOp>(9), 4);
    rec.drumHit(3, 1.5, 0.75);
    rec.drumChip({true, 0.5, 0.25, 1});
    rec.chainAwake(1, false);
    EXPECT_EQ(rec.lastPost(1), -1e9);
    // Enums and bools are logged as numbers, for example PitchBend as 5, DrumSend as 4,
    // SetTargetAtTime as 2 and false as 0. The lastPost query is itself recorded as a call.
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{
                               "synthPost(2,5,0,-0.5,1.125)",
                               "gain(4,10,2,0.3,2,0.01)",
                               "drumEcho(9,4)",
                               "drumHit(3,1.5,0.75)",
                               "drumChip(1,0.5,0.25,1)",
                               "chainAwake(1,0)",
                               "lastPost(1)",
                           }));
    // of() picks out the logged calls of one name.
    EXPECT_EQ(rec.of("drumHit").size(), 1u);
}

} // namespace
