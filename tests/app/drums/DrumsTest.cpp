// Drum machine state: restore, voice sound, steps, mute and solo, volume and pattern copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrumTestUtil.h"
#include "app/drums/Drums.h"
#include "app/slots/Mix.h"
#include "app/transport/Selection.h"

using tv8test::DrumRig;

namespace {

// The step indices that are on in one voice's lane; an absent lane gives an empty list.
std::vector<int> hits(const tv8::model::DrumKit& kit, int voice)
{
    std::vector<int> out;
    const auto& lane = kit[static_cast<std::size_t>(voice)];
    for (int s = 0; s < 16; ++s)
        if (lane && lane->pattern[static_cast<std::size_t>(s)])
            out.push_back(s);
    return out;
}

} // namespace

// With an empty store, slot 0's first pattern holds the default beat (BD on the quarters, SD on 4
// and 12, CH on the eighths).
TEST(Drums, AFreshStoreGivesTheDefaultBeatInPatternOneAndEmptyLanesEverywhereElse)
{
    DrumRig rig;
    auto& hub = rig.make();
    const auto& first = rig.lanes(1);
    EXPECT_EQ(hits(first, 0), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(hits(first, 1), (std::vector<int>{4, 12}));
    EXPECT_EQ(hits(first, 7), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
    // Every pattern in all four slots has all 11 lanes present at velocity 1.
    for (int s = 0; s < 4; ++s)
        for (const auto& p : hub.slots[static_cast<std::size_t>(s)].song)
            for (int v = 0; v < 11; ++v) {
                const auto& lane = p->drums[static_cast<std::size_t>(v)];
                ASSERT_TRUE(lane.has_value());
                for (double vel : lane->velocity)
                    EXPECT_EQ(vel, 1.0);
                // Only slot 0's first pattern may hold hits.
                if (s != 0 || p != hub.slots[0].song[0]) {
                    EXPECT_TRUE(hits(p->drums, v).empty());
                }
            }
    EXPECT_EQ(hub.drums().drumVolume(), 70);
    EXPECT_FALSE(hub.drums().drumMuted());
    EXPECT_FALSE(hub.drums().drumSolo());
    for (int v = 0; v < 11; ++v)
        EXPECT_EQ(hub.drums().params()[static_cast<std::size_t>(v)].send, tv8::mix::drumSendDefault(v));
    // Nothing is sent to the port before audio starts.
    EXPECT_TRUE(rig.port.calls.empty());
}

TEST(Drums, TheRestoreReadsStoredValuesAsTheyAre)
{
    // Halves round upward: 62.5 gives 63 and -2.5 gives -2; mute and solo are on only when the
    // stored text is exactly "1".
    const struct {
        const char* name;
        const char* key;
        const char* text;
        double volume;
        bool muted;
        bool soloed;
    } cases[] = {
        {"a half volume rounds up", "drumVolume", "62.5", 63, false, false},
        {"a negative half rounds up too", "drumVolume", "-2.5", -2, false, false},
        {"a volume without a number is the default", "drumVolume", "loud", 70, false, false},
        {"only 1 mutes", "drumMuted", "true", 70, false, false},
        {"1 mutes", "drumMuted", "1", 70, true, false},
        {"1.0 is not 1", "drumSolo", "1.0", 70, false, false},
        {"1 solos", "drumSolo", "1", 70, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrumRig rig;
        rig.stored(c.key, c.text);
        auto& hub = rig.make();
        EXPECT_EQ(hub.drums().drumVolume(), c.volume);
        EXPECT_EQ(hub.drums().drumMuted(), c.muted);
        EXPECT_EQ(hub.drums().drumSolo(), c.soloed);
    }

    DrumRig rig;
    // Voice settings use keys "drum.<voice key>.<field>": SD is voice 1, RD voice 10, BD voice 0.
    rig.stored("drum.SD.level", "5");      // unclamped
    rig.stored("drum.RD.send", "0.9");
    rig.stored("drum.BD.tune", "nothing"); // not a number: the default
    auto& hub = rig.make();
    EXPECT_EQ(hub.drums().params()[1].level, 5);
    EXPECT_EQ(hub.drums().params()[10].send, 0.9);
    EXPECT_EQ(hub.drums().params()[0].tune, 0);
}

TEST(Drums, SetParamSendsTheVoiceAndPersistsKnownNamesOnly)
{
    DrumRig rig;
    auto& hub = rig.make();
    // The send is stored at once, but no gain call is made before audio.
    hub.drums().drumSetParam(1, "send", 0.4); // before audio: no gain
    EXPECT_EQ(rig.port.of("gain").size(), 0u);
    EXPECT_EQ(rig.item("drum.SD.send"), "0.4");

    hub.startAudio();
    rig.loop.advanceTo(2000);
    rig.port.calls.clear();
    // Changing send sends a gain for channel 4, then the voice params (voice, level, tune, tone,
    // decay, send), then the voice's FM state; changing tune sends only the last two.
    hub.drums().drumSetParam(1, "send", 0.25);
    hub.drums().drumSetParam(2, "tune", -3);
    // Builds the expected drumFmState text from the live state: voice, engine and algo, then the
    // other eleven members in order.
    const auto fm = [&](int v) {
        const auto& f = hub.drums().fm()[static_cast<std::size_t>(v)];
        return tv8test::PortCall{"drumFmState", {double(v), double(f.engine), double(f.algo), f.pEnv, f.pTime,
                                                 f.ratio, f.fmAmt, f.fmDec, f.fb, f.warp, f.noise, f.dec, f.drive,
                                                 f.blend}}.text();
    };
    EXPECT_EQ(rig.port.texts(), (std::vector<std::string>{
                                    "gain(4,1,2,0.25,2,0.01)", "drumVoiceParams(1,1,0,0.5,0.5,0.25)", fm(1),
                                    "drumVoiceParams(2,1,-3,0.5,0.5,0.3)", fm(2)}));
    EXPECT_EQ(rig.item("drum.LT.tune"), "-3");

    // A name the restore never reads, or a voice that does not exist, changes nothing.
    rig.port.calls.clear();
    // The whole store is compared as JSON, so no key at all may be written by these calls.
    const auto before = rig.store.toJson();
    // "volume" is not a field, and 11 and -1 are not voices, so nothing is sent or stored.
    hub.drums().drumSetParam(1, "volume", 0.9);
    hub.drums().drumSetParam(11, "level", 0.5);
    hub.drums().drumSetParam(-1, "level", 0.5);
    hub.drums().drumPushVoice(11);
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(hub.drums().params()[1].send, 0.25);
    EXPECT_EQ(rig.store.toJson(), before);

    // Under automation the value is applied but not stored.
    hub.applyingAutomation = true;
    hub.drums().drumSetParam(0, "level", 0.5);
    EXPECT_EQ(hub.drums().params()[0].level, 0.5);
    EXPECT_FALSE(rig.item("drum.BD.level").has_value());
}

// On an absent lane, toggle and velocity do nothing, and the step reads as off at velocity 1.
TEST(Drums, StepEditingActsOnPresentLanesOrMakesThemPresent)
{
    DrumRig rig;
    auto& hub = rig.make();
    auto& kit = rig.lanes(2);
    kit[3].reset();
    hub.drums().drumToggleStep(2, 3, 5);
    hub.drums().drumSetVelocity(2, 3, 5, 0.5);
    EXPECT_FALSE(kit[3].has_value());
    EXPECT_EQ(hub.drums().drumStepState(2, 3, 5), std::make_pair(false, 1.0));

    // Setting a step makes the lane present; a velocity of 1.7 is kept as given.
    hub.drums().drumSetStep(2, 3, 5, true);
    ASSERT_TRUE(kit[3].has_value());
    hub.drums().drumSetVelocity(2, 3, 5, 1.7); // unclamped
    EXPECT_EQ(hub.drums().drumStepState(2, 3, 5), std::make_pair(true, 1.7));
    // Toggling off keeps the velocity, while clearing resets it to 1.0.
    hub.drums().drumToggleStep(2, 3, 5);
    EXPECT_EQ(hub.drums().drumStepState(2, 3, 5), std::make_pair(false, 1.7));
    hub.drums().drumSetStep(2, 3, 5, true);
    hub.drums().drumClearStep(2, 3, 5);
    EXPECT_EQ(hub.drums().drumStepState(2, 3, 5), std::make_pair(false, 1.0));

    // Clearing a step on an absent lane makes the lane present.
    kit[4].reset();
    hub.drums().drumClearStep(2, 4, 0);
    EXPECT_TRUE(kit[4].has_value());

    // Numbers outside the pattern, voice and step ranges reach nothing.
    const auto before = hub.slots[0].song;
    // Pattern 0 and 17, voice -1 and 11, step -1 and 16 each lie just outside a range.
    const int bad[][3] = {{0, 0, 0}, {17, 0, 0}, {1, -1, 0}, {1, 11, 0}, {1, 0, -1}, {1, 0, 16}};
    for (const auto& b : bad) {
        SCOPED_TRACE(std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]));
        hub.drums().drumSetStep(b[0], b[1], b[2], true);
        hub.drums().drumToggleStep(b[0], b[1], b[2]);
        hub.drums().drumSetVelocity(b[0], b[1], b[2], 0.1);
        hub.drums().drumClearStep(b[0], b[1], b[2]);
        EXPECT_EQ(hub.drums().drumStepState(b[0], b[1], b[2]), std::make_pair(false, 1.0));
        hub.drums().drumToggleMute(b[1]);
        hub.drums().drumToggleSolo(b[1]);
    }
    // Pattern 1's default BD beat and its velocities are untouched after all these calls.
    EXPECT_EQ(hits(rig.lanes(1), 0), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(rig.lanes(1)[0]->velocity[0], 1.0);
    for (int v = 0; v < 11; ++v) {
        EXPECT_FALSE(hub.drums().mutes()[static_cast<std::size_t>(v)]);
        EXPECT_FALSE(hub.drums().solos()[static_cast<std::size_t>(v)]);
    }
}

TEST(Drums, TheKitIsSilencedByItsMuteOrBySlotSoloUnlessItIsSoloedToo)
{
    DrumRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.loop.advanceTo(1000);
    rig.port.calls.clear();

    // Soloing a slot silences the drums: the drum gain on channel 3 goes to 0.
    hub.mix().setSlotSolo(1, true);
    EXPECT_TRUE(hub.drums().drumsSilenced());
    EXPECT_EQ(rig.port.texts("gain").back(), "gain(3,0,2,0,1,0.01)");
    // Soloing the kit too brings the gain back to 0.7, the volume 70 over 100.
    hub.drums().efmToggleDrumSolo();
    EXPECT_FALSE(hub.drums().drumsSilenced());
    EXPECT_EQ(rig.port.texts("gain").back(), "gain(3,0,2,0.7,1,0.01)");
    EXPECT_EQ(rig.item("drumSolo"), "1");

    hub.applyingAutomation = true; // the kit flags are written all the same
    // Muting silences the kit even while it is soloed.
    hub.drums().efmToggleDrumMute();
    EXPECT_TRUE(hub.drums().drumsSilenced());
    EXPECT_EQ(rig.port.texts("gain").back(), "gain(3,0,2,0,1,0.01)");
    EXPECT_EQ(rig.item("drumMuted"), "1");
    hub.drums().efmToggleDrumMute();
    EXPECT_EQ(rig.item("drumMuted"), "0");
    hub.applyingAutomation = false;

    rig.port.calls.clear();
    // Volume 55.5 becomes gain 0.555; NaN and infinity are ignored, with no send, no store write
    // and the volume kept.
    hub.drums().setDrumVolume(55.5);
    EXPECT_EQ(rig.port.texts(), (std::vector<std::string>{"gain(3,0,2,0.555,1,0.01)"}));
    EXPECT_EQ(rig.item("drumVolume"), "55.5");
    hub.drums().setDrumVolume(std::nan(""));
    hub.drums().setDrumVolume(INFINITY);
    EXPECT_EQ(hub.drums().drumVolume(), 55.5);
    EXPECT_EQ(rig.port.calls.size(), 1u);
    EXPECT_EQ(rig.item("drumVolume"), "55.5");
}

// Before audio no gain is sent, but volume and mute are stored at once.
TEST(Drums, GainsWaitForAudioButTheValuesAreKept)
{
    DrumRig rig;
    auto& hub = rig.make();
    hub.drums().setDrumVolume(40);
    hub.drums().efmToggleDrumMute();
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(rig.item("drumVolume"), "40");
    EXPECT_EQ(rig.item("drumMuted"), "1");
}

TEST(Drums, PatternCopiesWriteAllElevenLanesAndNotifyOnlyWhenTheyWrite)
{
    DrumRig rig;
    auto& hub = rig.make();
    // An absent lane in the source is copied as a present, empty lane.
    rig.lanes(1)[4].reset(); // absent in the source: copied as an empty lane

    // Pasting with nothing copied does not notify.
    hub.drums().drumPaste();
    EXPECT_EQ(rig.hooks.grid, 0);
    // Copying a pattern to itself, or to or from a number outside 1..16, writes nothing and does
    // not notify.
    for (const auto& ft : {std::pair{5, 5}, std::pair{0, 3}, std::pair{3, 17}, std::pair{-1, 2}})
        hub.drums().drumCopyPattern(ft.first, ft.second);
    EXPECT_EQ(rig.hooks.grid, 0);

    hub.drums().drumCopyPattern(1, 9);
    EXPECT_EQ(rig.hooks.grid, 1);
    EXPECT_EQ(hits(rig.lanes(9), 0), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_TRUE(rig.lanes(9)[4].has_value());

    // drumCopy copies the pattern being edited and returns its number; the paste then goes to each
    // selected pattern, 11 and 12.
    hub.editingSeq = 1;
    EXPECT_EQ(hub.drums().drumCopy(), 1);
    hub.selection().setPatternSelection(11, 12);
    hub.drums().drumPaste();
    EXPECT_EQ(hits(rig.lanes(11), 1), (std::vector<int>{4, 12}));
    EXPECT_EQ(hits(rig.lanes(12), 1), (std::vector<int>{4, 12}));
    EXPECT_TRUE(hits(rig.lanes(13), 1).empty());

    // The loop ends may come in either order; the result of 3 matches the three patterns in 3..6
    // other than the source, pattern 4.
    for (const auto& range : {std::pair{3.0, 6.0}, std::pair{6.0, 3.0}}) {
        SCOPED_TRACE(range.first);
        DrumRig r;
        auto& h = r.make();
        h.drums().drumSetStep(4, 2, 7, true);
        h.editingSeq = 4;
        h.selection().putLoop(range.first, range.second);
        EXPECT_EQ(h.drums().drumCopyToRange(), 3);
        for (int p = 1; p <= 16; ++p)
            EXPECT_EQ(hits(r.lanes(p), 2).size(), p >= 3 && p <= 6 ? 1u : 0u) << p;
    }

    DrumRig all;
    auto& h = all.make();
    h.editingSeq = 1;
    // Copying pattern 1 to all gives every one of the 16 patterns the eight CH hits, with a single
    // grid notification.
    h.drums().drumCopyToAll();
    for (int p = 1; p <= 16; ++p)
        EXPECT_EQ(hits(all.lanes(p), 7).size(), 8u) << p;
    EXPECT_EQ(all.hooks.grid, 1);
}
