// The hub's construction, its timers, the start of audio and a new engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Random.h"
#include "app/drums/Drums.h"
#include "app/files/Files.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"

using tv8test::HubRig;

// Building the hub must leave the port untouched. No call is recorded, audio is not started and no
// chain-wake callback is installed, yet the UI hooks see renderAll exactly once.
TEST(TavrinLife, ConstructionSendsNothingToThePort)
{
    HubRig rig;
    auto& hub = rig.make();
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_FALSE(hub.audioStarted);
    EXPECT_FALSE(static_cast<bool>(rig.port.chainWake));
    EXPECT_EQ(rig.hooks.count["renderAll"], 1);
}

TEST(TavrinLife, ConstructionBuildsFourSlotsOfFreshPatternsAndTheDefaults)
{
    HubRig rig;
    auto& hub = rig.make();
    // Slot ids run 1 to 4 while the index runs 0 to 3. Each slot gets its own 16 patterns, at full
    // volume and with no sets state yet.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& slot = hub.slots[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.id, i + 1);
        ASSERT_EQ(slot.song.size(), 16u);
        // The pattern at index 3 has a next of 4, one more than its own index.
        EXPECT_EQ(slot.song[3]->next, 4);
        EXPECT_EQ(slot.volume, 1.0);
        EXPECT_FALSE(slot.sets.has_value());
    }
    // Different pointers mean the slots share no pattern objects, so editing one slot's song
    // cannot change another's.
    EXPECT_NE(hub.slots[0].song[0], hub.slots[1].song[0]);
    // viewSong points at slot 0's song vector itself, not at a copy, so the view follows later
    // edits to that slot.
    EXPECT_EQ(hub.viewSong, &hub.slots[0].song);
    EXPECT_EQ(hub.activeSlot, 0);
    EXPECT_EQ(hub.tempo().bpm(), 120);
    EXPECT_EQ(hub.tempo().clockDiv(), 6);
    EXPECT_EQ(hub.selection().loopLo(), 1);
    EXPECT_EQ(hub.selection().loopHi(), 16);
    EXPECT_EQ(hub.input().recMode(), "overdub");
    EXPECT_TRUE(hub.input().recQuantize());
    EXPECT_EQ(hub.drums().kitName(), "Tavrin");
    EXPECT_EQ(hub.panel().instrumentMaster(), 100);
    EXPECT_EQ(hub.drums().drumVolume(), 70);
    EXPECT_EQ(hub.files().meta().name, "Untitled");
    EXPECT_EQ(hub.sets().developAmount(), 25);
    EXPECT_EQ(hub.sets().developEnergy()[15], 50);
    // Drum voice 10 starts with exactly the FM values from drumFmDefaults and on the FM engine.
    EXPECT_EQ(hub.drums().fm()[10].fmAmt, tv8::mix::drumFmDefaults(10).fmAmt);
    EXPECT_EQ(hub.drums().fm()[10].engine, tv8::mix::kDrumFm);
    EXPECT_FALSE(hub.transport().hasPlayhead());
    EXPECT_FALSE(hub.transport().playing());
}

