// The VOICE & DELAY and CHIP MODE panels on the rig: the engines' POLY and UNISON rules,
// the TIME knob synced and free, dimmed groups that still write, ERA moving its four
// knobs, one lit wave and arp, the kit's half apart from the slot, and one whole-record
// write per change that the hub keeps (an equal record reaches nothing).
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/SoundPanelText.h"
#include "gui/sections/voice/ChipPanel.h"
#include "gui/sections/voice/VoicePanel.h"

using namespace tv8::gui;

namespace {

// Counts what reaches the sound: a changed slot record is sent to the slot once, a
// changed drum chip state is sent once.
struct CountingIo : tv8::app::NullIo {
    // Both slotSound and slotReverb add to this count, so one number covers every record sent to
    // the slot in either form.
    int hostAsks = 0;
    // Counts only drumChip calls, because the kit's chip state travels apart from the slot
    // records.
    int drumChips = 0;
    // The record arguments are ignored; the tests read written values back from the hub under its
    // lock and use this override only to count sends.
    void slotSound(int, const tv8::synths::SoundPreset&, const tv8::synths::SlotChip&,
                   const tv8::synths::SlotReverb&) override
    {
        ++hostAsks;
    }
    void slotReverb(int, const tv8::synths::SlotReverb&) override { ++hostAsks; }
    void drumChip(const tv8::mix::DrumChipState&) override { ++drumChips; }
};

// Holds a GuiRig built around a CountingIo, with both panels placed on it at fixed bounds and
// refreshed once.
struct PanelRig {
    CountingIo* io;
    std::unique_ptr<tv8test::GuiRig> rig;
    std::unique_ptr<VoicePanel> voice;
    std::unique_ptr<ChipPanel> chip;

    PanelRig()
    {
        // The raw pointer is taken before the unique_ptr moves into the rig; the rig then owns the
        // port, and io stays valid while the rig lives.
        auto port = std::make_unique<CountingIo>();
        io = port.get();
        rig = std::make_unique<tv8test::GuiRig>(std::move(port));
        voice = std::make_unique<VoicePanel>(rig->ctx);
        chip = std::make_unique<ChipPanel>(rig->ctx);
        // The panels get non-zero bounds and are made visible so they lay out their knobs, and so
        // snapshots of them, such as the label-ink check, have something to draw.
        voice->setBounds(0, 20, 877, 84);
        chip->setBounds(0, 124, 877, 170);
        voice->setVisible(true);
        chip->setVisible(true);
        refresh();
        // The counters are zeroed after the first refresh, so each test counts only what its own
        // clicks and turns send; that is why tests can expect exact counts such as 1 and 2.
        io->hostAsks = io->drumChips = 0;
    }
    tv8::app::Tavrin& hub() { return rig->hub(); }
    // Runs f with hub().mutex held and returns f's result, so any value a test reads back is
    // copied out while the lock is held.
    template <typename F>
    auto locked(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        return f(hub());
    }
    // This is the active slot's record; callers use it inside locked(), since both slots and
    // activeSlot belong to the hub.
    tv8::app::TavrinSlot& slot() { return hub().slots[static_cast<std::size_t>(hub().activeSlot)]; }
    // Refreshes both panels from the hub in one locked call. Tests call it after writing the hub
    // directly, because those writes reach the panels only through this call.
    void refresh()
    {
        locked([&](auto& h) {
            voice->refresh(h);
            chip->refresh(h);
        });
    }
    // The user turning a knob to x.
    static void turn(PlainKnob& k, double x) { k.slider.setValue(x, juce::sendNotificationSync); }
    // Sends a two-click event at the slider's centre. The TIME tests use it to reset the knob,
    // which writes a fixed division or time into the slot.
    static void doubleClick(PlainKnob& k)
    {
        const auto c = k.slider.getLocalBounds().getCentre().toFloat();
        k.slider.mouseDoubleClick(tv8test::mouseEvent(k.slider, c, c, 2, false));
    }
};

} // namespace

// ------ VOICE & DELAY

