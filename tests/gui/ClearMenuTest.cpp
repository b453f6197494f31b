// The CLEAR menu on the rig: its states as one scripted table (ticks, prefixes, enabled
// states, arming and closing), what the second press clears, the request's order, the
// slot's role text and the global listener's life.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/transport/Tempo.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/top/ClearMenu.h"

using namespace tv8::gui;

namespace {

// Each test builds its own rig: a 900 by 900 page holding the opener, an unrelated component to
// press on, and the menu. So no tick, scope or arming carries over from one script to the next.
struct MenuRig {
    tv8test::GuiRig rig;
    juce::Component page;
    juce::TextButton opener{"CLEAR"};
    juce::Component elsewhere;
    // Built from rig.ctx, which exists by then because members are initialised in declaration
    // order and rig comes first.
    ClearMenu menu{rig.ctx};

    MenuRig()
    {
        page.setBounds(0, 0, 900, 900);
        page.setVisible(true);
        opener.setBounds(100, 40, 57, 20);
        elsewhere.setBounds(600, 600, 50, 50);
        page.addAndMakeVisible(opener);
        page.addAndMakeVisible(elsewhere);
        // Added without being made visible, so every script starts from "hidden slot []
        // CLEAR(off)".
        page.addChildComponent(menu);
        // The menu is given the opener. The scripts expect the opener to be lit while the menu is
        // shown, and a press on it not to close the menu.
        menu.opener = &opener;
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void open()
    {
        // The menu reads the hub while opening, so the hub's mutex is held as for every other hub
        // access in these tests.
        std::lock_guard lock(hub().mutex);
        // Anchored at the opener's bounds (100, 40, 57, 20). The layout test expects the menu's
        // top at 64, four pixels below the opener's bottom edge at 60.
        menu.open(hub(), opener.getBounds());
    }
    void pressOn(juce::Component& c)
    {
        // The press goes straight to the menu's outside handler, with c as the event's component
        // at (2, 2). So "inside", "on opener" and "outside" differ only in which component the
        // press is said to land on.
        menu.outside.mouseDown(tv8test::mouseEvent(c, {2, 2}, {2, 2}, 1, false));
    }
    // Looks the item up by button name. A name with no match gives null, which the script loop
    // reports as an unknown step.
    Btn* item(const juce::String& name)
    {
        for (Btn* b : {&menu.slotBtn, &menu.allBtn, &menu.origBtn, &menu.capBtn, &menu.buildBtn, &menu.autoBtn,
                       &menu.soundBtn, &menu.drumPatBtn, &menu.drumSoundBtn, &menu.everythingBtn, &menu.cancelBtn,
                       &menu.clearBtn})
            if (b->getName() == name)
                return b;
        return nullptr;
    }
    // One line of what the menu shows: shown or hidden, the scope, the items that carry
    // the tick prefix, whether the items are locked, CLEAR's text and enabled state, the
    // red "no undo" and the opener's light.
    std::string summary()
    {
        std::string s = menu.isVisible() ? "shown" : "hidden";
        s += menu.slotBtn.getToggleState() ? " slot" : "";
        s += menu.allBtn.getToggleState() ? " all" : "";
        s += " [";
        for (Btn* b : {&menu.origBtn, &menu.capBtn, &menu.buildBtn, &menu.autoBtn, &menu.soundBtn, &menu.drumPatBtn,
                       &menu.drumSoundBtn, &menu.everythingBtn})
            if (b->getButtonText().startsWith(juce::CharPointer_UTF8("\xe2\x9c\x93  ")))
                s += b->getName().upToFirstOccurrenceOf(" ", false, false).toStdString() + ";";
        s += "]";
        // "locked" is shown when ORIGINAL or the slot scope is disabled, which is how the scripts
        // see EVERYTHING locking the items.
        s += menu.origBtn.isEnabled() && menu.slotBtn.isEnabled() ? "" : " locked";
        // CLEAR's own text, which reads "SURE?" while armed, followed by "(off)" when the button
        // is disabled.
        s += " " + menu.clearBtn.getButtonText().toStdString() + (menu.clearBtn.isEnabled() ? "" : "(off)");
        s += menu.armed ? " no-undo" : "";
        s += opener.getToggleState() ? " lit" : "";
        return s;
    }
    // The tempo shows whether a reset ran. Each script sets it to 140, and a reset puts it back to
    // 120.
    double bpm()
    {
        std::lock_guard lock(hub().mutex);
        return hub().tempo().bpm();
    }
};

} // namespace

TEST(ClearMenu, ScriptedStatesFollowTheTicksAndTheTwoPresses)
{
    struct Step {
        const char* act; // a button's name, "open", "wait <ms>", "outside", "on opener" or "inside"
        const char* want;
    };
    struct Script {
        const char* name;
        std::vector<Step> steps;
        bool cleared; // the second press ran a reset (the tempo went back to 120)
    };
    // In the timed script, arming survives 2500 ms of pumping but is gone after 700 ms more. The
    // lapse therefore falls between 2500 and 3200 ms.
    const Script scripts[] = {
        {"opened: the slot scope alone, CLEAR disabled",
         {{"open", "shown slot [] CLEAR(off) lit"}}, false},
        {"ALL 4 SLOTS alone leaves CLEAR disabled; SLOT takes the scope back",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ALL 4 SLOTS", "shown all [] CLEAR(off) lit"},
          {"SLOT", "shown slot [] CLEAR(off) lit"}}, false},
        {"EVERYTHING hides the ticks and locks the items; unticking brings them back",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ORIGINAL", "shown slot [ORIGINAL;] CLEAR lit"},
          {"BUILD", "shown slot [ORIGINAL;BUILD;] CLEAR lit"},
          {"EVERYTHING  (factory set-up, as CLEAR ALL)", "shown slot [EVERYTHING;] locked CLEAR lit"},
          {"EVERYTHING  (factory set-up, as CLEAR ALL)", "shown slot [ORIGINAL;BUILD;] CLEAR lit"}}, false},
        {"armed for 3000 ms, then CLEAR again with nothing cleared",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ORIGINAL", "shown slot [ORIGINAL;] CLEAR lit"},
          {"CLEAR", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"wait 2500", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"wait 700", "shown slot [ORIGINAL;] CLEAR lit"}}, false},
        {"armed, unticking the only item disarms at once",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"DRUM SOUND", "shown slot [DRUM;] CLEAR lit"},
          {"CLEAR", "shown slot [DRUM;] SURE? no-undo lit"},
          {"DRUM SOUND", "shown slot [] CLEAR(off) lit"}}, false},
        {"armed, other items keep SURE?; the second press closes, unlights and clears",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ORIGINAL", "shown slot [ORIGINAL;] CLEAR lit"},
          {"CLEAR", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"CAPTURED", "shown slot [ORIGINAL;CAPTURED;] SURE? no-undo lit"},
          {"CAPTURED", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"EVERYTHING  (factory set-up, as CLEAR ALL)", "shown slot [EVERYTHING;] locked SURE? no-undo lit"},
          {"CLEAR", "hidden slot [EVERYTHING;] locked CLEAR"}}, true},
        {"CANCEL closes without clearing and reopening starts fresh",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ALL 4 SLOTS", "shown all [] CLEAR(off) lit"},
          {"AUTOMATION", "shown all [AUTOMATION;] CLEAR lit"},
          {"EVERYTHING  (factory set-up, as CLEAR ALL)", "shown all [EVERYTHING;] locked CLEAR lit"},
          {"CLEAR", "shown all [EVERYTHING;] locked SURE? no-undo lit"},
          {"CANCEL", "hidden all [EVERYTHING;] locked CLEAR"},
          {"open", "shown slot [] CLEAR(off) lit"}}, false},
        {"a press outside closes; presses inside and on the opener do not",
         {{"open", "shown slot [] CLEAR(off) lit"},
          {"ORIGINAL", "shown slot [ORIGINAL;] CLEAR lit"},
          {"CLEAR", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"inside", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"on opener", "shown slot [ORIGINAL;] SURE? no-undo lit"},
          {"outside", "hidden slot [ORIGINAL;] CLEAR"},
          {"wait 50", "hidden slot [ORIGINAL;] CLEAR"}}, false},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        MenuRig r;
        {
            std::lock_guard lock(r.hub().mutex);
            // Setting 140 makes a reset visible, because the reset's 120 then differs from it.
            r.hub().tempo().setTempo(140);
        }
        // Before any step the menu is hidden, in the slot scope, with nothing ticked, CLEAR
        // disabled and the opener unlit.
        EXPECT_EQ(r.summary(), "hidden slot [] CLEAR(off)");
        for (const auto& step : script.steps) {
            SCOPED_TRACE(step.act);
            const juce::String act(step.act);
            if (act == "open")
                r.open();
            else if (act.startsWith("wait "))
                tv8test::pump(act.fromFirstOccurrenceOf(" ", false, false).getIntValue());
            else if (act == "outside")
                r.pressOn(r.elsewhere);
            else if (act == "on opener")
                r.pressOn(r.opener);
            else if (act == "inside")
                r.pressOn(r.menu.origBtn);
            else if (act == "SLOT") // its name is empty; open gives it its text
                r.menu.slotBtn.onClick();
            else if (Btn* b = r.item(act))
                b->onClick();
            else
                FAIL() << "no step " << step.act;
            EXPECT_EQ(r.summary(), step.want);
        }
        // Only the script with a second press on an armed CLEAR may have reset the tempo.
        EXPECT_EQ(r.bpm(), script.cleared ? 120.0 : 140.0);
    }
}

