// Slot sound settings on the hub: what reaches the slot host after each operation, checked
// by result against values computed apart from the hub; when the sound is and is not
// applied again; the synced delay; bad slots and values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/slots/SoundHubTestUtil.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Tempo.h"

using namespace tv8;
using tv8test::expectedParams;
using tv8test::SoundHubRig;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Entries in params are written after the capture, so they replace captured values or add ids the
// engine never had.
synths::SoundPreset soundOf(const std::string& engine, std::map<std::string, double> params = {})
{
    synths::SoundPreset s = synths::capture(*synths::makeEngine(engine), "Test " + engine);
    for (const auto& [id, v] : params)
        s.params[id] = v;
    return s;
}

// Checks every value the hub pushes to a slot host against the slot's own state, with the engine
// parameters taken from expectedParams, which are computed apart from the hub, and read on the
// engine at the sound's index.
void expectHostMatchesSlot(SoundHubRig& r, int slot)
{
    const app::TavrinSlot& s = r.hub->slots[static_cast<std::size_t>(slot)];
    synths::SlotSynth& host = *r.hosts[static_cast<std::size_t>(slot)];
    const int index = r.hub->slotSounds().engineIndexOf(s.sound);
    EXPECT_EQ(host.requested.load(), index);
    EXPECT_EQ(host.tempo.load(), r.hub->tempo().bpm());
    for (const auto& [id, want] : expectedParams(s))
        EXPECT_EQ(r.engine(slot, index).get(id), want) << id;
    EXPECT_EQ(host.chipOn.load(), s.chip.on);
    // The arp mode reaches the host only while the chip is on; the reverb mix likewise reads as 0
    // while the reverb is off.
    EXPECT_EQ(host.arpMode.load(), s.chip.on ? s.chip.arp : 0);
    EXPECT_EQ(host.arpSpeed.load(), s.chip.speed);
    EXPECT_EQ(host.bits.load(), s.chip.bits);
    EXPECT_EQ(host.rate.load(), s.chip.rate);
    EXPECT_EQ(host.steps.load(), s.chip.steps);
    EXPECT_EQ(host.width.load(), s.chip.width);
    EXPECT_EQ(host.reverbMix.load(), s.reverb.on ? s.reverb.mix : 0.0);
    EXPECT_EQ(host.reverbSize.load(), s.reverb.size);
    EXPECT_EQ(host.reverbDecay.load(), s.reverb.decay);
}

} // namespace

