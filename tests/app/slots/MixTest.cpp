// The slots: set-up, the persisted slot mix, mute and solo, the selected slot, HUSH and
// PANIC, the bus gains and the chain sleep rules on a recording port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/drums/Drums.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"

using tv8test::HubRig;

namespace {

// The persisted slot mix lives under this key. Tests read it from rig.store to see whether the mix
// was written, and with what text.
const char* const kMixKey = "v3-bench:tavrin.v1.tv8.slotmix";

// Collects one field per slot in slot order so that a whole mix can be compared in one EXPECT_EQ.
// offs and silenced do the same for their flags.
std::vector<double> volumes(const tv8::app::Tavrin& hub)
{
    std::vector<double> v;
    for (const auto& s : hub.slots)
        v.push_back(s.volume);
    return v;
}

std::vector<bool> offs(const tv8::app::Tavrin& hub)
{
    std::vector<bool> v;
    for (const auto& s : hub.slots)
        v.push_back(s.off);
    return v;
}

std::vector<bool> silenced(const tv8::app::Tavrin& hub)
{
    std::vector<bool> v;
    for (const auto& s : hub.slots)
        v.push_back(s.silenced);
    return v;
}

// pattern is a 0-based index into the slot's song and is not checked. The pattern is marked as
// using notes and gets one default note, so the sleep rules count the slot as having notes.
void giveNote(tv8::app::TavrinSlot& slot, int pattern)
{
    auto& p = *slot.song[static_cast<std::size_t>(pattern)];
    p.part.usesNotes = true;
    p.part.notes.push_back(std::make_shared<tv8::model::Note>());
}

} // namespace

TEST(Mix, SlotsStartWithTheirRolesDefaultSoundsAndAFullMix)
{
    HubRig rig;
    auto& hub = rig.make();
    const char* roles[] = {"BASS", "CHORDS", "LEAD", "PAD"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(roles[i]);
        const auto& s = hub.slots[i];
        // Each slot is named after its role and starts with that role's default sound and the
        // voice derived from it.
        const auto sound = tv8::synths::defaultSoundFor(roles[i]);
        EXPECT_EQ(s.name, roles[i]);
        EXPECT_EQ(s.sound.name, sound.name);
        EXPECT_EQ(s.sound.engine, sound.engine);
        EXPECT_EQ(s.voice.time, tv8::synths::voiceOf(sound).time);
        EXPECT_FALSE(s.reverb.on);
        EXPECT_EQ(s.reverb.size, 0.6);
        EXPECT_EQ(s.chip.bits, 0.33);
        // Every state flag starts false and every volume starts at 1.0.
        EXPECT_FALSE(s.ready || s.muted || s.soloed || s.silenced || s.off || s.routed);
        EXPECT_EQ(s.volume, 1.0);
    }
    // Building the hub reads the stored mix but never creates the key.
    EXPECT_FALSE(rig.store.getItem(kMixKey).has_value()); // reading it writes nothing
}

