// The top bar on the rig: the pills' press, lamp and drag rules, the refresh of labels,
// mutes, volumes, CHIP tags and the master knob, the meters' smoothing and colours, and the
// one About window.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/sections/top/TopSection.h"

using namespace tv8::gui;
using tv8test::Gesture;

namespace {

// The rig member is declared first, so it is built before the TopSection that reads its context.
struct TopRig {
    tv8test::GuiRig rig;
    TopSection top{rig.ctx};
    TopRig()
    {
        // Because no timer runs, each timerCallback made by a test is the only tick, and the
        // smoothed figures stay exact.
        top.stopTicks(); // the tests tick the meters themselves
        top.setBounds(0, 0, 842, 128);
        top.setVisible(true);
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    // The hub mutex is held across refresh, the same way the tests hold it for every hub read;
    // this helper always passes true as the flag.
    void refresh()
    {
        std::lock_guard lock(hub().mutex);
        top.refresh(hub(), true);
    }
    // The callable runs on the hub under its mutex, so setters and asserts see the state just as
    // the GUI does.
    template <typename F>
    void locked(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        f(hub());
    }
};

} // namespace

// ------ Pills

TEST(TopSection, PillPressesDragsAndTheLampFollowOneTable)
{
    // Pill 2's plate is (2, 2, 108, 28): the lamp centre is (13.2, 16).
    struct Case {
        const char* name;
        juce::Point<float> press;
        std::vector<juce::Point<float>> drags;
        // Each case gives a press point, any drag points, and the expected counts of onSelect,
        // onOff and onDrag.
        int selects, offs, drags_;
    };
    // From these cases, the lamp answers within 9 px of its centre but not at 10 px. A move of 7
    // px stays a press, while 8 px drags out. The move is measured as a straight distance: (5, 5)
    // is 7.07 px, which drags.
    const Case cases[] = {
        {"a press on the lamp centre switches only", {13.2f, 16}, {}, 0, 1, 0},
        {"9 px from the lamp still switches", {13.2f, 25}, {}, 0, 1, 0},
        {"10 px from the lamp selects", {23.2f, 16}, {}, 1, 0, 0},
        {"a body press selects on the press", {60, 16}, {}, 1, 0, 0},
        {"a press beside the plate does nothing", {111, 16}, {}, 0, 0, 0},
        {"above the plate does nothing", {60, 1}, {}, 0, 0, 0},
        {"7 px of drag is still a press", {60, 16}, {{67, 16}}, 1, 0, 0},
        {"8 px of drag drags out once", {60, 16}, {{68, 16}, {80, 16}, {90, 20}}, 1, 0, 1},
        {"a diagonal over 7 px drags out", {60, 16}, {{65, 21}}, 1, 0, 1},
        {"a drag from beside the plate never drags", {111, 16}, {{60, 16}, {20, 16}}, 0, 0, 0},
        {"a drag from the lamp switches and drags", {13.2f, 16}, {{30, 16}}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pill for each case keeps the counters and the drag state from leaking between
        // cases.
        SlotPill pill;
        // The pill's place on its parent does not matter; area and the gesture points are in the
        // pill's own coordinates.
        pill.setBounds(252, 54, 112, 32);
        pill.area = {2, 2, 108, 28};
        int selects = 0, offs = 0, mutes = 0, drags = 0;
        pill.onSelect = [&] { ++selects; };
        pill.onOff = [&] { ++offs; };
        pill.onMute = [&] { ++mutes; };
        pill.onDrag = [&] { ++drags; };
        Gesture g(pill);
        g.press(c.press);
        EXPECT_EQ(selects, c.selects); // on the press, before any drag or release
        for (auto p : c.drags)
            g.drag(p);
        // The pill is dragging only after a move past the threshold, and release always clears it.
        EXPECT_EQ(pill.dragging, c.drags_ > 0);
        g.release(c.drags.empty() ? c.press : c.drags.back());
        EXPECT_EQ(selects, c.selects);
        EXPECT_EQ(offs, c.offs);
        EXPECT_EQ(drags, c.drags_);
        EXPECT_EQ(mutes, 0);
        EXPECT_FALSE(pill.dragging);
    }

    // With no callbacks set, a lamp press and a long drag must still run through and leave the
    // pill not dragging.
    SlotPill bare; // no callbacks: every gesture does nothing
    bare.setBounds(0, 0, 112, 32);
    bare.area = {2, 2, 108, 28};
    Gesture g(bare);
    g.press({13, 16});
    g.drag({60, 16});
    g.release({60, 16});
    EXPECT_FALSE(bare.dragging);
}

TEST(TopSection, PillsReachTheHubAndTheDrumsBodyDoesNothing)
{
    TopRig r;
    r.refresh();
    std::vector<std::pair<int, juce::Component*>> dragged;
    r.top.onDragMidi = [&](int part, juce::Component& c) { dragged.push_back({part, &c}); };

    // A body press makes slot 2 active and marks the session dirty.
    Gesture(r.top.pills[2]).press({60, 16});
    r.locked([](auto& hub) { EXPECT_EQ(hub.activeSlot, 2); });
    EXPECT_TRUE(r.rig.takeDirty());

    // A lamp press turns slot 1 off and leaves the active slot where it was.
    Gesture(r.top.pills[1]).press({13.2f, 16});
    r.locked([](auto& hub) { EXPECT_TRUE(hub.slots[1].off); EXPECT_EQ(hub.activeSlot, 2); });
    r.refresh();
    EXPECT_FALSE(r.top.pills[1].on);
    Gesture(r.top.pills[1]).press({13.2f, 16});
    r.locked([](auto& hub) { EXPECT_FALSE(hub.slots[1].off); });

    // onMute is called directly, because none of the gestures in the table above reach it.
    r.top.pills[3].onMute();
    r.locked([](auto& hub) { EXPECT_TRUE(hub.slots[3].muted); });
    r.refresh();
    EXPECT_TRUE(r.top.pills[3].muted);

    // Dirty is cleared first so the next check sees only the drums body press.
    r.rig.takeDirty();
    Gesture(r.top.drumsPill).press({60, 16});
    EXPECT_FALSE(r.rig.takeDirty());
    r.locked([](auto& hub) { EXPECT_FALSE(hub.drums().drumMuted()); });
    // On the drums pill, the lamp mutes the drums; the pill then shows off and is never selected.
    Gesture(r.top.drumsPill).press({13.2f, 16});
    r.locked([](auto& hub) { EXPECT_TRUE(hub.drums().drumMuted()); });
    r.refresh();
    EXPECT_FALSE(r.top.drumsPill.on);
    EXPECT_FALSE(r.top.drumsPill.selected);

    Gesture d(r.top.drumsPill);
    d.press({60, 16});
    d.drag({80, 16});
    d.release({80, 16});
    Gesture s(r.top.pills[0]);
    s.press({60, 16});
    s.drag({80, 16});
    s.release({80, 16});
    // Drags report the drums as part 4 and a slot by its index, in the order the drags happened.
    const std::vector<std::pair<int, juce::Component*>> want = {{4, &r.top.drumsPill}, {0, &r.top.pills[0]}};
    EXPECT_EQ(dragged, want);
}

TEST(TopSection, PillLabelsReadTheRole)
{
    // The role "chords" becomes KEYS in any letter case; other roles are upper-cased; "chord"
    // stays CHORD, and an empty role stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"chords", "KEYS"}, {"CHORDS", "KEYS"}, {"Chords", "KEYS"}, {"bass", "BASS"}, {"LEAD", "LEAD"},
        {"pad", "PAD"}, {"chord", "CHORD"}, {"", ""}};
    for (const auto& [role, label] : cases)
        EXPECT_EQ(pillLabel(role), label) << role;

    TopRig r;
    r.locked([](auto& hub) { hub.slots[1].name = "Chords"; });
    r.refresh();
    EXPECT_EQ(r.top.pills[0].label, "BASS");
    EXPECT_EQ(r.top.pills[1].label, "KEYS");
    // Slot 0 is the active one in a fresh rig, so its pill is selected.
    EXPECT_TRUE(r.top.pills[0].selected);
    EXPECT_EQ(r.top.drumsPill.label, "DRUMS");
}

// ------ Refresh

TEST(TopSection, TheFirstRefreshUnmutesARestoredSessionOnlyOnce)
{
    TopRig r;
    r.locked([](auto& hub) {
        // Mutes are set before the first refresh, which clears all of them. A mute set after that
        // refresh survives the next one.
        hub.mix().setSlotMute(0, true);
        hub.mix().setSlotMute(2, true);
    });
    r.refresh();
    r.locked([](auto& hub) {
        for (const auto& s : hub.slots)
            EXPECT_FALSE(s.muted);
        hub.mix().setSlotMute(2, true);
    });
    r.refresh();
    r.locked([](auto& hub) { EXPECT_TRUE(hub.slots[2].muted); });
    EXPECT_TRUE(r.top.pills[2].muted);
}

TEST(TopSection, VolumesShowTheHubRoundedAndDoubleClicksGoHome)
{
    TopRig r;
    // The hub volume is shown times 100, rounded. 0.125 shows 13 and 0.995 shows 100, so halves
    // round up. 1.25 shows 125, so values above 1 are not clamped.
    const std::pair<double, double> cases[] = {{0.125, 13}, {0.0, 0}, {1.25, 125}, {0.994, 99}, {0.995, 100}, {1.0, 100}};
    for (const auto& [hubVolume, shown] : cases) {
        r.locked([v = hubVolume](auto& hub) { hub.mix().setSlotVol(1, v); });
        r.refresh();
        EXPECT_EQ(r.top.volumes[1].volume.getValue(), shown) << hubVolume;
    }

    r.locked([](auto& hub) {
        hub.mix().setSlotVol(1, 0.3);
        hub.drums().setDrumVolume(30);
        hub.panel().setInstrumentMaster(20);
    });
    r.refresh();
    // Dirty is cleared so the last check sees only the double clicks.
    r.rig.takeDirty();
    EXPECT_EQ(r.top.drumsVolume.getValue(), 30);
    auto& slot = r.top.volumes[1].volume;
    slot.mouseDoubleClick(tv8test::mouseEvent(slot, {40, 7}, {40, 7}, 2, false));
    r.top.drumsVolume.mouseDoubleClick(tv8test::mouseEvent(r.top.drumsVolume, {40, 7}, {40, 7}, 2, false));
    r.top.master.mouseDoubleClick(tv8test::mouseEvent(r.top.master, {40, 40}, {40, 40}, 2, false));
    // A double click sends each control home: slot volume 1.0, drums 70, master 100.
    r.locked([](auto& hub) {
        EXPECT_EQ(hub.slots[1].volume, 1.0);
        EXPECT_EQ(hub.drums().drumVolume(), 70);
        EXPECT_EQ(hub.panel().instrumentMaster(), 100);
    });
    EXPECT_TRUE(r.rig.takeDirty());
}

TEST(TopSection, TheMasterAnswersInItsCircleAndRefreshNeverWritesItBack)
{
    TopRig r;
    // The points fit a circle of radius 40 around (40.5, 40.5). (69, 68) lies 39.6 px from it and
    // is inside; (70, 69) lies 41.0 px away and is outside.
    const std::pair<juce::Point<int>, bool> hits[] = {
        {{40, 40}, true}, {{80, 40}, true}, {{81, 40}, false}, {{69, 68}, true}, {{70, 69}, false}, {{0, 0}, false}};
    for (const auto& [p, in] : hits)
        EXPECT_EQ(r.top.master.hitTest(p.x, p.y), in) << p.toString();
    // A press beside the knob's circle reaches the section instead.
    EXPECT_EQ(r.top.getComponentAt(741 + 2, 30 + 80), &r.top);
    EXPECT_EQ(r.top.getComponentAt(741 + 40, 30 + 40), &r.top.master);

    int sets = 0;
    r.locked([&](auto& hub) {
        hub.panel().setInstrumentMaster(55);
        r.rig.takeDirty();
    });
    // Setting the hub does not move the knob until a refresh.
    const double before = r.top.master.getValue();
    EXPECT_EQ(before, 100);
    {
        std::lock_guard lock(r.hub().mutex);
        r.top.refresh(r.hub(), false);
        // takeDirty's result converts to 0 or 1; a 0 here shows that the value refresh pushed into
        // the knob did not write back to the hub.
        sets = r.rig.takeDirty();
    }
    EXPECT_EQ(r.top.master.getValue(), 55);
    EXPECT_EQ(sets, 0);
    r.top.master.setValue(80, juce::sendNotificationSync); // the user's turn writes the hub
    r.locked([](auto& hub) { EXPECT_EQ(hub.panel().instrumentMaster(), 80); });
}

TEST(TopSection, ChipTagsAndTooltipsFollowTheHub)
{
    TopRig r;
    r.refresh();
    const juce::String pillTip = r.top.pills[1].getTooltip(), drumsTip = r.top.drumsPill.getTooltip();
    EXPECT_TRUE(pillTip.startsWith("Click: select the slot"));
    EXPECT_TRUE(pillTip.contains("green lamp"));
    EXPECT_FALSE(pillTip.contains("CHIP"));

    // Both chip settings go through the hub setters, and refresh then carries them to the pills.
    auto setChips = [&](bool on) {
        r.locked([on](auto& hub) {
            auto chip = hub.slots[1].chip;
            chip.on = on;
            hub.slotSounds().setSlotChip(1, chip);
            auto drums = hub.drums().chip();
            drums.on = on;
            hub.drums().setDrumChip(drums);
        });
        r.refresh();
    };
    setChips(true);
    EXPECT_TRUE(r.top.pills[1].chip);
    // Only slot 1's chip changed, so pill 0 gets no tag.
    EXPECT_FALSE(r.top.pills[0].chip);
    EXPECT_EQ(r.top.pills[1].getTooltip(),
              pillTip + juce::String::fromUTF8("  \xc2\xb7  CHIP: this slot's CHIP MODE is on (turn it off in the CHIP MODE panel)"));
    EXPECT_EQ(r.top.drumsPill.getTooltip(), drumsTip + juce::String::fromUTF8("  \xc2\xb7  CHIP: the drums' CHIP is on"));
    // The violet badge sits at the plate's right end: (x + w - 31, y + h / 2 - 6.5, 26, 13).
    const auto pic = tv8test::snapshot(r.top);
    // The probe is 2 px into the badge: x = 2 + 108 − 31 + 2 = 81, and y = 11, inside the badge's
    // 9.5 to 22.5. The drums plate is 106 wide.
    const juce::Point<int> badge = r.top.pills[1].getPosition() + juce::Point<int>(2 + 108 - 31 + 2, 16 - 5);
    EXPECT_EQ(pic.getPixelAt(badge.x, badge.y), col::violet);
    const juce::Point<int> drumsBadge = r.top.drumsPill.getPosition() + juce::Point<int>(2 + 106 - 31 + 2, 16 - 5);
    EXPECT_EQ(pic.getPixelAt(drumsBadge.x, drumsBadge.y), col::violet);

    setChips(false);
    EXPECT_FALSE(r.top.pills[1].chip);
    EXPECT_EQ(r.top.pills[1].getTooltip(), pillTip);
    EXPECT_EQ(r.top.drumsPill.getTooltip(), drumsTip);
    EXPECT_NE(tv8test::snapshot(r.top).getPixelAt(badge.x, badge.y), col::violet);
}

// ------ Meters

TEST(TopSection, MetersSmoothHoldAndCountBadReadingsAsZero)
{
    TopRig r;
    struct Tick {
        float peak;
        double cpu;
        float level, hold, cpuLevel;
    };
    const float nan = std::nanf("");
    // The peak level decays by 0.85 each tick: 0.5, 0.425, 0.36125, 0.3070625. The hold drops 0.01
    // each tick. CPU decays by 0.9: 0.2, 0.18, 0.162, 0.1458. NaN, infinity and −1 count as zero,
    // and a higher reading is taken at once.
    const Tick ticks[] = {
        {0.5f, 0.2, 0.5f, 0.5f, 0.2f},
        {0.0f, 0.0, 0.425f, 0.49f, 0.18f},
        {nan, std::numeric_limits<double>::infinity(), 0.36125f, 0.48f, 0.162f},
        {std::numeric_limits<float>::infinity(), -1.0, 0.3070625f, 0.47f, 0.1458f},
        {2.0f, 0.9, 2.0f, 2.0f, 0.9f},
    };
    for (const auto& t : ticks) {
        r.rig.peak = t.peak;
        r.rig.cpuLoad = t.cpu;
        r.top.timerCallback();
        EXPECT_NEAR(r.top.peakLevel, t.level, 1e-5);
        EXPECT_NEAR(r.top.peakHold, t.hold, 1e-5);
        EXPECT_NEAR(r.top.cpuLevel, t.cpuLevel, 1e-5);
    }
    // Level 2.0 is capped at 1.2 × 74 = 88.8, which rounds to 89. CPU 0.9 × 74 = 66.6, which
    // rounds to 67.
    EXPECT_EQ(r.top.peakPx, 89); // 74 x 1.2, rounded
    EXPECT_EQ(r.top.cpuPx, 67);

    // meterPixels clamps to the range 0 to 1.2, multiplies by 74 and rounds; NaN gives 0.
    const std::pair<float, int> widths[] = {{0.0f, 0}, {-0.5f, 0}, {0.5f, 37}, {1.0f, 74}, {1.2f, 89}, {5.0f, 89}, {nan, 0}};
    for (const auto& [v, px] : widths)
        EXPECT_EQ(meterPixels(v), px) << v;

    TopSection empty{r.rig.ctx};
    empty.stopTicks();
    // With both sources cleared, a section built afterwards still ticks and shows empty meters.
    r.rig.ctx.peak = {};
    r.rig.ctx.cpuLoad = {};
    TopSection none{r.rig.ctx};
    none.stopTicks();
    none.timerCallback();
    EXPECT_EQ(none.peakPx, 0);
    EXPECT_EQ(none.cpuPx, 0);
}

TEST(TopSection, MeterBarsChangeColourAtTheirThresholds)
{
    struct Case {
        float peak;
        double cpu;
        juce::Colour peakColour, cpuColour;
    };
    // Peak is green up to 0.7, yellow up to 1.0, then red. CPU is the accent colour up to 0.6,
    // yellow up to 0.85, then red.
    const Case cases[] = {
        {0.5f, 0.5, col::green, col::accent},
        {0.7f, 0.6, col::green, col::accent},
        {0.71f, 0.61, col::yellow, col::yellow},
        {1.0f, 0.85, col::yellow, col::yellow},
        {1.01f, 0.86, col::red, col::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        // A fresh rig for each case means no level is still decaying from the previous case.
        TopRig r;
        r.rig.peak = c.peak;
        r.rig.cpuLoad = c.cpu;
        r.top.timerCallback();
        const auto pic = tv8test::snapshot(r.top);
        // Inner boxes start at x 13.5 and 107.5, y 5.5, 14 high; probe 10 px into the bars.
        EXPECT_EQ(pic.getPixelAt(24, 12), c.peakColour);
        EXPECT_EQ(pic.getPixelAt(118, 12), c.cpuColour);
    }
}

TEST(TopSection, TheTimerRepaintsOnlyAMeterWhoseWidthChanged)
{
    TopRig r;
    r.top.setVisible(true);
    int repaints = 0;
    // Log stands in as the cached image and records each invalidated area as a repaint request;
    // invalidateAll records an empty rectangle.
    struct Log : juce::CachedComponentImage {
        std::vector<juce::Rectangle<int>> areas;
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override { areas.push_back({}); return true; }
        bool invalidate(const juce::Rectangle<int>& a) override { areas.push_back(a); return true; }
        void releaseResources() override {}
    };
    auto* log = new Log;
    // The component takes ownership of log, and setting nullptr at the end deletes it.
    r.top.setCachedComponentImage(log);
    log->areas.clear();
    r.top.timerCallback(); // the first tick draws both: the widths start at -1
    EXPECT_EQ(log->areas.size(), 2u);
    log->areas.clear();
    r.rig.peak = 0.5f;
    r.top.timerCallback();
    ASSERT_EQ(log->areas.size(), 1u); // the CPU bar stays at 0 px: only the peak meter
    // The peak meter's repaint area is 8, 0, 85 × 25.
    EXPECT_EQ(log->areas[0], juce::Rectangle<int>(8, 0, 85, 25));
    r.rig.peak = 0.0f;
    // Sixty ticks let the level and the hold decay to 0 px; repaints are counted only after that.
    for (int i = 0; i < 60; ++i)
        r.top.timerCallback();
    repaints = static_cast<int>(log->areas.size());
    r.top.timerCallback(); // long decayed: nothing moves
    EXPECT_EQ(static_cast<int>(log->areas.size()), repaints);
    r.top.setCachedComponentImage(nullptr);
}

// ------ About

TEST(TopSection, ShowAboutTwiceOpensOneWindow)
{
    // The guard skips this test when there is no display to open the About window on.
    TV8_NEEDS_DISPLAY("the About window");
    // Windows are counted on the desktop by the About title.
    auto windows = [] {
        int n = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Desktop::getInstance().getComponent(i)->getName() == "About Tavrin 8")
                ++n;
        return n;
    };
    juce::Component::SafePointer<juce::DialogWindow> window;
    {
        TopRig r;
        r.top.about.triggerClick();
        tv8test::pump(20);
        // A second request while the window is open must bring back the same window, not make
        // another.
        r.top.showAbout();
        tv8test::pump(20);
        EXPECT_EQ(windows(), 1);
        // The SafePointer turns null when the window is deleted, which the check after the scope
        // relies on.
        window = r.top.aboutWindow;
        ASSERT_NE(window, nullptr);
        auto* content = window->getContentComponent();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getWidth(), 400);
        EXPECT_EQ(content->getHeight(), 300);
        auto* link = dynamic_cast<juce::HyperlinkButton*>(tv8test::findChild(*content, "support"));
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->getButtonText().contains("@"));
        // The link's URL is mailto: followed by its own text.
        EXPECT_EQ(link->getURL().toString(false), "mailto:" + link->getButtonText());
        EXPECT_EQ(link->getBounds(), juce::Rectangle<int>(90, 214, 220, 24));
        // The version line, drawn in the page colour's box at y 262.
        const auto pic = tv8test::snapshot(*content);
        // anyInk checks that some pixel in the box differs from the page colour.
        EXPECT_TRUE(tv8test::anyInk(pic, {16, 262, 368, 16}, pal().page));
    }
    // The top bar's destructor deleted the window still open.
    EXPECT_EQ(window, nullptr);
    // No About window is left on the desktop.
    EXPECT_EQ(windows(), 0);
}
