// Styles and the hub: what apply sets, switches off, loads and skips, and a captured style
// written, read and applied to a fresh hub.
#include <gtest/gtest.h>

#include "StyleTestUtil.h"
#include "app/drums/DrumTestUtil.h"
#include "app/drums/Drums.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"

namespace styles = tv8::gui::styles;
using tv8test::DrumRig;

namespace {

// This renders the first 16 steps of one voice's pattern as 'x' and '.' so a whole lane compares
// as one string.
std::string lane(const tv8::model::DrumKit& kit, int voice)
{
    std::string s;
    for (std::size_t k = 0; k < 16; ++k)
        s += kit[static_cast<std::size_t>(voice)]->pattern[k] ? 'x' : '.';
    return s;
}

// A non-default wave and speed make it possible to tell a chip that was only switched off from one
// that was replaced.
tv8::synths::SlotChip chipOn()
{
    tv8::synths::SlotChip c;
    c.on = true;
    c.wave = 2;
    c.speed = 0.9;
    return c;
}

// Comparing compact JSON text checks every field that chipToJson writes in a single comparison.
std::string chipText(const tv8::synths::SlotChip& c)
{
    return tv8::json::stringify(tv8::synths::chipToJson(c), 0);
}

} // namespace

TEST(StyleApply, AFactoryStyleSetsEverythingAndSwitchesChipModeOffWhereItSetsASound)
{
    DrumRig rig;
    auto& hub = rig.make();
    // CHIP MODE is switched on in slot 2 and on the drums, so apply has two chips to switch off.
    hub.slotSounds().setSlotChip(2, chipOn());
    hub.drums().setDrumChip({true, 0.5, 0.33, 0.3});
    // The selection covers pattern 2 only, so the beat should land there and pattern 1 should stay
    // as it was.
    hub.selection().setPatternSelection(2, 2);
    const std::string firstBd = lane(rig.lanes(1), 0);

    // factoryNamed returns a pointer. This style exists, so dereferencing it is expected to
    // succeed.
    const styles::StyleResult r = styles::apply(hub, *styles::factoryNamed("Tavrin8 Style 1"));
    EXPECT_EQ(r.sounds, 4);
    // Only slot 2 and the drums were on, so exactly two chips are switched off.
    EXPECT_EQ(r.chipsOff, 2);
    EXPECT_EQ(r.chipsOn, 0);
    EXPECT_TRUE(r.beatLoaded);
    EXPECT_FALSE(r.beatSkipped);
    const char* names[] = {"Swirling Bass", "Lucky Keys", "Rusty Line", "Sparkly Haze"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(hub.slots[k].sound.name, names[k]);
        EXPECT_FALSE(hub.slots[k].chip.on);
    }
    // apply only clears the on flag; the wave set in slot 2 survives.
    EXPECT_EQ(hub.slots[2].chip.wave, 2); // only "on" changes
    EXPECT_FALSE(hub.drums().chip().on);
    EXPECT_EQ(hub.drums().kitName(), "Club");
    EXPECT_EQ(hub.tempo().bpm(), 124);
    EXPECT_EQ(lane(rig.lanes(2), 0), "x...x...x...x...");
    EXPECT_EQ(lane(rig.lanes(1), 0), firstBd);
}

TEST(StyleApply, StyleSixLoadsNoBeatAndAHitInTheSelectionSkipsTheBeat)
{
    {
        DrumRig rig;
        auto& hub = rig.make();
        hub.selection().setPatternSelection(2, 2);
        const styles::StyleResult r = styles::apply(hub, *styles::factoryNamed("Tavrin8 Style 6"));
        EXPECT_FALSE(r.beatLoaded);
        EXPECT_FALSE(r.beatSkipped);
        // Style 6 has no beat, so there is nothing to skip. beatSkipped stays false even though no
        // beat loaded.
        EXPECT_EQ(lane(rig.lanes(2), 0), "................");
        EXPECT_EQ(hub.drums().kitName(), "Boom");
        EXPECT_EQ(hub.tempo().bpm(), 90);
    }
    DrumRig rig;
    auto& hub = rig.make();
    hub.selection().setPatternSelection(2, 3);
    // This places a hit at step 15 of voice 9 in pattern 3, inside the 2–3 selection. Style 3's
    // beat must then be skipped rather than overwrite it.
    hub.drums().drumSetStep(3, 9, 15, true);
    // The counter is zeroed so the check at the end shows apply did not touch the grid hook when
    // it skipped the beat.
    rig.hooks.grid = 0;
    const styles::StyleResult r = styles::apply(hub, *styles::factoryNamed("Tavrin8 Style 3"));
    EXPECT_FALSE(r.beatLoaded);
    EXPECT_TRUE(r.beatSkipped);
    // The existing hit survives, and pattern 2 stays empty because the beat was never written.
    EXPECT_EQ(lane(rig.lanes(3), 9), "...............x");
    EXPECT_EQ(lane(rig.lanes(2), 0), "................");
    EXPECT_EQ(rig.hooks.grid, 0);
}