TEST(VoicePanel, EachEngineDecidesPolyAndUnison)
{
    // Each row gives one engine with its stored poly and unison flags, and what each button must
    // then show: enabled, lit and tooltip.
    struct Case {
        const char* engine;
        bool poly, unison; // stored
        bool polyEnabled, polyLit, unisonEnabled, unisonLit;
        const char* polyTip;
        const char* unisonTip;
    };
    const char* chords = "This sound always plays chords";
    const char* polyTip = "POLY: chords -- every key its own voice (off: one voice, a line)";
    const char* noUnison = "This sound has no unison";
    const char* unisonTip = "UNISON: voices stacked on each key, a fatter sound";
    // On vudid, POLY is disabled but lit with the chords tip, and UNISON is free. On brown, UNISON
    // is disabled and unlit with the no-unison tip even when stored on. On ulvara, both buttons
    // are enabled.
    const Case cases[] = {
        {"vudid", false, true, false, true, true, true, chords, unisonTip},
        {"brown", true, true, true, true, false, false, polyTip, noUnison},
        {"brown", false, false, true, false, false, false, polyTip, noUnison},
        {"ulvara", true, false, true, true, true, false, polyTip, unisonTip},
        // Both stored on: UNISON wins the light.
        {"ulvara", true, true, true, false, true, true, polyTip, unisonTip},
    };
    // Each case gets a fresh rig, so one case's stored flags cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + (c.poly ? " poly" : "") + (c.unison ? " unison" : ""));
        PanelRig r;
        r.locked([&](auto&) {
            r.slot().sound.engine = c.engine;
            r.slot().voice.poly = c.poly;
            r.slot().voice.unison = c.unison;
        });
        // The flags were written straight into the hub, so the panel shows them only after this
        // refresh.
        r.refresh();
        auto& v = *r.voice;
        EXPECT_EQ(v.poly.isEnabled(), c.polyEnabled);
        EXPECT_EQ(v.poly.getToggleState(), c.polyLit);
        EXPECT_EQ(v.unison.isEnabled(), c.unisonEnabled);
        EXPECT_EQ(v.unison.getToggleState(), c.unisonLit);
        EXPECT_EQ(v.poly.getTooltip(), c.polyTip);
        EXPECT_EQ(v.unison.getTooltip(), c.unisonTip);
    }
}

// On ulvara the two switches exclude each other, and each click sends one record that carries both
// changed flags, so hostAsks goes 1, then 2.
TEST(VoicePanel, OnUlvaraPolyAndUnisonSwitchEachOtherOffInOneWrite)
{
    PanelRig r;
    r.locked([&](auto&) {
        r.slot().sound.engine = "ulvara";
        r.slot().voice.poly = false;
        r.slot().voice.unison = true;
    });
    // Calling onClick directly runs the button's handler without a mouse. The handler writes the
    // hub itself, so no refresh is needed before reading back.
    r.voice->poly.onClick();
    EXPECT_TRUE(r.locked([&](auto&) { return r.slot().voice.poly; }));
    EXPECT_FALSE(r.locked([&](auto&) { return r.slot().voice.unison; }));
    EXPECT_EQ(r.io->hostAsks, 1);
    r.voice->unison.onClick();
    EXPECT_FALSE(r.locked([&](auto&) { return r.slot().voice.poly; }));
    EXPECT_TRUE(r.locked([&](auto&) { return r.slot().voice.unison; }));
    EXPECT_EQ(r.io->hostAsks, 2);

    // Elsewhere the two are independent.
    r.locked([&](auto&) { r.slot().sound.engine = "brown"; });
    // The engine was changed with no refresh, so the panel still shows ulvara's state. POLY
    // turning on while UNISON stays on shows that the handler decides by the hub's engine.
    r.voice->poly.onClick();
    EXPECT_TRUE(r.locked([&](auto&) { return r.slot().voice.poly && r.slot().voice.unison; }));
}

