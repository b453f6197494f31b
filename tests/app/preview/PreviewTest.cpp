// Preview player in loop time: the phrases' pitches and times at two tempos, the base note
// by slot role, clicks that stop and switch, the octave setting and a stop with nothing on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/LiveInputTestUtil.h"
#include "app/base/Knobs.h"
#include "app/preview/Preview.h"
#include "app/transport/Tempo.h"
#include "model/Json.h"

using tv8test::LiveRig;

namespace {

// "on@ms:pitch" and "off@ms:pitch" from the key notifications, which the live note path
// sends for every preview note.
std::vector<std::string> noteLog(const tv8test::LiveHooks& hooks)
{
    std::vector<std::string> out;
    for (const auto& e : hooks.of("key"))
        out.push_back(std::string(e.on ? "on@" : "off@") + tv8::json::jsNumber(e.ms) + ":" + std::to_string(e.note));
    return out;
}

// The pitches switched on, in order.
std::vector<int> onPitches(const tv8test::LiveHooks& hooks)
{
    std::vector<int> out;
    for (const auto& e : hooks.of("key"))
        if (e.on)
            out.push_back(e.note);
    return out;
}

} // namespace

TEST(Preview, TheSimpleArpOnBassAt120Bpm)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.preview().previewClick("arp"); // starts audio too
    EXPECT_TRUE(hub.audioStarted);
    EXPECT_EQ(hub.preview().playing(), "arp");
    rig.port.calls.clear();
    rig.loop.advanceTo(1004);
    EXPECT_EQ(noteLog(rig.hooks),
              (std::vector<std::string>{"on@0:48", "off@225:48", "on@250:55", "off@475:55", "on@500:60", "off@725:60",
                                        "on@750:55", "off@975:55"}));
    EXPECT_EQ(rig.port.texts("synthPost").front(), "synthPost(0,0,48,0.7874015748031497,0)");
    EXPECT_EQ(hub.preview().playing(), "arp");
    EXPECT_TRUE(hub.preview().held().empty());
    rig.loop.advanceTo(1005);
    EXPECT_EQ(hub.preview().playing(), "");
}

TEST(Preview, At220BpmAStepLasts68MsAndAMusicalArpNote61Ms)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.knobs().setKnobById("knobTempo", 220);
    hub.startAudio();
    hub.preview().playPreview("arp", true);
    rig.loop.advanceTo(100000);
    const auto keys = rig.hooks.of("key");
    ASSERT_EQ(keys.size(), 64u);
    EXPECT_NEAR(keys[2].ms - keys[0].ms, 68.18, 0.005); // one step
    EXPECT_NEAR(keys[1].ms - keys[0].ms, 61.36, 0.005); // 0.9 of it, above the 40 ms floor
    // Chord VI on steps 8 to 15, from the BASS base 36 + 12.
    const std::vector<int> pitches = onPitches(rig.hooks);
    EXPECT_EQ(std::vector<int>(pitches.begin() + 8, pitches.begin() + 16),
              (std::vector<int>{44, 48, 51, 56, 51, 48, 44, 48}));
    EXPECT_EQ(std::vector<int>(pitches.begin(), pitches.begin() + 8),
              (std::vector<int>{48, 51, 55, 60, 55, 51, 48, 51}));
}

TEST(Preview, TheFortyMsFloorHoldsShortNotes)
{
    // The MUSICAL arp's one-step notes at 220 BPM are 61 ms; a tempo knob beyond its
    // range is clamped, so the floor is reached only through a faster hub tempo.
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    hub.tempo().putTempo(400); // a step of 37.5 ms: 0.9 of it is 33.75, below the floor
    hub.preview().playPreview("arp", true);
    rig.loop.advanceTo(100000);
    const auto keys = rig.hooks.of("key");
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(noteLog(rig.hooks)[0], "on@0:48");
    EXPECT_EQ(noteLog(rig.hooks)[1], "on@37.5:51");
    EXPECT_EQ(noteLog(rig.hooks)[2], "off@40:48");
}