TEST(ClearMenu, OriginalWithTheSlotScopeEmptiesOnlyTheActiveSlotsOriginal)
{
    MenuRig r;
    // Counts the notes in the first song entry of the given slot, under the hub's lock.
    auto notes = [&](int slot) {
        std::lock_guard lock(r.hub().mutex);
        return r.hub().slots[static_cast<std::size_t>(slot)].song[0]->part.notes.size();
    };
    {
        std::lock_guard lock(r.hub().mutex);
        // Slot index 1, which the slot button names "SLOT 2".
        r.hub().activeSlot = 1;
        for (int slot : {0, 1, 2})
            r.hub().edit().putNote(slot, 1, tv8::model::Note{0, 1, 60, 1});
    }
    ASSERT_GT(notes(1), 0u);
    r.open();
    EXPECT_EQ(r.menu.slotBtn.getButtonText(), "SLOT 2  KEYS");
    r.menu.origBtn.onClick();
    // Drops any earlier dirty mark, so the checks below see only what the two presses do.
    r.rig.takeDirty();
    r.menu.clearBtn.onClick();
    // The first press only arms: nothing is cleared and nothing is marked dirty.
    EXPECT_FALSE(r.rig.takeDirty());
    r.menu.clearBtn.onClick();
    EXPECT_TRUE(r.rig.takeDirty());
    EXPECT_FALSE(r.menu.isVisible());
    EXPECT_EQ(notes(1), 0u);
    EXPECT_GT(notes(0), 0u);
    EXPECT_GT(notes(2), 0u);
}