TEST(VoicePanel, TimeShowsTheDivisionWhileSyncedAndTheMillisecondsOtherwise)
{
    PanelRig r;
    auto& v = *r.voice;
    // In the default slot the delay is not synced, and TIME reads 250 ms.
    EXPECT_EQ(v.time.valueText(), "250 ms");
    r.locked([&](auto&) {
        r.slot().voice.sync = true;
        r.slot().voice.div = 7;
    });
    r.refresh();
    EXPECT_TRUE(v.sync.getToggleState());
    // While synced the knob stands at div / 10, so division 7 puts it at 0.7; its name also
    // follows TIME in the tooltip.
    EXPECT_DOUBLE_EQ(v.time.slider.getValue(), 0.7);
    EXPECT_EQ(v.time.valueText(), "1/8.");
    EXPECT_EQ(v.time.slider.getTooltip(), "TIME  1/8.");

    // Turning to 0.34 stores division 3 (0.34 × 10 = 3.4, kept as the whole 3).
    PanelRig::turn(v.time, 0.34);
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().voice.div; }), 3);
    // A double click on the synced knob resets it to division 4, named 1/16.
    PanelRig::doubleClick(v.time);
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().voice.div; }), 4);
    EXPECT_EQ(v.time.valueText(), "1/16.");
    // This free time stays stored while the delay is synced; the unsync check below expects TIME
    // to return to exactly this value.
    const double freeTime = r.locked([&](auto&) { return r.slot().voice.time; });

    // A division outside 0..10 shows the clamped name.
    r.locked([&](auto&) { r.slot().voice.div = 14; });
    r.refresh();
    EXPECT_EQ(v.time.valueText(), "1/2");

    // The delay is unsynced through its button, and the refresh then moves TIME from the division
    // back to the stored free time.
    v.sync.onClick();
    r.refresh();
    // A synced delay keeps the time the tempo gave it; unsynced, TIME shows it in ms.
    EXPECT_DOUBLE_EQ(v.time.slider.getValue(), freeTime);
    EXPECT_EQ(v.time.valueText(), juce::String(tv8::app::delayMsText(freeTime)));
    // A full turn stores 1.0, which reads as 2000 ms, the top of the free range.
    PanelRig::turn(v.time, 1);
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().voice.time; }), 1.0);
    EXPECT_EQ(v.time.valueText(), "2000 ms");
    // The comparison is exact, so the reset must store this constant as it is, with no rounding by
    // the slider.
    PanelRig::doubleClick(v.time);
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().voice.time; }), 0.404869556);
}

TEST(VoicePanel, SwitchedOffGroupsAreDimmedWithTheirLabelsAndStillWrite)
{
    PanelRig r;
    auto& v = *r.voice;
    // With delay off and reverb on, only the delay group's four knobs drop to half alpha; the
    // reverb knobs stay at full.
    r.locked([&](auto&) {
        r.slot().voice.delay = false;
        r.slot().reverb.on = true;
    });
    r.refresh();
    for (PlainKnob* k : {&v.time, &v.feedback, &v.stereo, &v.mix})
        EXPECT_NEAR(k->getAlpha(), 0.5f, 0.01f) << k->label;
    for (PlainKnob* k : {&v.size, &v.decay, &v.reverbMix})
        EXPECT_NEAR(k->getAlpha(), 1.0f, 0.01f) << k->label;
    EXPECT_FALSE(v.delay.getToggleState());
    EXPECT_TRUE(v.reverb.getToggleState());

    // The labels under the knobs follow: FEEDBACK (delay, dimmed) against SIZE (reverb).
    auto labelInk = [&](PlainKnob& k) {
        // Snapshots an 11 px strip at y 70 under the knob, starting 2 px left of it, and returns
        // its darkest pixel's brightness on a 0..255 scale. A lower number means darker ink.
        const auto pic = v.createComponentSnapshot(juce::Rectangle<int>(k.getX() - 2, 70, 60, 11), true, 1.0f);
        int darkest = 255;
        for (int y = 0; y < pic.getHeight(); ++y)
            for (int x = 0; x < pic.getWidth(); ++x)
                darkest = std::min(darkest, static_cast<int>(pic.getPixelAt(x, y).getBrightness() * 255));
        return darkest;
    };
    // The dimmed FEEDBACK label's darkest ink must be more than 40 steps lighter than SIZE's.
    EXPECT_GT(labelInk(v.feedback), labelInk(v.size) + 40);

    // A dimmed knob still writes. 0.125 is stored exactly and reads 12%, the half of 12.5 going to
    // the even whole, as 0.375 → 38% does below.
    PanelRig::turn(v.feedback, 0.125);
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().voice.feedback; }), 0.125);
    EXPECT_EQ(v.feedback.valueText(), "12%");

    // The groups are swapped, delay on and reverb off. After the refresh the dimming follows: TIME
    // is bright and DECAY is dimmed.
    v.delay.onClick();
    v.reverb.onClick();
    r.refresh();
    EXPECT_NEAR(v.time.getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR(v.decay.getAlpha(), 0.5f, 0.01f);
    // A full DECAY turn stores 1.0 and reads 20.0 s, even though the reverb is off.
    PanelRig::turn(v.decay, 1);
    EXPECT_EQ(v.decay.valueText(), "20.0 s");
    EXPECT_EQ(r.locked([&](auto&) { return r.slot().reverb.decay; }), 1.0);
}