TEST(StyleApply, ASlotWithoutASoundKeepsItsSoundAndChipEvenWhenTheStyleHasAChipForIt)
{
    tv8test::ScratchFolder f;
    const std::string sound = tv8::synths::toJson(tv8::synths::soundLibrary()[5]);
    // Slots 0, 1 and 3 carry sound 5 and slot 2 has none. The chips are: none for slot 0, on with
    // wave 3 for slot 1, and off for slots 2 and 3. The drum chip is on with era 0.2.
    const juce::File file = f.put("s.json", tv8test::styleText(
        R"("slots":[)" + sound + "," + sound + ",null," + sound + R"(],)" +
        R"("chip":[null,{"on":true,"wave":3},{"on":false},{"on":false}],"drumChip":{"on":true,"era":0.2})"));
    styles::Style s;
    ASSERT_TRUE(styles::read(file, s));

    DrumRig rig;
    auto& hub = rig.make();
    // CHIP MODE is on in slots 2 and 3 beforehand, so each slot's outcome shows which source won.
    hub.slotSounds().setSlotChip(2, chipOn());
    hub.slotSounds().setSlotChip(3, chipOn());
    const auto before = hub.slots[2].sound;
    const styles::StyleResult r = styles::apply(hub, s);
    EXPECT_EQ(r.sounds, 3);
    EXPECT_EQ(r.chipsOn, 2);  // slot 1 and the drums
    EXPECT_EQ(r.chipsOff, 0); // slot 3's off comes from the style's own state
    // Slot 2 has no sound in the style, so both its sound and its chip stay as they were, despite
    // the style's off state for it.
    EXPECT_EQ(hub.slots[2].sound, before);
    EXPECT_EQ(chipText(hub.slots[2].chip), chipText(chipOn()));
    EXPECT_TRUE(hub.slots[1].chip.on);
    EXPECT_EQ(hub.slots[1].chip.wave, 3);
    EXPECT_FALSE(hub.slots[3].chip.on);
    EXPECT_TRUE(hub.drums().chip().on);
    EXPECT_EQ(hub.drums().chip().era, 0.2);
}

