/*
 * Checks how the sequencer state turns into JSON. Stringify with indent 0 gives one compact line
 * with a fixed member order. An empty queued sequence is written as null, while an empty pending
 * entry is left out. A fresh song's initial state carries the sequence number and running flag it
 * was given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Json.h"
#include "model/Pattern.h"
#include "model/SeqCore.h"

using namespace tv8::seq;

TEST(SeqJson, EngineStateText) {
    EngineState s;
    s.playback = Playback{3, 7, 12, 1, std::nullopt, std::nullopt};
    s.gate = Gate{true, 2.5};
    s.clockDivider = ClockDivider{4};
    s.running = true;
    EXPECT_EQ(tv8::json::stringify(toJson(s), 0),
              R"({"playback":{"currentSequenceNumber":3,"n":7,"currentStepIndex":12,"passesPlayed":1,)"
              R"("queuedSequence":null},"gate":{"gateOn":true,"gateTimeCount":2.5},)"
              R"("clockDivider":{"divCount":4},"running":true})");

    // Setting both optionals makes pendingEnter appear right after queuedSequence, and a whole
    // gateTimeCount prints as 0 with no fraction.
    s.playback.queuedSequence = 5;
    s.playback.pendingEnter = 9;
    s.playback.n = -1;
    s.gate = Gate{false, 0};
    s.running = false;
    EXPECT_EQ(tv8::json::stringify(toJson(s), 0),
              R"({"playback":{"currentSequenceNumber":3,"n":-1,"currentStepIndex":12,"passesPlayed":1,)"
              R"("queuedSequence":5,"pendingEnter":9},"gate":{"gateOn":false,"gateTimeCount":0},)"
              R"("clockDivider":{"divCount":4},"running":false})");
}

TEST(SeqJson, InitialStateOfAFreshSong) {
    tv8::seq::Song song = tv8::model::freshSet();
    const tv8::json::Value v = toJson(seqInitialState(song, 2, true));
    const tv8::json::Value* pb = v.get("playback");
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->get("currentSequenceNumber")->num, 2);
    EXPECT_EQ(pb->get("queuedSequence")->kind, tv8::json::Kind::Null);
    // get gives nullptr for an absent member, unlike queuedSequence, which is present with the
    // null kind.
    EXPECT_EQ(pb->get("pendingEnter"), nullptr);
    EXPECT_TRUE(v.get("running")->b);
}