TEST(ClearMenu, TheRequestKeepsTheOrderOfItsFlags)
{
    MenuRig r;
    r.open();
    using W = tv8::app::Files::ClearWhat;
    // Pairs each item with its flag in the clear request. EVERYTHING has no row, and the ALL 4
    // SLOTS scope maps to allSlots.
    const std::pair<Btn*, bool W::*> rows[] = {
        {&r.menu.origBtn, &W::original},     {&r.menu.capBtn, &W::captured},       {&r.menu.buildBtn, &W::build},
        {&r.menu.autoBtn, &W::automation},   {&r.menu.soundBtn, &W::slotSound},    {&r.menu.drumPatBtn, &W::drumPatterns},
        {&r.menu.drumSoundBtn, &W::drumSound}, {&r.menu.allBtn, &W::allSlots},
    };
    for (const auto& [button, flag] : rows) {
        SCOPED_TRACE(button->getName());
        // Reopening starts with nothing ticked, so after the click exactly one flag should be set
        // and every other row should be false.
        r.open();
        button->onClick();
        const W w = r.menu.what();
        for (const auto& [other, otherFlag] : rows)
            EXPECT_EQ(w.*otherFlag, other == button) << other->getName();
    }
}

TEST(ClearMenu, TheSlotButtonNamesTheActiveSlotAndItsRole)
{
    // The role text is the slot's name in capitals, except that "chords" in any case reads "KEYS".
    // An empty name leaves "SLOT 4  " with nothing after it.
    const std::pair<const char*, const char*> names[] = {
        {"chords", "KEYS"}, {"CHORDS", "KEYS"}, {"Chords", "KEYS"}, {"lead", "LEAD"}, {"My Bass", "MY BASS"}, {"", ""},
    };
    MenuRig r;
    for (const auto& [name, role] : names) {
        SCOPED_TRACE(name);
        {
            std::lock_guard lock(r.hub().mutex);
            // Slot index 3 is named "SLOT 4".
            r.hub().activeSlot = 3;
            r.hub().slots[3].name = name;
        }
        r.open();
        EXPECT_EQ(r.menu.slotBtn.getButtonText(), juce::String("SLOT 4  ") + role);
    }
}