TEST(StyleApply, KitTempoAndBeatChangeOnlyWhenTheStyleNamesOnesThatExist)
{
    // drumLoadKit(0) loads "Boom" and the tempo starts at 100. A bpm of 0 or -5 leaves it at 100,
    // 300 becomes 220, and 41 is accepted. A beat loads only when its style and name pair exists:
    // "House"/"Drive" does not, "Techno"/"Drive" does.
    const struct {
        const char* name;
        const char* kit;
        double bpm;
        const char* beatStyle;
        const char* beatName;
        const char* kitAfter;
        double bpmAfter;
        bool loaded;
    } cases[] = {
        {"the factory drum sound by name", "Tavrin", 0, "", "", "Tavrin", 100, false},
        {"an unknown kit keeps the kit", "Nope", -5, "", "", "Boom", 100, false},
        {"no kit keeps it too", "", 300, "", "", "Boom", 220, false},
        {"a style name without that beat", "Club", 41, "House", "Drive", "Club", 41, false},
        {"a beat", "", 0, "Techno", "Drive", "Boom", 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrumRig rig;
        auto& hub = rig.make();
        hub.drums().drumLoadKit(0);
        hub.tempo().setTempo(100);
        // Pattern 5 is selected and empty, so a found beat can load without being skipped.
        hub.selection().setPatternSelection(5, 5);
        styles::Style s;
        s.kit = c.kit;
        s.bpm = c.bpm;
        s.beatStyle = c.beatStyle;
        s.beatName = c.beatName;
        const styles::StyleResult r = styles::apply(hub, s);
        EXPECT_EQ(hub.drums().kitName(), c.kitAfter);
        EXPECT_EQ(hub.tempo().bpm(), c.bpmAfter);
        EXPECT_EQ(r.beatLoaded, c.loaded);
        EXPECT_FALSE(r.beatSkipped);
        EXPECT_EQ(r.sounds, 0);
        EXPECT_EQ(hub.drums().params()[0].level, 1);
        // Loading a kit sets voice 0's tune from that kit: 0 for Tavrin, 1.4 for Boom and 1.2 for
        // Club. This shows whether the kit actually changed.
        const double bdTune = std::string(c.kitAfter) == "Tavrin" ? 0 : std::string(c.kitAfter) == "Boom" ? 1.4 : 1.2;
        EXPECT_EQ(hub.drums().params()[0].tune, bdTune);
    }
}

TEST(StyleApply, ACapturedStyleWrittenAndReadRestoresTheGrooveButNotTheDrumPatterns)
{
    tv8test::ScratchFolder f;
    const auto& library = tv8::synths::soundLibrary();
    DrumRig from;
    auto& a = from.make();
    a.tempo().setTempo(97.5);
    a.drums().drumLoadKit(1);
    for (int k = 0; k < 4; ++k) {
        // Library entries 3, 43, 83 and 123 give each slot a different sound. The mixes 0.1–0.4
        // and feedbacks 0.1–0.25 make each voice distinct.
        a.slotSounds().setSlotSound(k, library[static_cast<std::size_t>(40 * k + 3)], true);
        auto voice = a.slots[static_cast<std::size_t>(k)].voice;
        voice.mix = 0.1 * (k + 1);
        voice.feedback = 0.05 * (k + 2);
        a.slotSounds().setSlotVoice(k, voice);
    }
    a.slotSounds().setSlotChip(1, chipOn());
    auto offButSet = chipOn();
    offButSet.on = false;
    // A chip that is off but has changed bits must still travel with the style.
    offButSet.bits = 0.9;
    a.slotSounds().setSlotChip(3, offButSet);
    a.drums().setDrumChip({true, 0.75, 0.5, 0.25});

    // capture trims whitespace from the name, and fileFor builds the path from the trimmed name.
    const styles::Style captured = styles::capture(a, "  Mine \n");
    EXPECT_EQ(captured.name, "Mine");
    const juce::File file = styles::fileFor(f.dir, captured.name);
    ASSERT_TRUE(styles::write(captured, file));
    styles::Style s;
    ASSERT_TRUE(styles::read(file, s));

    DrumRig to;
    auto& b = to.make();
    b.drums().drumSetStep(1, 10, 3, true);
    // The snapshot is taken after the edit above, so any pattern change made by apply shows up in
    // the last loop.
    const auto drumsBefore = b.slots[0].song[0]->drums;
    const styles::StyleResult r = styles::apply(b, s);
    EXPECT_EQ(r.sounds, 4);
    // The two chips on are slot 1 and the drums; slot 3's chip is carried but stays off.
    EXPECT_EQ(r.chipsOn, 2);
    EXPECT_FALSE(r.beatLoaded || r.beatSkipped);
    EXPECT_EQ(b.tempo().bpm(), 97.5);
    EXPECT_EQ(b.drums().kitName(), "Club");
    // Voice 1's tune of 7.7 comes from the Club kit, which confirms the kit was loaded rather than
    // only renamed.
    EXPECT_EQ(b.drums().params()[1].tune, 7.7);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Comparing what each slot plays, as JSON, covers the sound together with the voice
        // changes made above.
        EXPECT_EQ(tv8::synths::toJson(b.slotSounds().soundPlayed(k)), tv8::synths::toJson(a.slotSounds().soundPlayed(k)));
        EXPECT_EQ(chipText(b.slots[static_cast<std::size_t>(k)].chip),
                  chipText(a.slots[static_cast<std::size_t>(k)].chip));
    }
    EXPECT_EQ(b.slots[3].chip.bits, 0.9);
    EXPECT_TRUE(b.drums().chip().on);
    EXPECT_EQ(b.drums().chip().era, 0.75);
    // The captured style has no beat, so none of the 11 drum lanes may change.
    for (std::size_t v = 0; v < 11; ++v)
        EXPECT_EQ(b.slots[0].song[0]->drums[v]->pattern, drumsBefore[v]->pattern) << v;
}