TEST(Preview, TheBaseNoteFollowsTheSlotRoleExceptForChords)
{
    const struct {
        const char* name;
        int slot;
        const char* role;
        const char* phrase;
        std::vector<int> first;
    } cases[] = {
        {"bass melody", 0, "BASS", "melody", {36}},
        {"lead in any case", 2, "lEaD", "melody", {60}},
        {"leads is not lead", 2, "leads", "melody", {48}},
        {"pad", 3, "PAD", "arp", {48}},
        {"chord on bass", 0, "BASS", "chord", {48, 51, 55}},
        {"chord on lead", 2, "LEAD", "chord", {48, 51, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRig rig;
        auto& hub = rig.make();
        hub.startAudio();
        hub.selectSlot(c.slot);
        hub.slots[static_cast<std::size_t>(c.slot)].name = c.role;
        hub.preview().setPreviewOctave(0);
        rig.port.calls.clear();
        hub.preview().playPreview(c.phrase, false);
        rig.loop.advanceTo(rig.loop.now); // the notes due now
        EXPECT_EQ(onPitches(rig.hooks), c.first);
        std::vector<std::string> posted;
        for (int p : c.first)
            posted.push_back("synthPost(" + std::to_string(c.slot) + ",0," + std::to_string(p) +
                             ",0.7874015748031497,0)");
        EXPECT_EQ(rig.port.texts("synthPost"), posted);
    }
}

TEST(Preview, TheSimpleChordSoundsNineHundredMsTogether)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    hub.preview().setPreviewOctave(0);
    hub.preview().playPreview("chord", false);
    rig.loop.advanceTo(5000);
    EXPECT_EQ(noteLog(rig.hooks), (std::vector<std::string>{"on@0:48", "on@0:51", "on@0:55", "off@900:48",
                                                            "off@900:51", "off@900:55"}));
}

TEST(Preview, ClicksStopTheSamePhraseAndSwitchToAnother)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.preview().previewClick("arp");
    rig.loop.advanceTo(300); // 55 held
    EXPECT_EQ(hub.preview().held(), std::vector<int>{55});
    rig.port.calls.clear();
    hub.preview().previewClick("arp");
    EXPECT_EQ(hub.preview().playing(), "");
    EXPECT_TRUE(hub.preview().timers().empty());
    EXPECT_TRUE(hub.preview().held().empty());
    EXPECT_EQ(rig.port.texts("synthPost"), std::vector<std::string>{"synthPost(0,1,55,0,0)"});
    const std::size_t keys = rig.hooks.of("key").size();
    rig.loop.advanceTo(3000);
    EXPECT_EQ(rig.hooks.of("key").size(), keys); // nothing more plays

    hub.preview().previewClick("arp");
    rig.loop.advanceTo(3300);
    rig.port.calls.clear();
    hub.preview().previewClick("melody");
    EXPECT_EQ(hub.preview().playing(), "melody");
    // The arp's held note released, then the melody's first note at once.
    rig.loop.advanceTo(3300);
    EXPECT_EQ(rig.port.texts("synthPost"),
              (std::vector<std::string>{"synthPost(0,1,55,0,0)", "synthPost(0,0,48,0.7874015748031497,0)"}));

    // A name that is not a phrase only stops.
    hub.preview().playPreview("bassline", false);
    EXPECT_EQ(hub.preview().playing(), "");
    EXPECT_TRUE(hub.preview().timers().empty());
}

TEST(Preview, TheOctaveClampsAndRestartsOnlyWhenItChanges)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.preview().setPreviewOctave(5);
    EXPECT_EQ(hub.preview().octave(), 3);
    hub.preview().setPreviewOctave(-7);
    EXPECT_EQ(hub.preview().octave(), -2);
    hub.preview().setPreviewOctave(1);

    hub.preview().previewClick("melody");
    rig.loop.advanceTo(100);
    const auto timers = hub.preview().timers();
    rig.port.calls.clear();
    hub.preview().setPreviewOctave(1);
    EXPECT_EQ(hub.preview().timers(), timers);
    EXPECT_TRUE(rig.port.calls.empty());

    hub.preview().setPreviewOctave(2);
    EXPECT_EQ(hub.preview().playing(), "melody");
    rig.loop.advanceTo(100);
    // The held note released and the phrase again from its start, an octave up.
    EXPECT_EQ(rig.port.texts("synthPost"),
              (std::vector<std::string>{"synthPost(0,1,48,0,0)", "synthPost(0,0,60,0.7874015748031497,0)"}));
}

TEST(Preview, StoppingWithNothingPlayingChangesNothing)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.port.calls.clear();
    const std::size_t timers = rig.loop.timers.size();
    hub.preview().stopPreview();
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_TRUE(rig.hooks.log.empty());
    EXPECT_EQ(rig.loop.timers.size(), timers);
}