TEST(ClearMenu, LaysOutUnderTheAnchorAndPaintsItsPlate)
{
    MenuRig r;
    r.open();
    // The left edge 100 matches the opener's left edge, and the top 64 sits just under it.
    EXPECT_EQ(r.menu.getBounds(), juce::Rectangle<int>(100, 64, 312, 262));
    EXPECT_EQ(r.menu.clearBtn.getBounds(), juce::Rectangle<int>(200, 230, 100, 24));
    // 12 + 288 = 300, the same right edge as CLEAR's 200 + 100.
    EXPECT_EQ(r.menu.everythingBtn.getBounds(), juce::Rectangle<int>(12, 190, 288, 24));
    EXPECT_EQ(r.menu.origBtn.getTooltip(),
              "ORIGINAL's 16 patterns: notes, steps and their settings (the drum lanes and automation stay)");
    EXPECT_EQ(&r.menu.getLookAndFeel(), static_cast<juce::LookAndFeel*>(lightLook()));
    auto pic = tv8test::snapshot(r.menu);
    EXPECT_EQ(pic.getPixelAt(156, 222), juce::Colours::white);
    // Before arming, the 80 by 20 strip left of CLEAR shows nothing but white.
    EXPECT_FALSE(tv8test::anyInk(pic, {116, 232, 80, 20}, juce::Colours::white));
    r.menu.origBtn.onClick();
    r.menu.clearBtn.onClick();
    pic = tv8test::snapshot(r.menu);
    // Pressing CLEAR once with ORIGINAL ticked arms the menu, and the strip then carries ink.
    EXPECT_TRUE(tv8test::anyInk(pic, {116, 232, 80, 20}, juce::Colours::white)); // "no undo"
}

TEST(ClearMenu, ADisabledClearCalledDirectlyArmsNothing)
{
    MenuRig r;
    r.open();
    r.rig.takeDirty();
    // With nothing ticked CLEAR is disabled, so calling its handler directly neither arms it nor
    // changes its text.
    r.menu.clearBtn.onClick();
    EXPECT_FALSE(r.menu.armed);
    EXPECT_EQ(r.menu.clearBtn.getButtonText(), "CLEAR");
    // ALL 4 SLOTS only sets the scope and ticks nothing. The two presses that follow still neither
    // arm, clear nor close the menu, and nothing is marked dirty.
    r.menu.allBtn.onClick();
    r.menu.clearBtn.onClick();
    r.menu.clearBtn.onClick();
    EXPECT_TRUE(r.menu.isVisible());
    EXPECT_FALSE(r.menu.armed);
    EXPECT_FALSE(r.rig.takeDirty());
}

TEST(ClearMenu, TheTickIsAStrokedMarkNotAMissingGlyph)
{
    // The embedded faces have no check mark: drawn as text it would be the empty box that
    // a private-use character gives.
    MenuRig r;
    r.open();
    r.menu.origBtn.onClick();
    auto& b = r.menu.origBtn;
    ASSERT_TRUE(b.getButtonText().startsWith(juce::CharPointer_UTF8("\xe2\x9c\x93  ")));
    const auto ticked = tv8test::snapshot(b);
    // The same button with the tick swapped for a private-use character, which renders as the
    // empty box.
    b.setButtonText(juce::String(juce::CharPointer_UTF8("\xee\x80\x80  ")) + "ORIGINAL");
    const auto box = tv8test::snapshot(b);
    int differ = 0;
    for (int y = 0; y < ticked.getHeight(); ++y)
        for (int x = 0; x < ticked.getWidth(); ++x)
            differ += ticked.getPixelAt(x, y) != box.getPixelAt(x, y);
    // More than 10 differing pixels shows the tick is drawn as its own mark rather than as the
    // same box.
    EXPECT_GT(differ, 10);
}