// Each case stores only the texts it names before make(). Tempo is clamped to 40..220, so 300
// gives 220 and 12 gives 40. " 98.5bpm" keeps its leading number despite the space and trailing
// text. Text with no number, or an infinite value, keeps 120 rather than being clamped. Only a
// known division is taken: 8 is accepted, while 5 and x keep 6.
TEST(TavrinLife, TempoAndClockDivisionStartFromTheStore)
{
    const struct {
        const char* name;
        const char* tempo;      // null: not stored
        const char* division;   // null: not stored
        double bpm;
        double clockDiv;
    } cases[] = {
        {"nothing stored", nullptr, nullptr, 120, 6},
        {"a tempo above the range is clamped", "300", nullptr, 220, 6},
        {"a tempo below the range is clamped", "12", nullptr, 40, 6},
        {"a stored tempo with trailing text", " 98.5bpm", nullptr, 98.5, 6},
        {"a tempo that is no number keeps the default", "fast", nullptr, 120, 6},
        {"an infinite tempo keeps the default", "-Infinity", nullptr, 120, 6},
        {"a known division is taken", nullptr, "8", 120, 8},
        {"an unknown division keeps 6", nullptr, "5", 120, 6},
        {"a division that is no number keeps 6", nullptr, "x", 120, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case keeps stored items from leaking into the next case.
        HubRig rig;
        if (c.tempo)
            rig.store.setItem("v3-bench:seqTempo", c.tempo);
        if (c.division)
            rig.store.setItem("v3-bench:seqClockDiv", c.division);
        auto& hub = rig.make();
        EXPECT_EQ(hub.tempo().bpm(), c.bpm);
        EXPECT_EQ(hub.tempo().clockDiv(), c.clockDiv);
        // ASSERT stops the case here so the next line never dereferences a null knob.
        ASSERT_NE(hub.knobs().knob("knobTempo"), nullptr);
        EXPECT_EQ(hub.knobs().knob("knobTempo")->value, c.bpm);
    }
}

TEST(TavrinLife, TheTempoKnobSetsPersistsAndShowsTheTempo)
{
    HubRig rig;
    auto& hub = rig.make();
    tv8::app::Knob* k = hub.knobs().knob("knobTempo");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->min, 40);
    EXPECT_EQ(k->max, 220);
    EXPECT_EQ(k->step, 0);
    // The label rounds half up to a whole number, giving 120 and 119, while the tempo itself keeps
    // fractions, as 133.25 shows.
    EXPECT_EQ(k->format(119.5), "120 BPM");
    EXPECT_EQ(k->format(119.49), "119 BPM");
    hub.knobs().setKnobById("knobTempo", 133.25);
    EXPECT_EQ(hub.tempo().bpm(), 133.25);
    // Setting the knob writes the tempo straight to the store as plain text.
    EXPECT_EQ(rig.store.getItem("v3-bench:seqTempo"), "133.25");
    // A value above the knob's max is clamped to 220 before it reaches the tempo and the store.
    k->set(500, false);
    EXPECT_EQ(hub.tempo().bpm(), 220);
    EXPECT_EQ(rig.store.getItem("v3-bench:seqTempo"), "220");
}

TEST(TavrinLife, TheSessionSaveRunsFirstAt5000MsAndTheSleepCheckEvery300)
{
    HubRig rig;
    auto& hub = rig.make();
    // Construction schedules exactly two timers. In iteration order the first is the session save,
    // due at 5000 and repeating every 5000, and the second is the sleep check, due at 300 and
    // repeating every 300.
    ASSERT_EQ(rig.loop.timers.size(), 2u);
    std::vector<double> due;
    for (const auto& [id, t] : rig.loop.timers)
        due.push_back(t.due);
    EXPECT_EQ(due, (std::vector<double>{5000, 300}));
    EXPECT_EQ(rig.loop.timers.begin()->second.interval, 5000);
    EXPECT_EQ(std::next(rig.loop.timers.begin())->second.interval, 300);

    const std::string key = tv8::app::Files::sessionStoreKey();
    EXPECT_EQ(key, "v3-bench:tavrin8.session");
    // One millisecond before the first save nothing is stored; at 5000 the session appears under
    // its key.
    rig.loop.advanceTo(4999);
    EXPECT_FALSE(rig.store.getItem(key).has_value());
    rig.loop.advanceTo(5000);
    EXPECT_TRUE(rig.store.getItem(key).has_value());

    // With a writer installed the document goes to it instead of the store.
    int handed = 0;
    hub.files().setSessionWriter([&](tv8::json::Value doc) {
        ++handed;
        EXPECT_EQ(tv8::json::stringify(doc, 0), tv8::json::stringify(hub.files().sessionToJson(), 0));
    });
    // The key is removed first, so its absence after the 10000 firing proves the writer replaced
    // the store rather than adding to it.
    rig.store.removeItem(key);
    rig.loop.advanceTo(10000);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(rig.store.getItem(key).has_value());
    // Nothing is saved while sounds are being re-applied.
    hub.slotSounds().setApplyingSounds(true);
    rig.loop.advanceTo(15000);
    EXPECT_EQ(handed, 1);
}