TEST(VoicePanel, AnotherSlotUpdatesEveryControlAndTheHeader)
{
    PanelRig r;
    auto& v = *r.voice;
    // Slot 2 is filled and made active directly in the hub; the panel shows none of it until the
    // refresh.
    r.locked([&](auto& h) {
        auto& s = h.slots[2];
        s.sound.name = "Glass Bells";
        s.sound.engine = "brown";
        s.voice.delay = true;
        s.voice.feedback = 0.9;
        s.reverb.size = 0.1;
        h.activeSlot = 2;
    });
    r.refresh();
    // The header joins a fixed prefix to the new slot's sound name.
    EXPECT_EQ(v.header, juce::String(juce::CharPointer_UTF8("LEAD  \xc2\xb7  Glass Bells")));
    EXPECT_TRUE(v.delay.getToggleState());
    EXPECT_DOUBLE_EQ(v.feedback.slider.getValue(), 0.9);
    EXPECT_DOUBLE_EQ(v.size.slider.getValue(), 0.1);
    // The new slot's engine is brown, which has no unison, so UNISON is disabled after switching
    // slots.
    EXPECT_FALSE(v.unison.isEnabled());
}

TEST(VoicePanel, EveryChangeIsOneWholeRecordAndAnEqualOneReachesNothing)
{
    PanelRig r;
    auto& v = *r.voice;
    // One turn sends exactly one record.
    PanelRig::turn(v.stereo, 0.8);
    EXPECT_EQ(r.io->hostAsks, 1);
    // The voice record is copied before and after a second turn, to check that the turn rewrote
    // only mix and carried every other field over unchanged.
    const auto before = r.locked([&](auto&) { return r.slot().voice; });
    PanelRig::turn(v.mix, 0.8);
    const auto after = r.locked([&](auto&) { return r.slot().voice; });
    EXPECT_EQ(after.mix, 0.8);
    EXPECT_EQ(after.stereo, before.stereo);
    EXPECT_EQ(after.time, before.time);
    EXPECT_EQ(r.io->hostAsks, 2);
    // The same value again: the hub keeps its record and asks for nothing.
    v.stereo.onChange(0.8);
    EXPECT_EQ(r.io->hostAsks, 2);
}

// ------ CHIP MODE

TEST(ChipPanel, SlotEraMovesFourKnobsAndTheTextsFollow)
{
    PanelRig r;
    auto& c = *r.chip;
    // ERA at 1 stores itself and moves bits, rate, steps and width in the same record, to 0, 0,
    // 0.2 and 0.75.
    PanelRig::turn(c.era, 1);
    const auto chip = r.locked([&](auto&) { return r.slot().chip; });
    EXPECT_EQ(chip.era, 1.0);
    EXPECT_EQ(chip.bits, 0.0);
    EXPECT_EQ(chip.rate, 0.0);
    EXPECT_DOUBLE_EQ(chip.steps, 0.2);
    EXPECT_EQ(chip.width, 0.75);
    // The knobs show the moved values only after the refresh reads them back from the hub.
    r.refresh();
    EXPECT_EQ(c.bits.valueText(), "16 bit");
    EXPECT_EQ(c.rate.valueText(), "48.0 k");
    EXPECT_EQ(c.era.valueText(), "MODERN");
    EXPECT_EQ(c.speed.valueText(), "26.7995 Hz");
}

