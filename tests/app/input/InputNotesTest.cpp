// Note playing: scale snapping, the messages a slot's notes turn into on the transport's
// ticks (notes read from JSON, damaged ones too), silenced slots and the release of all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/TransportTestUtil.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/slots/Mix.h"
#include "model/Json.h"
#include "model/NotePitch.h"
#include "model/PatternJson.h"

using tv8::app::SlotMessage;
using tv8test::TransportRig;
using tv8test::note;

namespace {

// At 120 beats a minute a beat is 0.5 s, split into 24 ticks, so a tick is 1/48 s and a step of
// six ticks is 0.125 s. Every expected message time adds kLead to the time of its tick.
constexpr double kTick = 60.0 / 120 / 24;
constexpr double kStep = 6 * kTick;
constexpr double kLead = 0.03;

// These are the four numbers of one posted slot message. kind is compared against SlotMessage
// values.
struct Msg {
    double kind, note, value, time;
};

// Notes of a JSON array, read as a file reader reads them.
std::vector<tv8::model::Note> readNotes(const std::string& text)
{
    // EXPECT rather than ASSERT: a parse or read failure is reported, but the notes are still
    // returned, so damaged values reach putNote.
    tv8::json::Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(text, v, &error)) << error;
    std::vector<tv8::model::Note> out;
    for (const auto& e : v.arr) {
        tv8::model::Note n;
        EXPECT_TRUE(tv8::model::fromJson(e, n));
        out.push_back(n);
    }
    return out;
}

// Note ons and offs posted to the slot.
std::vector<Msg> noteMessages(const TransportRig& rig, int slot)
{
    std::vector<Msg> out;
    // Only note-ons and note-offs are kept. Any other message posted to the slot is dropped.
    for (const auto& m : rig.posts(slot))
        if (m[0] == static_cast<double>(SlotMessage::NoteOn) || m[0] == static_cast<double>(SlotMessage::NoteOff))
            out.push_back({m[0], m[1], m[2], m[3]});
    return out;
}

} // namespace

// 61 lies midway between 60 and 62, both tones of scale 1, so it snaps to the lower, 60. -2 lies
// midway between -3 and -1 and snaps to -3, so snapping also works below zero. Scale values 0,
// 1.5, 99, NaN and 1e300 leave the pitch as it is.
TEST(InputNotes, ScaleSnappingTakesTheNearestToneAndTheLowerOnATie)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double pitch, scale, expect;
    };
    const Case cases[] = {
        {61, 1, 60},   {66, 1, 65},  {60.5, 1, 60.5}, {61, 0, 61},      {64, 1, 64},
        {-1, 1, -1},   {-2, 1, -3},  {61, 1.5, 61},   {61, 99, 61},     {61, nan, 61},
        {61, 1e300, 61}, {70, 2, 70}, {71, 2, 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tv8::model::tv8ScaleQ(c.pitch, c.scale), c.expect) << c.pitch << " in scale " << c.scale;
    EXPECT_TRUE(std::isnan(tv8::model::tv8ScaleQ(nan, 1)));
}