TEST(SlotSounds, ApplyPutsSoundVoiceChipPadsTempoAndEngineIntoTheHost)
{
    // The cases cover centred and moved pads, a pad override alone, and several chip waves across
    // three engines.
    struct Case {
        const char* name;
        synths::SoundPreset sound;
        bool movePads;
        bool override;
        int wave;
    } const cases[] = {
        {"vudid, pads centred", soundOf("vudid", {{"vcf_freq", 0.4}}), false, false, 3},
        {"vudid, pads moved", soundOf("vudid", {{"vcf_freq", 0.4}}), true, false, 0},
        {"ulvara, an override only", soundOf("ulvara", {{"uni_voices", 0.5}}), false, true, 4},
        {"brown, pads moved", soundOf("brown", {{"poly", 1}}), true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundHubRig r;
        // A tempo apart from the default, so the host's tempo check proves the value was sent.
        r.hub->knobs().setKnobById("knobTempo", 97);
        synths::SoundPreset s = c.sound;
        if (c.movePads) {
            s.pads[0] = {0.6, -0.3};
            s.pads[3] = {-1, 1};
        }
        if (c.override)
            s.padOverrides[{1, 2}] = synths::PadDirection{false, {{"dly_fb", 0.5}}};
        app::TavrinSlot& slot = r.hub->slots[1];
        slot.voice.delay = true;
        slot.voice.unison = true;
        slot.voice.mix = 0.7;
        slot.chip.on = true;
        slot.chip.wave = c.wave;
        slot.chip.arp = 2;
        // setEra sets the era and the chip values it drives in one call.
        slot.chip.setEra(0.8);
        slot.reverb.on = true;
        slot.reverb.mix = 0.5;
        // Reset is off, so the voice, chip and reverb set above are kept and must all reach the
        // host.
        r.hub->slotSounds().setSlotSound(1, s, false);
        expectHostMatchesSlot(r, 1);
        // The other hosts were not touched.
        EXPECT_EQ(r.hosts[0]->requested.load(), 0);
        EXPECT_FALSE(r.hosts[0]->chipOn.load());
    }
}

TEST(SlotSounds, SetSlotSoundSanitizesAndResetsTheVoiceButKeepsSyncAndDivision)
{
    SoundHubRig r;
    app::TavrinSlot& slot = r.hub->slots[2];
    slot.voice.sync = true;
    slot.voice.div = 3;
    synths::SoundPreset s = soundOf("ulvara", {{"uni_voices", 0.5}, {"poly_mode", 1},
                                               {"dly_on", 1}, {"dly_fb", 0.7}, {"dly_time", 0.9}});
    // Values that are not finite, in both the params and the pads, check sanitizing.
    s.params["vcf_res"] = kNaN;
    s.params["vcf_cutoff"] = kInf;
    s.pads[1] = {kNaN, 3};
    s.pads[2] = {-kInf, -0.5};

    // With the reset the voice is rebuilt from the sound's params, but sync and division stay as
    // they were and the synced time follows the tempo.
    r.hub->slotSounds().setSlotSound(2, s, true);
    EXPECT_TRUE(slot.voice.unison);
    EXPECT_FALSE(slot.voice.poly);
    EXPECT_TRUE(slot.voice.delay);
    EXPECT_EQ(slot.voice.feedback, 0.7);
    EXPECT_TRUE(slot.voice.sync);
    EXPECT_EQ(slot.voice.div, 3);
    EXPECT_EQ(slot.voice.time, synths::delayTimeSynced(r.hub->tempo().bpm(), 3));
    // Non-finite params are dropped from the stored sound rather than clamped.
    EXPECT_EQ(slot.sound.params.count("vcf_res"), 0u);
    EXPECT_EQ(slot.sound.params.count("vcf_cutoff"), 0u);
    // A NaN pad coordinate becomes 0, 3 is clamped to 1, and -inf also becomes 0.
    EXPECT_EQ(slot.sound.pads[1], (synths::PadPos{0, 1}));
    EXPECT_EQ(slot.sound.pads[2], (synths::PadPos{0, -0.5}));
    // One soundChanged notification for one setSlotSound call.
    EXPECT_EQ(r.rig.hooks.count["soundChanged"], 1);
    expectHostMatchesSlot(r, 2);

    // Without the reset the slot keeps its voice.
    const synths::SlotVoice before = slot.voice;
    // Brown's poly and dly_fb differ from the stored voice, which must not matter without a reset.
    r.hub->slotSounds().setSlotSound(2, soundOf("brown", {{"poly", 0}, {"dly_fb", 0.1}}), false);
    EXPECT_EQ(slot.voice.feedback, before.feedback);
    EXPECT_EQ(slot.voice.unison, before.unison);
    EXPECT_EQ(slot.sound.engine, "brown");
    expectHostMatchesSlot(r, 2);

    // Not synced: the time comes from the sound.
    slot.voice.sync = false;
    r.hub->slotSounds().setSlotSound(2, s, true);
    // With sync off the reset takes the time straight from dly_time, 0.9.
    EXPECT_EQ(slot.voice.time, 0.9);
}

TEST(SlotSounds, PadKnobsFollowOnlyTheSelectedSlotsSound)
{
    SoundHubRig r;
    synths::SoundPreset s = soundOf("vudid");
    s.pads[3] = {0.25, -0.75};
    r.hub->slotSounds().setSlotSound(1, s, false);
    // Slot 1 is not selected, so the shape knob stays at 0; slot 0 is the one selected by default
    // here.
    EXPECT_EQ(r.hub->knobs().knob("knobPadShapeX")->value, 0);
    // Cleared so the check below sees only the knobs notified by the next call, in order.
    r.rig.hooks.knobIds.clear();
    r.hub->slotSounds().setSlotSound(0, s, false);
    EXPECT_EQ(r.hub->knobs().knob("knobPadShapeX")->value, 0.25);
    EXPECT_EQ(r.hub->knobs().knob("knobPadShapeY")->value, -0.75);
    // All eight pad knobs are notified, pad by pad with X before Y, even those whose value did not
    // change.
    EXPECT_EQ(r.rig.hooks.knobIds,
              (std::vector<std::string>{"knobPadToneX", "knobPadToneY", "knobPadSpaceX",
                                        "knobPadSpaceY", "knobPadMotionX", "knobPadMotionY",
                                        "knobPadShapeX", "knobPadShapeY"}));
}

TEST(SlotSounds, SyncedVoiceTakesItsTimeFromTheTempoAndARepeatDoesNothing)
{
    SoundHubRig r;
    synths::SlotVoice v;
    v.sync = true;
    v.div = 5;
    v.time = 0.9;
    v.delay = true;
    r.hub->slotSounds().setSlotVoice(0, v);
    const double synced = synths::delayTimeSynced(r.hub->tempo().bpm(), 5);
    EXPECT_EQ(r.hub->slots[0].voice.time, synced);
    EXPECT_EQ(r.playing(0).get("dly_time"), synced);
    expectHostMatchesSlot(r, 0);

    // An identical voice sent again must not reapply the sound.
    r.mark(0);
    r.hub->slotSounds().setSlotVoice(0, v);
    EXPECT_FALSE(r.reapplied(0));
    // Only time changes and it is replaced by the synced value, so the stored voice is equal and
    // nothing is reapplied.
    v.time = 0.1; // ignored while synced
    r.hub->slotSounds().setSlotVoice(0, v);
    EXPECT_FALSE(r.reapplied(0));
    // A new division does change the synced time, so the sound is applied again.
    v.div = 6;
    r.hub->slotSounds().setSlotVoice(0, v);
    EXPECT_TRUE(r.reapplied(0));
    EXPECT_EQ(r.hub->slots[0].voice.div, 6);

    // Not synced: the given time; a number that is not finite keeps the stored one.
    v.sync = false;
    v.time = 0.2;
    // The non-finite feedback is refused and the stored value, 0.3 here, stays.
    v.feedback = kNaN;
    r.hub->slotSounds().setSlotVoice(0, v);
    EXPECT_EQ(r.hub->slots[0].voice.time, 0.2);
    EXPECT_EQ(r.hub->slots[0].voice.feedback, 0.3);
    expectHostMatchesSlot(r, 0);
}

TEST(SlotSounds, ChipReappliesOnlyOnAChangeAndEraAloneCounts)
{
    SoundHubRig r;
    synths::SlotChip c;
    // A default chip equals the stored one, so no reapply.
    r.mark(3);
    r.hub->slotSounds().setSlotChip(3, c);
    EXPECT_FALSE(r.reapplied(3));

    c.on = true;
    c.wave = 3;
    r.hub->slotSounds().setSlotChip(3, c);
    EXPECT_TRUE(r.reapplied(3));
    expectHostMatchesSlot(r, 3);

    r.mark(3);
    // The era counts as a change by itself, with wave, bits and the other driven values left as
    // they were.
    c.era = 0.7; // only the era, not the four values it drives
    r.hub->slotSounds().setSlotChip(3, c);
    EXPECT_TRUE(r.reapplied(3));
    EXPECT_EQ(r.hub->slots[3].chip.era, 0.7);

    r.mark(3);
    // A NaN keeps the stored bits, 0.33, so the chip is equal to what is stored and nothing is
    // reapplied.
    c.bits = kNaN; // keeps the stored bits: no change at all
    r.hub->slotSounds().setSlotChip(3, c);
    EXPECT_FALSE(r.reapplied(3));
    EXPECT_EQ(r.hub->slots[3].chip.bits, 0.33);
}

TEST(SlotSounds, ReverbReachesOnlyTheHostsReverb)
{
    SoundHubRig r;
    r.hub->slotSounds().setSlotSound(2, soundOf("brown"), false);
    synths::SlotSynth& host = *r.hosts[2];
    // A pending switch to engine 1 is faked, to show the reverb path does not overwrite the
    // requested engine.
    host.requested.store(1); // as if another switch were pending
    r.mark(2);
    // The serial counts reverb updates sent to the host; it is compared after each call.
    const auto serial = host.reverbSerial.load();

    // Equal settings send nothing, so the serial stays put.
    r.hub->slotSounds().setSlotReverb(2, synths::SlotReverb{});
    EXPECT_EQ(host.reverbSerial.load(), serial); // equal settings: nothing

    synths::SlotReverb rv;
    rv.on = true;
    rv.size = 0.9;
    rv.mix = 0.4;
    r.hub->slotSounds().setSlotReverb(2, rv);
    // One update, one step of the serial; the whole sound is not reapplied.
    EXPECT_EQ(host.reverbSerial.load(), serial + 1);
    EXPECT_EQ(host.reverbMix.load(), 0.4);
    EXPECT_EQ(host.reverbSize.load(), 0.9);
    EXPECT_FALSE(r.reapplied(2));
    EXPECT_EQ(host.requested.load(), 1);
    EXPECT_EQ(r.hub->slots[2].reverb.size, 0.9);
}

TEST(SlotSounds, TempoChangesOnlyTheSyncedDelayTimes)
{
    SoundHubRig r;
    synths::SlotVoice synced;
    synced.sync = true;
    synced.div = 8;
    // Slots 0 and 1 are synced at division 8 on different engines; slot 2 stays unsynced as the
    // control.
    r.hub->slotSounds().setSlotVoice(0, synced);
    r.hub->slotSounds().setSlotSound(1, soundOf("ulvara"), false);
    r.hub->slotSounds().setSlotVoice(1, synced);
    const double plainTime = r.playing(2).get("dly_time");
    for (int i = 0; i < 4; ++i)
        r.mark(i);

    r.hub->knobs().setKnobById("knobTempo", 90);
    // At 90 BPM 60000/90 ≈ 666.7 ms is one beat, which the test expects for division 8.
    const double want = synths::delayTimeOfMs(60000.0 / 90);
    for (int i : {0, 1}) {
        EXPECT_EQ(r.hub->slots[static_cast<std::size_t>(i)].voice.time, want) << i;
        EXPECT_EQ(r.playing(i).get("dly_time"), want) << i;
        // The new time is set on the engine directly, without a full reapply.
        EXPECT_FALSE(r.reapplied(i)) << i;
    }
    // The unsynced slot keeps its delay time across the tempo change.
    EXPECT_EQ(r.playing(2).get("dly_time"), plainTime);
    EXPECT_FALSE(r.reapplied(2));
}

TEST(SlotSounds, BadSlotsAndSilentPortsStoreWithoutSound)
{
    SoundHubRig r;
    const auto callsBefore = r.rig.port.calls.size();
    // -1, 4 and 1<<30 lie outside the four slots; every setter and the apply must ignore them.
    for (int bad : {-1, 4, 1 << 30}) {
        r.hub->slotSounds().setSlotSound(bad, soundOf("brown"), true);
        r.hub->slotSounds().setSlotVoice(bad, synths::SlotVoice{});
        r.hub->slotSounds().setSlotChip(bad, synths::SlotChip{});
        r.hub->slotSounds().setSlotReverb(bad, synths::SlotReverb{});
        r.hub->slotSounds().slotSoundApply(bad);
        r.hub->slotSounds().padMovedIn(bad, 0, false, 0.5);
    }
    // No port call and no soundChanged hook for any bad slot.
    EXPECT_EQ(r.rig.port.calls.size(), callsBefore);
    EXPECT_EQ(r.rig.hooks.count["soundChanged"], 0);

    // A port without hosts keeps the values.
    tv8test::HubRig silent;
    // A hub made from a plain rig, whose port has no hosts to sound the changes.
    app::Tavrin& hub = silent.make();
    synths::SlotVoice v;
    v.sync = true;
    hub.slotSounds().setSlotVoice(1, v);
    hub.slotSounds().setSlotSound(1, soundOf("brown"), true);
    hub.knobs().setKnobById("knobTempo", 150);
    hub.slotSounds().padMovedIn(1, 2, true, 0.5);
    EXPECT_EQ(hub.slots[1].sound.engine, "brown");
    // v keeps its default division, which the test takes as 7, and the synced time follows the
    // tempo of 150.
    EXPECT_EQ(hub.slots[1].voice.time, synths::delayTimeSynced(150, 7));
    EXPECT_EQ(hub.slots[1].sound.pads[2].y, 0.5);
}

TEST(SlotSounds, EngineIndexOfFollowsTheEngineList)
{
    SoundHubRig r;
    for (std::size_t i = 0; i < synths::engineIds().size(); ++i)
        EXPECT_EQ(r.hub->slotSounds().engineIndexOf(soundOf(synths::engineIds()[i])), static_cast<int>(i));
    // Engine ids match by exact case, so "Brown" is not found and falls to index 0.
    synths::SoundPreset odd;
    odd.engine = "Brown";
    EXPECT_EQ(r.hub->slotSounds().engineIndexOf(odd), 0);
    // An unknown engine plays on engine 0, its parameters as they fall.
    r.hub->slotSounds().setSlotSound(0, odd, true);
    EXPECT_EQ(r.hosts[0]->requested.load(), 0);
}