TEST(ChipPanel, KitEraSetsBitsAndRateAndKeepsOn)
{
    PanelRig r;
    auto& c = *r.chip;
    // The drums button turns the kit's chip on, which is one drumChip send.
    c.drums.onClick();
    EXPECT_EQ(r.io->drumChips, 1);
    // Kit ERA at 0 sets bits to 0.667 and rate to 0.55 and leaves on as it was; this is the second
    // send.
    PanelRig::turn(c.drumEra, 0);
    const auto d = r.locked([](auto& h) { return h.drums().chip(); });
    EXPECT_TRUE(d.on);
    EXPECT_EQ(d.era, 0.0);
    EXPECT_EQ(d.bits, 0.667);
    EXPECT_EQ(d.rate, 0.55);
    EXPECT_EQ(r.io->drumChips, 2);
    r.refresh();
    EXPECT_EQ(c.drumBits.valueText(), "8 bit");
    EXPECT_EQ(c.drumRate.valueText(), "12.2 k");
    EXPECT_EQ(c.drumEra.valueText(), "RAW");
    EXPECT_TRUE(c.drums.getToggleState());
    for (PlainKnob* k : {&c.drumEra, &c.drumBits, &c.drumRate})
        EXPECT_NEAR(k->getAlpha(), 1.0f, 0.01f);

    // Another slot: the kit's half is the same.
    r.locked([](auto& h) { h.activeSlot = 3; });
    r.refresh();
    EXPECT_TRUE(c.drums.getToggleState());
    EXPECT_DOUBLE_EQ(c.drumBits.slider.getValue(), 0.667);
    // This is read from the hub's drums rather than a slot, which is why switching the active slot
    // leaves it unchanged.
    EXPECT_EQ(r.locked([](auto& h) { return h.drums().chip().bits; }), 0.667);
}

TEST(ChipPanel, OneWaveAndOneArpLitAndTheLitOneWritesNothing)
{
    PanelRig r;
    auto& c = *r.chip;
    // Reads the toggle states in button order as a string of 0 and 1.
    auto lit = [](auto& buttons) {
        std::string s;
        for (auto& b : buttons)
            s += b.getToggleState() ? "1" : "0";
        return s;
    };
    // By default wave 1 and arp 0 are lit.
    EXPECT_EQ(lit(c.waves), "01000");
    EXPECT_EQ(lit(c.arps), "1000");
    // Clicking one unlit wave and one unlit arp sends one record each, two in all.
    c.waves[3].onClick();
    c.arps[2].onClick();
    EXPECT_EQ(r.io->hostAsks, 2);
    r.refresh();
    EXPECT_EQ(lit(c.waves), "00010");
    EXPECT_EQ(lit(c.arps), "0010");
    // The same two buttons are now lit, so clicking them again sends nothing and the count stays
    // at 2.
    c.waves[3].onClick();
    c.arps[2].onClick();
    EXPECT_EQ(r.io->hostAsks, 2);
    EXPECT_EQ(c.waves[4].getTooltip(), "Noise -- for hats and snares");
    EXPECT_EQ(c.arps[3].getTooltip(), "ARP: a chord played as one fast line of its notes (SPEED)");
}

TEST(ChipPanel, ChipOffDimsTheSlotHalfAndSpeedWaitsForAnArp)
{
    struct Case {
        bool on;
        int arp;
        float rest, speed;
    };
    // With the chip off, every slot knob and the waves are at half alpha whatever the arp. With it
    // on they are at full alpha, and SPEED is full only when arp is not 0.
    const Case cases[] = {{false, 0, 0.5f, 0.5f}, {false, 2, 0.5f, 0.5f}, {true, 0, 1.0f, 0.5f}, {true, 1, 1.0f, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.on) + " arp " + std::to_string(k.arp));
        PanelRig r;
        auto& c = *r.chip;
        r.locked([&](auto&) {
            r.slot().chip.on = k.on;
            r.slot().chip.arp = k.arp;
        });
        r.refresh();
        // These six knobs follow the chip switch alone; SPEED is checked separately because it
        // also depends on the arp.
        for (PlainKnob* knob : {&c.era, &c.vibrato, &c.bits, &c.rate, &c.steps, &c.width})
            EXPECT_NEAR(knob->getAlpha(), k.rest, 0.01f) << knob->label;
        EXPECT_NEAR(c.speed.getAlpha(), k.speed, 0.01f);
        EXPECT_NEAR(c.waves[0].getAlpha(), k.rest, 0.01f);
        EXPECT_EQ(c.chip.getToggleState(), k.on);
        // Dimmed knobs still write.
        PanelRig::turn(c.vibrato, 0.375);
        EXPECT_EQ(r.locked([&](auto&) { return r.slot().chip.vibrato; }), 0.375);
        EXPECT_EQ(c.vibrato.valueText(), "38%");
    }
}