TEST(InputNotes, NotesOfAPatternBecomeTimedMessagesOnTheTicks)
{
    // sub is a quarter of kStep (0.125 / 4), one hit of a 4-ratchet. Each hit ends gap (1/128 s)
    // before the next starts; the last hit ends at the step's end.
    const double sub = 0.03125, gap = 0.0078125;
    struct Case {
        const char* name;
        const char* notes;
        std::vector<Msg> expect;
    };
    const Case cases[] = {
        {"a step note sounds on its step and ends six ticks later",
         R"([{"s":2,"l":1,"p":60,"v":1}])",
         {{0, 60, 1, 2 * kStep + kLead}, {1, 60, 0, 3 * kStep + kLead}}},
        {"velocity 0.5 is 64 of 127", R"([{"s":0,"l":1,"p":60,"v":0.5}])",
         {{0, 60, 64.0 / 127, kLead}, {1, 60, 0, kStep + kLead}}},
        {"velocity 0 still starts the note (the slot plays it softest)", R"([{"s":0,"l":1,"p":60,"v":0}])",
         {{0, 60, 0, kLead}, {1, 60, 0, kStep + kLead}}},
        {"a timed note starts inside its step and carries its own end",
         R"([{"s":2.5,"l":1,"p":60,"v":1}])",
         {{0, 60, 1, 2 * kStep + kLead + 0.0625}, {1, 60, 0, 2 * kStep + kLead + 0.0625 + 0.121}}},
        {"a ratchet of 4 splits the step", R"([{"s":0,"l":1,"p":60,"v":1,"r":4}])",
         {{0, 60, 1, kLead},
          {1, 60, 0, kLead + sub - gap},
          {0, 60, 1, kLead + sub},
          {1, 60, 0, kLead + 2 * sub - gap},
          {0, 60, 1, kLead + 2 * sub},
          {1, 60, 0, kLead + 3 * sub - gap},
          {0, 60, 1, kLead + 3 * sub},
          {1, 60, 0, kStep + kLead}}},
        {"a repeated pitch retriggers", R"([{"s":0,"l":2,"p":60,"v":1},{"s":1,"l":1,"p":60,"v":1}])",
         {{0, 60, 1, kLead}, {1, 60, 0, kStep + kLead}, {0, 60, 1, kStep + kLead}, {1, 60, 0, 2 * kStep + kLead}}},
        {"a note still being recorded is skipped", R"([{"s":0,"l":1,"p":60,"v":1,"rec":true}])", {}},
        {"an infinite pitch is skipped", R"([{"s":0,"l":1,"p":1e999,"v":1},{"s":0,"l":1,"p":5e9,"v":1}])", {}},
        {"an infinite length counts as one step", R"([{"s":0,"l":1e999,"p":60,"v":1}])",
         {{0, 60, 1, kLead}, {1, 60, 0, kStep + kLead}}},
        {"an infinite ratchet plays no extra hits", R"([{"s":0,"l":1,"p":60,"v":1,"r":1e999}])",
         {{0, 60, 1, kLead}, {1, 60, 0, kStep + kLead}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps messages from one case out of the next.
        TransportRig rig;
        auto& hub = rig.make();
        for (const auto& n : readNotes(c.notes))
            hub.edit().putNote(1, 1, n);
        hub.startSequencer();
        // 1000 * 4 * kStep is four steps in milliseconds (500). One less stops just before the
        // fifth tick, so each case sees a single pass of steps 0..3.
        rig.run(1000 * 4 * kStep - 1);
        const auto got = noteMessages(rig, 1);
        ASSERT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].kind, c.expect[i].kind);
            EXPECT_EQ(got[i].note, c.expect[i].note);
            // The tolerances allow for floating-point sums of kStep, kLead and sub.
            EXPECT_NEAR(got[i].value, c.expect[i].value, 1e-15);
            EXPECT_NEAR(got[i].time, c.expect[i].time, 1e-12);
        }
    }
}

// r = 1e9 yields exactly 64 note-ons. Running only 10 ms still finds all 64, so every hit is
// posted on the first tick with its own future time.
TEST(InputNotes, AHugeRatchetIsCappedAt64Hits)
{
    TransportRig rig;
    auto& hub = rig.make();
    for (const auto& n : readNotes(R"([{"s":0,"l":1,"p":60,"v":1,"r":1e9}])"))
        hub.edit().putNote(2, 1, n);
    hub.startSequencer();
    rig.run(10);
    int ons = 0;
    for (const auto& m : noteMessages(rig, 2))
        ons += m.kind == static_cast<double>(SlotMessage::NoteOn);
    EXPECT_EQ(ons, 64);
}

TEST(InputNotes, AStepNoteWithLengthTwoLastsTwoStepsWhateverTheStepLengths)
{
    TransportRig rig;
    auto& hub = rig.make();
    rig.pattern(3, 1).stepLength.fill(3); // the slot's own step lengths do not move its notes' ends
    hub.edit().putNote(3, 1, note(0, 50, 2));
    hub.startSequencer();
    rig.run(1000 * 4 * kStep);
    const auto got = noteMessages(rig, 3);
    ASSERT_EQ(got.size(), 2u);
    // A length of 2 ends after two steps of six ticks, so 12 ticks plus the lead, even with every
    // step length set to 3.
    EXPECT_NEAR(got[1].time, 12 * kTick + kLead, 1e-12);
}