TEST(Mix, TheStoredSlotMixSetsVolumesAndOffSwitches)
{
    // Volumes are clamped to 0..1.25, so 2 gives 1.25 and -1 gives 0. off is true for true, a
    // non-zero number or a non-empty string, and false for 0, "", null, false or an array. A
    // volume that is not a number, an element that is not an object, or any element past the
    // fourth leaves its slot alone. A non-array or unparsable text changes nothing.
    const struct {
        const char* name;
        const char* text;
        std::vector<double> volume;
        std::vector<bool> off;
    } cases[] = {
        {"clamped, truthy and missing members", R"([{"vol":2,"off":1},{"vol":-1}])",
         {1.25, 0, 1, 1}, {true, false, false, false}},
        {"a negative zero volume is 0", R"([{"vol":-0}])", {0, 1, 1, 1}, {false, false, false, false}},
        {"off by kind", R"([{"off":"x"},{"off":""},{"off":0},{"off":[1]}])",
         {1, 1, 1, 1}, {true, false, false, false}},
        {"off as true, a number and null", R"([{"off":true},{"off":-0.5},{"off":null},{"off":false}])",
         {1, 1, 1, 1}, {true, true, false, false}},
        {"a volume that is no number is ignored", R"([{"vol":"0.5"},{"vol":null},{"vol":0.5}])",
         {1, 1, 0.5, 1}, {false, false, false, false}},
        {"elements that are not objects leave their slot", R"([1,{"vol":0.3},"x",{"vol":0.7}])",
         {1, 0.3, 1, 0.7}, {false, false, false, false}},
        {"elements past the fourth are not read", R"([{},{},{},{},{"vol":0}])",
         {1, 1, 1, 1}, {false, false, false, false}},
        {"no array changes nothing", R"({"vol":0})", {1, 1, 1, 1}, {false, false, false, false}},
        {"a text that does not parse changes nothing", R"([{"vol":0.5},)", {1, 1, 1, 1},
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRig rig;
        rig.store.setItem(kMixKey, c.text);
        auto& hub = rig.make();
        EXPECT_EQ(volumes(hub), c.volume);
        EXPECT_EQ(offs(hub), c.off);
        // OFF alone silences a slot, so the silenced flags equal the off flags in every case.
        EXPECT_EQ(silenced(hub), c.off);
        // A stored -0 must come out as +0. EXPECT_EQ treats the two zeros as equal, so the sign
        // bit is checked separately.
        EXPECT_FALSE(std::signbit(hub.slots[0].volume));
        EXPECT_EQ(rig.store.getItem(kMixKey), c.text); // reading never rewrites it
    }
}

TEST(Mix, TheSlotMixTextIsWhatTheScriptWrites)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/slotmix_vectors.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string hex[4], text;
        int offBits = 0;
        // Each line holds four volumes as hex bit patterns of doubles, an off mask in which bit k
        // is slot k, and the expected stored text. The text is read with >>, so it must contain no
        // spaces.
        fields >> hex[0] >> hex[1] >> hex[2] >> hex[3] >> offBits >> text;
        HubRig rig;
        auto& hub = rig.make();
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t bits = std::stoull(hex[k], nullptr, 16);
            double v;
            // memcpy turns the 64 bits into a double, so each volume reaches setSlotVol bit for
            // bit.
            std::memcpy(&v, &bits, sizeof v);
            hub.mix().setSlotVol(k, v);
            hub.mix().setSlotOff(k, (offBits >> k) & 1);
        }
        // After all eight setters have run, the stored text must equal the line's text exactly.
        EXPECT_EQ(rig.store.getItem(kMixKey), text) << line;
        ++rows;
    }
    // Exactly 64 rows are expected, so a short, long or missing-content file fails here.
    EXPECT_EQ(rows, 64);
}

TEST(Mix, SoloMuteOffAndTheDrumSoloSilenceAsTheyShould)
{
    struct Step {
        const char* action; // "solo", "mute", "off", "drumSolo"
        int slot;
        bool flag;
    };
    // In these cases a slot is silenced when muted, off, or when some slot is soloed and this one
    // is not. A drum solo silences every slot until a slot solo makes that slot sound again.
    // Indexes outside 0..3 are ignored.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> silenced;
    } cases[] = {
        {"nothing silences nothing", {}, {false, false, false, false}},
        {"a solo silences the others", {{"solo", 1, true}}, {true, false, true, true}},
        {"muting the soloed slot silences all", {{"solo", 1, true}, {"mute", 1, true}}, {true, true, true, true}},
        {"two solos", {{"solo", 1, true}, {"solo", 3, true}}, {true, false, true, false}},
        {"a drum solo silences every slot", {{"drumSolo", 0, true}}, {true, true, true, true}},
        {"un-soloing the drums restores them", {{"drumSolo", 0, true}, {"drumSolo", 0, false}},
         {false, false, false, false}},
        {"a slot solo wins over the drum solo", {{"drumSolo", 0, true}, {"solo", 2, true}},
         {true, true, false, true}},
        {"OFF silences a soloed slot", {{"solo", 0, true}, {"off", 0, true}}, {true, true, true, true}},
        {"indexes outside 0..3 are ignored",
         {{"solo", -1, true}, {"mute", 4, true}, {"off", 4, true}, {"off", -1, true}},
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRig rig;
        auto& hub = rig.make();
        for (const Step& s : c.steps) {
            const std::string a = s.action;
            if (a == "solo")
                hub.mix().setSlotSolo(s.slot, s.flag);
            else if (a == "mute")
                hub.mix().setSlotMute(s.slot, s.flag);
            else if (a == "off")
                hub.mix().setSlotOff(s.slot, s.flag);
            else {
                // The drum solo is set on the drums module directly, so applyMutes is called to
                // bring the slots' silenced flags up to date.
                hub.drums().putDrumSolo(s.flag);
                hub.applyMutes();
            }
        }
        EXPECT_EQ(silenced(hub), c.silenced);
        // Mute and solo change no gain, and nothing at all reaches the port before audio.
        EXPECT_TRUE(rig.port.calls.empty());
    }
}