TEST(TavrinLife, AHubGivenARandomSourceNeverOpensTheRandomDevice)
{
    // deviceSeedCount counts how often the random device is opened. It stays unchanged when a
    // source is given, and hub.random returns that source's 0.25 after a single draw.
    const long before = tv8::deviceSeedCount();
    HubRig rig;
    auto& hub = rig.make();
    EXPECT_EQ(hub.random(), 0.25);
    EXPECT_EQ(rig.draws, 1);
    EXPECT_EQ(tv8::deviceSeedCount(), before);

    // Without one the hub seeds its own generator, once.
    tv8::app::Tavrin own(rig.port, rig.loop, rig.store, nullptr, {});
    EXPECT_EQ(tv8::deviceSeedCount(), before + 1);
    const double x = own.random();
    EXPECT_TRUE(x >= 0 && x < 1);
}

TEST(TavrinLife, ANullHooksPointerGivesHooksThatDoNothing)
{
    HubRig rig;
    // With null hooks, knob changes, renderAll and startAudio still run without a hook to call,
    // and the tempo still follows the knob.
    tv8::app::Tavrin hub(rig.port, rig.loop, rig.store, nullptr, [] { return 0.5; });
    hub.knobs().setKnobById("knobTempo", 100);
    hub.renderAll();
    hub.startAudio();
    EXPECT_EQ(hub.tempo().bpm(), 100);
}

namespace {

// What startAudio sends, in order, for a hub whose panel, drums and sound settings are
// still stand-ins: the tempo, the gains, each slot's output gain and sound, then the chip drums.
std::vector<std::string> startTraffic()
{
    using tv8test::PortCall;
    // The expected traffic is kept as the text of each port call in sequence, so any change in
    // order breaks the equality.
    std::vector<std::string> expected = {"tempo(120)", "gain(2,0,0,1,0,0)", "gain(3,0,0,0.7,0,0)"};
    // Each of the 11 drum voices gets a gain call carrying its drumSendDefault. PortCall::text
    // formats the numbers the same way recorded calls are formatted.
    for (int v = 0; v < 11; ++v)
        expected.push_back(PortCall{"gain", {4, double(v), 0, tv8::mix::drumSendDefault(v), 0, 0}}.text());
    // The fresh echo knobs, dry while the echo is off.
    for (const char* e : {"drumEcho(0,4)", "drumEcho(1,0.3)", "drumEcho(2,0.5)", "drumEcho(3,0.35)", "drumEcho(4,0)"})
        expected.push_back(e);
    // For each slot in turn, its output gain is sent and then its sound, one slot after the other.
    for (int s = 0; s < 4; ++s) {
        expected.push_back("gain(0," + std::to_string(s) + ",0,1,0,0)");
        expected.push_back("slotSound(" + std::to_string(s) + ")");
    }
    // The wheel and the pedal to the selected slot.
    expected.push_back("synthPost(0,6,0,0,0)");
    expected.push_back("synthPost(0,7,0,0,0)");
    expected.push_back("gain(3,0,2,0.7,0,0.01)");
    // Per voice, the parameters come before the FM state. The FM fields follow drumFmDefaults in
    // the fixed order the port expects.
    for (int v = 0; v < 11; ++v) {
        expected.push_back(PortCall{"drumVoiceParams", {double(v), 1, 0, 0.5, 0.5, tv8::mix::drumSendDefault(v)}}.text());
        const tv8::mix::DrumFmState f = tv8::mix::drumFmDefaults(v);
        expected.push_back(PortCall{"drumFmState", {double(v), 1, double(f.algo), f.pEnv, f.pTime, f.ratio, f.fmAmt,
                                                    f.fmDec, f.fb, f.warp, f.noise, f.dec, f.drive, f.blend}}
                               .text());
    }
    // A single drumChip call closes the start traffic.
    expected.push_back("drumChip(0,0.5,0.33,0.3)");
    return expected;
}

} // namespace

// The first startAudio sends exactly the traffic above and installs chainWake. It paints the FM
// panel once and the slots twice, and leaves applyingSounds off so that session saves can run
// again.
TEST(TavrinLife, StartAudioSendsTheSoundStateOnceInOrder)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    EXPECT_EQ(rig.port.texts(), startTraffic());
    EXPECT_TRUE(hub.audioStarted);
    EXPECT_TRUE(hub.drums().voicesPushed());
    EXPECT_TRUE(static_cast<bool>(rig.port.chainWake));
    EXPECT_EQ(rig.hooks.count["drumFmPaintPanel"], 1);
    EXPECT_EQ(rig.hooks.count["paintSlots"], 2); // the slots' sounds, then the end
    EXPECT_FALSE(hub.slotSounds().applyingSounds());

    // A second start sends nothing and repaints nothing, so startAudio acts once per engine.
    rig.port.calls.clear();
    hub.startAudio();
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(rig.hooks.count["paintSlots"], 2);
}

