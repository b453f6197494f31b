// The character pads on the hub: the eight knobs and their texts, the knob-id lookup,
// moving a pad (clamped, NaN refused, repeats ignored) and what reaches the engine: only
// the parameters the pads reach, without a reset; and the knobs of the selected slot after
// a document is put in place.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include "app/slots/SoundHubTestUtil.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/files/Files.h"
#include "app/slots/SlotSounds.h"
#include "model/Json.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

using namespace tv8;
using tv8test::expectedParams;
using tv8test::SoundHubRig;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The ids a pad map moves for any position of the sound's pads.
std::set<std::string> padReach(const synths::SoundPreset& sound)
{
    std::set<std::string> ids;
    const synths::PadMap& map = tv8::synths::padMapOf(sound.engine);
    for (int pad = 0; pad < 4; ++pad)
        for (int dir = 0; dir < 4; ++dir)
            for (const synths::PadAssign& a : synths::resolve(map, sound.padOverrides, pad, dir))
                ids.insert(a.param);
    return ids;
}

} // namespace

TEST(SlotSoundsPads, KnobIdsTextsAndLookup)
{
    SoundHubRig r;
    const char* ids[8] = {"knobPadToneX",   "knobPadToneY",   "knobPadSpaceX", "knobPadSpaceY",
                          "knobPadMotionX", "knobPadMotionY", "knobPadShapeX", "knobPadShapeY"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tv8::synths::padKnobId(i / 2, i % 2 == 1), ids[i]);
        const app::Knob* k = r.hub->knobs().knob(ids[i]);
        ASSERT_NE(k, nullptr) << ids[i];
        EXPECT_EQ(k->min, -1);
        EXPECT_EQ(k->max, 1);
        EXPECT_EQ(k->def, 0);
        EXPECT_EQ(k->step, 0);
        int pad = -1;
        bool y = false;
        EXPECT_TRUE(r.hub->slotSounds().padOfKnob(ids[i], pad, y));
        EXPECT_EQ(pad, i / 2);
        EXPECT_EQ(y, i % 2 == 1);
    }
    const app::Knob* k = r.hub->knobs().knob("knobPadToneX");
    EXPECT_EQ(k->format(0.125), "13%");
    EXPECT_EQ(k->format(-0.125), "-12%");
    EXPECT_EQ(k->format(0.5), "50%");

    for (const char* other : {"knobPadshapeY", "KnobPadShapeY", "knobPadShapeY ", "knobPadShapey",
                              "knobPadShape", "knobTempo", ""}) {
        int pad = 7;
        bool y = true;
        EXPECT_FALSE(r.hub->slotSounds().padOfKnob(other, pad, y)) << other;
        EXPECT_EQ(pad, 7);
        EXPECT_TRUE(y);
        EXPECT_FALSE(r.hub->slotSounds().isPadKnob(other)) << other;
    }
    EXPECT_TRUE(r.hub->slotSounds().isPadKnob("knobPadShapeY"));
}

TEST(SlotSoundsPads, AMoveSetsOnlyWhatThePadsReachWithoutAReset)
{
    SoundHubRig r;
    synths::SoundPreset s = synths::capture(*synths::makeEngine("brown"), "B");
    s.params["vcf_cutoff"] = 0.4;
    r.hub->slotSounds().setSlotSound(1, s, true);
    app::TavrinSlot& slot = r.hub->slots[1];
    // Stored directly, so the engine does not play the CHIP timbre yet: the move brings in
    // the CHIP values of the ids the pads reach, and only those.
    slot.chip.on = true;
    synths::SynthEngine& engine = r.playing(1);
    r.mark(1);
    const std::set<std::string> reach = padReach(slot.sound);
    ASSERT_TRUE(reach.count("vcf_cutoff"));
    ASSERT_FALSE(reach.count("env_s"));
    engine.set("env_s", 0.77);

    r.hub->slotSounds().padMovedIn(1, 0, false, 1.7);
    EXPECT_EQ(slot.sound.pads[0].x, 1);
    EXPECT_FALSE(r.reapplied(1));
    EXPECT_EQ(engine.get("env_s"), 0.77);
    const auto want = expectedParams(slot);
    for (const std::string& id : reach)
        EXPECT_EQ(engine.get(id), want.at(id)) << id;
    EXPECT_EQ(engine.get("vcf_cutoff"), want.at("vcf_cutoff"));
    ASSERT_FALSE(reach.count("mix_saw"));
    EXPECT_NE(engine.get("mix_saw"), want.at("mix_saw")); // a CHIP id the pads do not reach

    // A second move to the same place does nothing.
    engine.set("vcf_cutoff", 0.01);
    r.hub->slotSounds().padMovedIn(1, 0, false, 1);
    r.hub->slotSounds().padMovedIn(1, 0, false, 1 - 1e-13);
    EXPECT_EQ(engine.get("vcf_cutoff"), 0.01);
    EXPECT_EQ(slot.sound.pads[0].x, 1);
}