// Note 60 (length 4) starts at step 0. Muting at 200 ms falls before the tick that would start 62
// at step 2. Clearing played and the port calls leaves only what happens after the mute, which is
// 60's note-off at step 4.
TEST(InputNotes, ASilencedSlotStartsNothingButStillReleases)
{
    TransportRig rig;
    auto& hub = rig.make();
    hub.edit().putNote(1, 1, note(0, 60, 4));
    hub.edit().putNote(1, 1, note(2, 62, 1));
    hub.startSequencer();
    rig.run(200);
    hub.mix().setSlotMute(1, true);
    rig.played.clear();
    rig.port.calls.clear();
    rig.run(1000 * 5 * kStep - 200);

    const auto got = noteMessages(rig, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, SlotMessage::NoteOff);
    EXPECT_NEAR(got[0].time, 4 * kStep + kLead, 1e-12);
    // The muted note is not even recorded as played.
    for (const auto& e : rig.playedOf(0))
        EXPECT_NE(e.note, 62);
}

TEST(InputNotes, PrimitivesRecordAlwaysAndPostOnlyToAReadySlot)
{
    TransportRig rig;
    auto& hub = rig.make();
    // The clock at 1500 shows up as a played time of 1.5.
    rig.loop.advanceTo(1500);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    hub.input().tv8SlotNoteOnTo(0, 60, 100, std::nullopt); // before audio: recorded only
    EXPECT_TRUE(rig.port.of("synthPost").empty());
    ASSERT_EQ(rig.played.size(), 1u);
    EXPECT_EQ(rig.played[0].time, 1.5);
    EXPECT_EQ(rig.played[0].value, 100);

    hub.startAudio();
    rig.port.calls.clear();
    // A velocity of 300 is posted as 1. A NaN velocity is passed on as NaN with time 0, and a NaN
    // time is passed on as NaN.
    hub.input().tv8SlotNoteOnTo(0, 60, 300, 2.0);
    hub.input().tv8SlotNoteOnTo(0, 61, nan, std::nullopt);
    hub.input().tv8SlotNoteOnTo(0, 62, 50, nan);
    // The released pitch 63.9 is posted as 63.
    hub.input().tv8SlotNoteRelease(0, tv8::app::Sounding{63.9, 1}, std::nullopt);
    hub.input().tv8SlotNoteOff(0, 4.0);
    hub.input().tv8SlotNoteOnTo(7, 60, 100, 1.0); // no such slot
    const auto posts = rig.posts(0);
    ASSERT_EQ(posts.size(), 5u);
    EXPECT_EQ(posts[0], (std::vector<double>{SlotMessage::NoteOn, 60, 1, 2}));
    EXPECT_TRUE(std::isnan(posts[1][2]));
    EXPECT_EQ(posts[1][3], 0);
    EXPECT_TRUE(std::isnan(posts[2][3]));
    EXPECT_EQ(posts[3], (std::vector<double>{SlotMessage::NoteOff, 63, 0, 0}));
    EXPECT_EQ(posts[4], (std::vector<double>{SlotMessage::AllNotesOff, 0, 0, 4}));
    EXPECT_EQ(rig.played.size(), 6u);
}

// Release goes in reverse of the sounding list: 67.5 (posted as 67), then 64, then 60, each at
// time 0. Afterwards prob is either gone or has no counts.
TEST(InputNotes, ReleasingAllSoundingEndsTheLastStartedFirstAndResetsProb)
{
    TransportRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    auto& slot = hub.slots[2];
    slot.sounding = {{60, 5}, {64, 5}, {67.5, 2}};
    slot.prob.emplace();
    auto kept = std::make_shared<tv8::model::Note>();
    slot.prob->counts[kept] = 3;
    rig.port.calls.clear();
    hub.input().tv8ReleaseAllSounding();
    EXPECT_TRUE(slot.sounding.empty());
    EXPECT_TRUE(!slot.prob || slot.prob->counts.empty());
    const auto posts = rig.posts(2);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0][1], 67);
    EXPECT_EQ(posts[1][1], 64);
    EXPECT_EQ(posts[2][1], 60);
    for (const auto& m : posts)
        EXPECT_EQ(m[3], 0);
}