TEST(Mix, ToggleMuteAndSoloActOnTheSelectedSlotWithoutPersisting)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.activeSlot = 2;
    // Both toggles act on activeSlot 2. Mute plus solo on the same slot silences all four, and a
    // second mute leaves only slot 2 sounding.
    hub.mix().toggleMute();
    hub.mix().toggleSolo();
    EXPECT_TRUE(hub.slots[2].muted);
    EXPECT_TRUE(hub.slots[2].soloed);
    EXPECT_EQ(silenced(hub), (std::vector<bool>{true, true, true, true}));
    hub.mix().toggleMute();
    EXPECT_EQ(silenced(hub), (std::vector<bool>{true, true, false, true}));
    // One slot repaint per toggle. None of these toggles writes the stored mix.
    EXPECT_EQ(rig.hooks.count["paintSlots"], 3);
    EXPECT_FALSE(rig.store.getItem(kMixKey).has_value());
}

TEST(Mix, BusGainsAreRoutedOncePerEngineAndGlideAfterwards)
{
    HubRig rig;
    // The stored mix gives slot 0 volume 0.5 and switches slot 1 off.
    rig.store.setItem(kMixKey, R"([{"vol":0.5},{"off":true}])");
    auto& hub = rig.make();
    rig.port.time = 2.5;

    // Before audio: the state changes, nothing is sent.
    hub.mix().tv8Route();
    hub.mix().setSlotVol(2, 0.8);
    EXPECT_TRUE(rig.port.calls.empty());

    hub.startAudio();
    rig.port.calls.clear();
    hub.mix().tv8Route();
    // The first route sends each slot's level once: slot 0 at 0.5, off slot 1 at 0, slot 2 at 0.8
    // and slot 3 at 1. These calls carry zeros where the later calls carry the port time 2.5 and a
    // ramp value.
    EXPECT_EQ(rig.port.texts("gain"), (std::vector<std::string>{
                                          "gain(1,0,0,0.5,0,0)", "gain(1,1,0,0,0,0)",
                                          "gain(1,2,0,0.8,0,0)", "gain(1,3,0,1,0,0)"}));
    for (const auto& s : hub.slots)
        EXPECT_TRUE(s.routed);
    rig.port.calls.clear();
    // Every slot is now marked routed, so routing again sends nothing.
    hub.mix().tv8Route();
    EXPECT_TRUE(rig.port.calls.empty());

    hub.mix().setSlotVol(3, 3);                  // clamped
    hub.mix().setSlotVol(0, std::nan(""));       // not finite: nothing
    hub.mix().setSlotVol(0, -INFINITY);          // not finite: nothing
    hub.mix().setSlotVol(4, 0.1);                // no such slot: nothing
    hub.mix().setSlotOff(0, true);
    hub.mix().setSlotOff(1, false);
    hub.mix().setSlotGain(2);
    hub.mix().setSlotGain(-1);
    // Volume 3 is clamped to 1.25. Switching slot 0 off sends it 0 and resends the drum bus;
    // switching slot 1 on sends its volume 1 and resends the drum bus. setSlotGain(2) resends 0.8,
    // and -1 sends nothing.
    EXPECT_EQ(rig.port.texts("gain"), (std::vector<std::string>{
                                          "gain(1,3,2,1.25,2.5,0.015)", "gain(1,0,2,0,2.5,0.015)",
                                          "gain(3,0,2,0.7,2.5,0.01)", // the drum bus with the mutes
                                          "gain(1,1,2,1,2.5,0.015)", "gain(3,0,2,0.7,2.5,0.01)",
                                          "gain(1,2,2,0.8,2.5,0.015)"}));
    // OFF sets slot 0's gain to 0 but keeps its stored volume of 0.5.
    EXPECT_EQ(hub.slots[0].volume, 0.5);

    // A new engine routes everything again at the next check.
    hub.onEngineReplaced();
    rig.port.calls.clear();
    // After onEngineReplaced, the next sleep tick sends all four slot gains again.
    hub.mix().tv8SleepTick();
    EXPECT_EQ(rig.port.of("gain").size(), 4u);
}