// Five echo knobs are made before startAudio. Values 0 to 3 come straight from the div, fb, tone
// and wow knobs. Value 4 is the wet knob's 0.35 only when the on knob is above 0.5; exactly 0.5,
// or no on knob at all, sends 0.
TEST(TavrinLife, StartAudioSendsTheDrumEchoFromItsKnobs)
{
    const struct {
        const char* name;
        bool withOn;
        double on;
        std::vector<std::string> echo;
    } cases[] = {
        {"echo on sends the wet knob", true, 1, {"drumEcho(0,2)", "drumEcho(1,0.4)", "drumEcho(2,0.6)", "drumEcho(3,0.1)", "drumEcho(4,0.35)"}},
        {"echo off sends a dry echo", true, 0, {"drumEcho(0,2)", "drumEcho(1,0.4)", "drumEcho(2,0.6)", "drumEcho(3,0.1)", "drumEcho(4,0)"}},
        {"exactly 0.5 is off", true, 0.5, {"drumEcho(0,2)", "drumEcho(1,0.4)", "drumEcho(2,0.6)", "drumEcho(3,0.1)", "drumEcho(4,0)"}},
        {"no on knob is off", false, 0, {"drumEcho(0,2)", "drumEcho(1,0.4)", "drumEcho(2,0.6)", "drumEcho(3,0.1)", "drumEcho(4,0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRig rig;
        auto& hub = rig.make();
        hub.knobs().makeKnob("knobDrumEchoDiv", 0, 5, 2, 1, {}, {});
        hub.knobs().makeKnob("knobDrumEchoFb", 0, 1, 0.4, 0, {}, {});
        hub.knobs().makeKnob("knobDrumEchoTone", 0, 1, 0.6, 0, {}, {});
        hub.knobs().makeKnob("knobDrumEchoWow", 0, 1, 0.1, 0, {}, {});
        hub.knobs().makeKnob("knobDrumEchoWet", 0, 1, 0.35, 0, {}, {});
        if (c.withOn)
            hub.knobs().makeKnob("knobDrumEchoOn", 0, 1, c.on, 1, {}, {});
        hub.startAudio();
        EXPECT_EQ(rig.port.texts("drumEcho"), c.echo);
    }
}

TEST(TavrinLife, OnEngineReplacedForgetsTheOldEngineAndSendsEverythingAgain)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    // The old engine's state is dirtied here, with every slot ready and routed and slots 0 and 2
    // asleep, so the test can show what onEngineReplaced resets.
    for (auto& s : hub.slots) {
        s.ready = true;
        s.routed = true;
    }
    hub.mix().putAsleep({true, false, true, false});
    rig.port.calls.clear();

    // Replacement resends the same traffic as a fresh start. Slots stay ready but lose routed, and
    // the empty std::array means every slot is awake again.
    hub.onEngineReplaced();
    EXPECT_EQ(rig.port.texts(), startTraffic());
    EXPECT_TRUE(hub.audioStarted);
    EXPECT_TRUE(hub.drums().voicesPushed());
    // Ready again for the new engine, its bus gains not yet routed.
    for (const auto& s : hub.slots) {
        EXPECT_TRUE(s.ready);
        EXPECT_FALSE(s.routed);
    }
    EXPECT_EQ(hub.mix().asleep(), (std::array<bool, 4>{}));
}

// chainWake(slot) records the port's current time as that slot's last activity.
TEST(TavrinLife, TheChainWakeCallMarksTheSlotActiveAtThePortsTime)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.port.time = 12.5;
    rig.port.chainWake(2);
    EXPECT_EQ(hub.mix().lastActive()[2], 12.5);
    // Indices outside 0..3, such as 7 and -1, are ignored, so only slot 2 holds 12.5.
    rig.port.chainWake(7); // no such slot: nothing
    rig.port.chainWake(-1);
    EXPECT_EQ(hub.mix().lastActive(), (std::array<double, 4>{0, 0, 12.5, 0}));
}