TEST(SlotSoundsPads, BadMovesChangeNothing)
{
    SoundHubRig r;
    app::TavrinSlot& slot = r.hub->slots[0];
    slot.sound.pads[2] = {0.5, 0.5};
    for (const double bad : {kNaN, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()})
        r.hub->slotSounds().padMovedIn(0, 2, true, bad);
    r.hub->slotSounds().padMovedIn(0, 4, true, 0.2);
    r.hub->slotSounds().padMovedIn(0, -1, false, 0.2);
    EXPECT_EQ(slot.sound.pads[2], (synths::PadPos{0.5, 0.5}));
    for (const auto& p : slot.sound.pads)
        EXPECT_TRUE(p == (synths::PadPos{0.5, 0.5}) || p == synths::PadPos{});
    // A NaN through the knob stops at the knob.
    r.hub->knobs().setKnobById("knobPadMotionY", kNaN);
    EXPECT_EQ(slot.sound.pads[2].y, 0.5);
}

TEST(SlotSoundsPads, KnobsMoveThePadsOfTheSelectedSlot)
{
    SoundHubRig r;
    r.hub->selectSlot(2);
    r.hub->knobs().setKnobById("knobPadSpaceY", -0.4);
    EXPECT_EQ(r.hub->slots[2].sound.pads[1].y, -0.4);
    EXPECT_EQ(r.hub->slots[0].sound.pads[1].y, 0);
    r.hub->slotSounds().padMoved(3, false, 2);
    EXPECT_EQ(r.hub->slots[2].sound.pads[3].x, 1);
    // The knobs show the slot that is selected.
    r.hub->selectSlot(0);
    EXPECT_EQ(r.hub->knobs().knob("knobPadSpaceY")->value, 0);
    r.hub->selectSlot(2);
    EXPECT_EQ(r.hub->knobs().knob("knobPadSpaceY")->value, -0.4);
    EXPECT_EQ(r.hub->knobs().knob("knobPadShapeX")->value, 1);
}

// Documents put the selected slot in place without selecting it: the knobs must still show
// that slot's pads, not those of the slot selected before, whichever way the document comes.
TEST(SlotSoundsPads, KnobsShowTheSelectedSlotOfADocumentPutInPlace)
{
    std::string project;
    std::string session;
    {
        SoundHubRig source;
        source.hub->selectSlot(2);
        source.hub->knobs().setKnobById("knobPadToneX", 0.9);
        source.hub->knobs().setKnobById("knobPadToneY", 0.83);
        source.hub->knobs().setKnobById("knobPadShapeY", -0.5);
        project = project::serialize(source.hub->files().projectCapture());
        session = json::stringify(source.hub->files().sessionToJson(), 0);
    }
    struct Case {
        const char* name;
        std::function<void(tv8test::HubRig&)> putInPlace;
    };
    const Case cases[] = {
        {"a project opened", [&](tv8test::HubRig& r) { ASSERT_TRUE(r.make().files().projectOpen(project).ok); }},
        {"a session read", [&](tv8test::HubRig& r) {
             json::Value doc;
             ASSERT_TRUE(json::parse(session, doc, nullptr));
             ASSERT_TRUE(r.make().files().sessionFromJson(doc));
         }},
        {"the session stored at start", [&](tv8test::HubRig& r) {
             r.store.setItem(app::Files::sessionStoreKey(), session);
             r.make();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig r;
        c.putInPlace(r);
        ASSERT_NE(r.hub, nullptr);
        ASSERT_EQ(r.hub->activeSlot, 2);
        EXPECT_EQ(r.hub->knobs().knob("knobPadToneX")->value, 0.9);
        EXPECT_EQ(r.hub->knobs().knob("knobPadToneY")->value, 0.83);
        EXPECT_EQ(r.hub->knobs().knob("knobPadShapeY")->value, -0.5);
        EXPECT_EQ(r.hub->knobs().knob("knobPadSpaceX")->value, 0);
    }
}

TEST(SlotSoundsPads, PadActiveFollowsTheMapAndTheOverrides)
{
    SoundHubRig r;
    synths::SoundPreset s = synths::capture(*synths::makeEngine("brown"), "B");
    r.hub->slotSounds().setSlotSound(0, s, false);
    EXPECT_TRUE(r.hub->slotSounds().padActive(0));
    EXPECT_FALSE(r.hub->slotSounds().padActive(1)); // the brown map leaves SPACE empty
    s.padOverrides[{1, 0}] = synths::PadDirection{false, {{"dly_mix", 0.3}}};
    r.hub->slotSounds().setSlotSound(0, s, false);
    EXPECT_TRUE(r.hub->slotSounds().padActive(1));
    EXPECT_FALSE(r.hub->slotSounds().padActive(9));
}

TEST(SlotSoundsPads, FactoryMapsByEngineId)
{
    for (const std::string& id : synths::engineIds()) {
        const synths::PadMap& map = tv8::synths::padMapOf(id);
        EXPECT_EQ(map.engine, id);
        EXPECT_NE(map, synths::emptyPadMap()) << id;
        EXPECT_EQ(&tv8::synths::padMapOf(id), &map) << "built once";
    }
    EXPECT_EQ(&tv8::synths::padMapOf("VUDID"), &synths::emptyPadMap());
    EXPECT_EQ(&tv8::synths::padMapOf(""), &synths::emptyPadMap());
}