TEST(Mix, SelectingTheCurrentSlotOrWhileSoundsAreAppliedChangesNothing)
{
    for (bool applying : {false, true}) {
        SCOPED_TRACE(applying);
        HubRig rig;
        auto& hub = rig.make();
        hub.startAudio();
        hub.panel().putHighlightedKeys({60});
        hub.panel().putSustain(true);
        hub.selectedStep = 7;
        hub.slotSounds().setApplyingSounds(applying);
        rig.port.calls.clear();
        rig.hooks.count.clear();
        // Unless sounds are being applied, 0 is the current slot. While applying, even 2 is
        // refused. The -1 and 4 are out of range, so no state, port call or hook may change.
        hub.selectSlot(applying ? 2 : 0);
        hub.selectSlot(-1);
        hub.selectSlot(4);
        EXPECT_EQ(hub.activeSlot, 0);
        EXPECT_EQ(hub.selectedStep, 7);
        EXPECT_EQ(hub.panel().highlightedKeys().size(), 1u);
        EXPECT_TRUE(rig.port.calls.empty());
        EXPECT_TRUE(rig.hooks.count.empty());
    }
}

TEST(Mix, SelectingASlotReleasesThePedalOnTheOldOneAndWakesTheNewChain)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    // Chain 2 is marked asleep so that selecting slot 2 has to wake it.
    hub.mix().putAsleep(2, true);
    hub.panel().putSustain(true);
    hub.panel().putHighlightedKeys({60, 64});
    hub.editingSeq = 5;
    hub.selectedStep = 9;
    rig.port.calls.clear();
    rig.hooks.count.clear();

    hub.selectSlot(2);
    EXPECT_EQ(hub.activeSlot, 2);
    // The held keys released and the pedal lifted on the old slot; pedal and wheel to the new.
    EXPECT_EQ(rig.port.texts("synthPost"),
              (std::vector<std::string>{"synthPost(0,2,0,0,0)", "synthPost(0,7,0,0,0)", "synthPost(2,7,0,1,0)",
                                        "synthPost(2,6,0,0,0)"}));
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(2,1)"});
    EXPECT_FALSE(hub.mix().asleep()[2]);
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());
    EXPECT_EQ(hub.viewSong, &hub.slots[2].song);
    // Selecting a slot resets the step to 1 and collapses the selection onto editingSeq 5.
    EXPECT_EQ(hub.selectedStep, 1);
    EXPECT_EQ(hub.selection().selLo(), 5);
    EXPECT_EQ(hub.selection().selHi(), 5);
    EXPECT_EQ(rig.hooks.count["paintSlots"], 1);
    EXPECT_EQ(rig.hooks.count["renderAll"], 1);

    // An awake chain is left alone.
    rig.port.calls.clear();
    // With the pedal up and no keys held, the old slot gets no release. The new slot gets only the
    // pedal, up, and the wheel.
    hub.panel().putSustain(false);
    hub.selectSlot(1);
    EXPECT_TRUE(rig.port.of("chainAwake").empty());
    EXPECT_EQ(rig.port.texts("synthPost"),
              (std::vector<std::string>{"synthPost(1,7,0,0,0)", "synthPost(1,6,0,0,0)"}));
}

TEST(Mix, HushAndPanicPostInOrderAndNothingBeforeAudio)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.slots[1].sounding.push_back({60, 4});
    hub.panel().putSustain(true);
    hub.panel().putHighlightedKeys({60});

    // Before audio, hush and panic clear the sounding notes, the pedal and the held keys without
    // posting anything.
    hub.mix().tv8Hush(1);
    hub.mix().tv8Panic();
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_TRUE(hub.slots[1].sounding.empty());
    EXPECT_FALSE(hub.panel().sustain());
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());

    hub.startAudio();
    rig.port.calls.clear();
    // Hushing slot 2 posts three messages to it. Slot 4 does not exist, so hushing it posts
    // nothing.
    hub.mix().tv8Hush(2);
    hub.mix().tv8Hush(4);
    EXPECT_EQ(rig.port.texts(), (std::vector<std::string>{"synthPost(2,3,0,0,0)", "synthPost(2,7,0,0,0)",
                                                          "synthPost(2,2,0,0,0)"}));
    rig.port.calls.clear();
    hub.slots[3].ready = false;
    // Panic first posts the drum echo message, then four messages to each ready slot in order;
    // slot 3 is not ready and is skipped. It ends with lifting the pedal on selected slot 0.
    hub.mix().tv8Panic();
    std::vector<std::string> want{"drumEcho(6,0)"};
    for (int s = 0; s < 3; ++s)
        for (int kind : {3, 7, 2, 4})
            want.push_back("synthPost(" + std::to_string(s) + "," + std::to_string(kind) + ",0,0,0)");
    want.push_back("synthPost(0,7,0,0,0)"); // the pedal, lifted on the selected slot
    EXPECT_EQ(rig.port.texts(), want);
}

TEST(Mix, APortWithoutSleepKeepsAwakeWhatIsSelectedOrHasNotes)
{
    HubRig rig; // the recording port does not sleep
    auto& hub = rig.make();
    // Slot 3 has a note in pattern 6. Slot 2 has sets with a fresh BUILD and a song note that does
    // not count because usesNotes is false.
    giveNote(hub.slots[3], 5);
    hub.slots[2].sets.emplace();
    hub.slots[2].sets->build = tv8::model::freshSet();
    giveNote(hub.slots[2], 0);
    hub.slots[2].song[0]->part.usesNotes = false; // notes, but played from steps
    hub.startAudio();
    rig.port.calls.clear();

    hub.mix().tv8SleepTick();
    // Slot 0 is selected and slot 3 has notes, so only slots 1 and 2 sleep. A port without sleep
    // asks for no post times.
    EXPECT_EQ(rig.port.texts("chainAwake"), (std::vector<std::string>{"chainAwake(1,0)", "chainAwake(2,0)"}));
    EXPECT_TRUE(rig.port.of("lastPost").empty()); // no times involved

    // A note in BUILD counts; OFF puts a slot with notes to sleep.
    auto& b = *hub.slots[2].sets->build[9];
    b.part.usesNotes = true;
    b.part.notes.push_back(std::make_shared<tv8::model::Note>());
    hub.slots[3].off = true;
    rig.port.calls.clear();
    // The BUILD note now wakes slot 2, and OFF sends slot 3 to sleep despite its note.
    hub.mix().tv8SyncChains({false, false, false, false});
    EXPECT_EQ(rig.port.texts("chainAwake"), (std::vector<std::string>{"chainAwake(2,1)", "chainAwake(3,0)"}));
    EXPECT_EQ(hub.mix().asleep(), (std::array<bool, 4>{false, true, false, true}));
}

TEST(Mix, OnASleepingPortIdleSlotsSleepTenSecondsAfterTheirLastActivity)
{
    HubRig rig;
    rig.port.sleeps = true;
    rig.port.loop = &rig.loop;
    auto& hub = rig.make();
    hub.startAudio();
    // Post times are in seconds. -1e9 stands far in the past, and slot 2 was last posted to at 4
    // s.
    rig.port.lastPosts = {-1e9, -1e9, 4.0, -1e9};
    rig.port.calls.clear();

    // Every slot counts as active at time 0; slot 2 was posted to at 4 s.
    rig.loop.advanceTo(9950);
    EXPECT_TRUE(rig.port.of("chainAwake").empty());
    // Slots 1 and 3 sleep between 9.95 s and 10.2 s, ten seconds after time 0. Slot 2 follows ten
    // seconds after its 4 s post, by 14.1 s.
    rig.loop.advanceTo(10200);
    EXPECT_EQ(rig.port.texts("chainAwake"), (std::vector<std::string>{"chainAwake(1,0)", "chainAwake(3,0)"}));
    rig.port.calls.clear();
    rig.loop.advanceTo(14100);
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(2,0)"});
    EXPECT_EQ(hub.mix().asleep(), (std::array<bool, 4>{false, true, true, true}));

    // A post to a sleeping chain wakes it at once and keeps it awake ten more seconds.
    rig.port.calls.clear();
    rig.port.lastPosts[1] = 20.0;
    rig.loop.advanceTo(20000);
    // chainWake wakes chain 1 at once and takes its last post time of 20 s as its last activity.
    // It then sleeps between 29.9 s and 30.3 s.
    rig.port.chainWake(1);
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(1,1)"});
    EXPECT_EQ(hub.mix().lastActive()[1], 20.0);
    rig.loop.advanceTo(29900);
    EXPECT_FALSE(hub.mix().asleep()[1]);
    rig.loop.advanceTo(30300);
    EXPECT_TRUE(hub.mix().asleep()[1]);
    EXPECT_FALSE(hub.mix().asleep()[0]); // the selected slot never sleeps

    // While the transport plays, a slot with notes stays awake.
    giveNote(hub.slots[3], 0);
    {
        tv8::seq::EngineState es;
        es.running = true;
        // With the transport running, the next tick wakes slot 3, which now has a note.
        hub.transport().putEngineState(es);
    }
    rig.port.calls.clear();
    rig.loop.advanceTo(30600);
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(3,1)"});
}

TEST(Mix, SwitchingOffSleepsTheChainAfterTheFadeAndOnWakesItAtTheNextAdvance)
{
    HubRig rig;
    rig.port.sleeps = true;
    rig.port.loop = &rig.loop;
    auto& hub = rig.make();
    hub.startAudio();
    rig.loop.advanceTo(1000);
    rig.port.calls.clear();

    // Switched off at 1000 ms, the chain sleeps at 1080 ms, not at 1079 ms.
    hub.mix().setSlotOff(2, true);
    rig.loop.advanceTo(1079);
    EXPECT_TRUE(rig.port.of("chainAwake").empty());
    rig.loop.advanceTo(1080);
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(2,0)"});

    rig.port.calls.clear();
    // Switching back on posts nothing at once. The wake comes at the next advance, even one to the
    // same time, and both setters write the full mix text.
    hub.mix().setSlotOff(2, false);
    EXPECT_TRUE(rig.port.of("chainAwake").empty());
    rig.loop.advanceTo(1080);
    EXPECT_EQ(rig.port.texts("chainAwake"), std::vector<std::string>{"chainAwake(2,1)"});
    EXPECT_EQ(offs(hub), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(rig.store.getItem(kMixKey),
              R"([{"vol":1,"off":false},{"vol":1,"off":false},{"vol":1,"off":false},{"vol":1,"off":false}])");
}

TEST(Mix, ChainAwakeActsOnlyOnAReadySlotWhoseStateDiffers)
{
    HubRig rig;
    auto& hub = rig.make();
    // Before audio the call neither posts nor changes the asleep flag.
    hub.mix().tv8ChainAwake(1, false); // before audio: nothing
    EXPECT_FALSE(hub.mix().asleep()[1]);
    hub.startAudio();
    rig.port.calls.clear();
    // Only the first real change posts. Repeating the current state, slot 5, and unready slot 3
    // are all skipped.
    hub.mix().tv8ChainAwake(1, true);  // already awake
    hub.mix().tv8ChainAwake(1, false);
    hub.mix().tv8ChainAwake(1, false); // already asleep
    hub.mix().tv8ChainAwake(5, false);
    hub.slots[3].ready = false;
    hub.mix().tv8ChainAwake(3, false);
    EXPECT_EQ(rig.port.texts(), std::vector<std::string>{"chainAwake(1,0)"});
    EXPECT_TRUE(hub.mix().asleep()[1]);
}
