// The section base and the small shared widgets: titles and rules, tabs, lamps, labels,
// knob captions and the pick guard of Select, probed in offscreen pictures.
#include <gtest/gtest.h>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "gui/base/Section.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/widgets/Select.h"
#include "gui/widgets/Widgets.h"

using namespace tv8::gui;
using tv8test::colourNear;

namespace {

// Checks the Section base's body rectangle and title painting, drawBox, VTab, LampSwitch, Label,
// Btn, paintCtrlText, glyph coverage, two helpers and Select's pick guard. BareSection makes
// Section concrete with a fixed height. inkOf finds the bounding rows and columns of the counted
// pixels in a picture, and the tests compare those bounds with layout numbers. SelectRig replaces
// Select's clock, popup test and popup opener with plain fields. This lets tests move time and
// open or close the menu without a real popup.
struct BareSection : Section {
    using Section::Section;
    void refresh(tv8::app::Tavrin&, bool) override {}
    int heightFor(int) override { return 60; }
};

// First and last row (and column) holding any pixel that is not transparent; -1 when none.
struct Ink {
    // Each stays -1 until the first counted pixel.
    int top = -1, bottom = -1, left = -1, right = -1;
};
// With counts left empty, any pixel with non-zero alpha counts.
Ink inkOf(const juce::Image& img, std::function<bool(juce::Colour)> counts = {})
{
    Ink k;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x) {
            const auto c = img.getPixelAt(x, y);
            if (counts ? !counts(c) : c.getAlpha() == 0)
                continue;
            // Rows are scanned top down, so the first hit sets top and each later hit moves
            // bottom.
            if (k.top < 0)
                k.top = y;
            k.bottom = y;
            // left takes the minimum because a later row can have ink further left than the first
            // hit.
            k.left = k.left < 0 ? x : std::min(k.left, x);
            k.right = std::max(k.right, x);
        }
    return k;
}

} // namespace

TEST(Section, AnEmptyNamePaintsNothingAndATitleTakesEighteenPixels)
{
    tv8test::LookRig look;
    tv8test::GuiRig rig;
    BareSection plain(rig.ctx, "");
    plain.setBounds(0, 0, 200, 60);
    EXPECT_TRUE(tv8test::isBlank(tv8test::snapshot(plain)));
    // With no name, the body is inset 6 px on every side: 200 - 12 = 188 and 60 - 12 = 48.
    EXPECT_EQ(plain.body(), juce::Rectangle<int>(6, 6, 188, 48));

    BareSection named(rig.ctx, "Automation");
    named.setBounds(0, 0, 200, 60);
    // The title adds 18 px at the top: the body starts at 6 + 18 = 24 and is 48 - 18 = 30 tall.
    EXPECT_EQ(named.body(), juce::Rectangle<int>(6, 24, 188, 30));
    const auto img = tv8test::snapshot(named);
    // The rule is (6, 19, width - 12, 1); the title lies above it, nothing below.
    for (int x : {6, 100, 193})
        EXPECT_TRUE(colourNear(img.getPixelAt(x, 19), col::line)) << x;
    EXPECT_EQ(img.getPixelAt(5, 19).getAlpha(), 0);
    // The rule runs from x = 6 to 193 only.
    EXPECT_EQ(img.getPixelAt(194, 19).getAlpha(), 0);
    const Ink title = inkOf(img.getClippedImage({0, 0, 200, 19}));
    EXPECT_GE(title.left, 8);
    EXPECT_TRUE(tv8test::hasColour(img, col::accentText, 40));
    // Rows 20 to 59 stay empty: the section base paints nothing below the rule.
    EXPECT_EQ(inkOf(img.getClippedImage({0, 20, 200, 40})).top, -1);
    // Upper case: the same title drawn from lower-case text gives the same picture.
    named.name = "AUTOMATION";
    EXPECT_TRUE(tv8test::sameImage(img, tv8test::snapshot(named)));

    BareSection tiny(rig.ctx, "x");
    tiny.setBounds(0, 0, 8, 10);
    // 8×10 bounds are smaller than the insets, and the body comes out with zero size.
    EXPECT_EQ(tiny.body().getWidth(), 0);
    EXPECT_EQ(tiny.body().getHeight(), 0);
}

TEST(Section, DrawBoxPaintsOnlyATitleInItsTopStrip)
{
    tv8test::LookRig look;
    auto img = tv8test::blankImage(120, 40);
    {
        juce::Graphics g(img);
        drawBox(g, {10, 10, 100, 30}, "");
    }
    // An empty title leaves the picture untouched.
    EXPECT_TRUE(tv8test::isBlank(img));
    {
        juce::Graphics g(img);
        drawBox(g, {10, 10, 100, 30}, "voice");
    }
    const Ink k = inkOf(img);
    // The title starts at least 5 px inside the box and stays within rows 11 to 24.
    EXPECT_GE(k.left, 15);
    EXPECT_GE(k.top, 11);
    EXPECT_LE(k.bottom, 24);
}

TEST(VTab, TallTabsTurnTheirTextWideTabsKeepItAndOnIsDarker)
{
    tv8test::LookRig look;
    // Near-white pixels are the tab's text.
    auto whiteInk = [](juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230; };
    VTab tab("SEQUENCE");
    tab.setBounds(0, 0, 20, 80);
    const Ink tall = inkOf(tv8test::snapshot(tab), whiteInk);
    ASSERT_GE(tall.top, 0);
    // Tall tab: the text's ink is more than twice as tall as it is wide.
    EXPECT_GT(tall.bottom - tall.top, 2 * (tall.right - tall.left));
    tab.setBounds(0, 0, 80, 20);
    const Ink wide = inkOf(tv8test::snapshot(tab), whiteInk);
    ASSERT_GE(wide.top, 0);
    EXPECT_GT(wide.right - wide.left, 2 * (wide.bottom - wide.top));

    // Clockwise: the first letter's wide top sits at the tab's top.
    tab.setButtonText("TTTT");
    tab.setBounds(0, 0, 20, 80);
    const auto turned = tv8test::snapshot(tab);
    EXPECT_TRUE(colourNear(turned.getPixelAt(3, 10), pal().accent));
    tab.setToggleState(true, juce::dontSendNotification);
    // Toggled on, the same pixel is the accent darkened by 0.25.
    EXPECT_TRUE(colourNear(tv8test::snapshot(tab).getPixelAt(3, 10), pal().accent.darker(0.25f)));
    EXPECT_FALSE(tab.getWantsKeyboardFocus());
}

TEST(LampSwitch, OnShowsHaloAndLampOffARingAndDisabledHalfAlpha)
{
    struct Case {
        const char* name;
        bool on, highlighted, enabled;
        juce::Colour centre, ring; // at the centre and 5.5 px right of it
    };
    const auto& p = pal();
    // The disabled cases expect the enabled colours at half alpha.
    const Case cases[] = {
        {"on", true, false, true, p.accent, p.field},
        {"off", false, false, true, juce::Colours::transparentBlack, p.outline},
        {"off highlighted", false, true, true, juce::Colours::transparentBlack, p.ink},
        {"on disabled", true, false, false, p.field.withMultipliedAlpha(0.5f).overlaidWith(p.accent.withMultipliedAlpha(0.5f)),
         p.field.withMultipliedAlpha(0.5f)},
        {"off disabled", false, false, false, juce::Colours::transparentBlack, p.outline.withMultipliedAlpha(0.5f)},
    };
    for (const auto& c : cases) {
        LampSwitch lamp;
        lamp.setBounds(0, 0, 20, 20);
        lamp.setToggleState(c.on, juce::dontSendNotification);
        lamp.setEnabled(c.enabled);
        auto img = tv8test::blankImage(20, 20);
        {
            juce::Graphics g(img);
            // paintButton is called directly into a blank image, passing the highlight flag with
            // no mouse down.
            lamp.paintButton(g, c.highlighted, false);
        }
        EXPECT_TRUE(colourNear(img.getPixelAt(10, 10), c.centre, 3)) << c.name;
        EXPECT_TRUE(colourNear(img.getPixelAt(15, 10), c.ring, 3)) << c.name;
        // 7 px from the centre nothing is painted.
        EXPECT_EQ(img.getPixelAt(17, 10).getAlpha(), 0) << c.name;
        EXPECT_EQ(lamp.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor)) << c.name;
    }
}

TEST(Label, FontBorderScaleAndClicksThrough)
{
    tv8test::LookRig look;
    for (bool mono : {false, true}) {
        Label l("NOTE", 10, col::dim, juce::Justification::centredLeft, mono);
        EXPECT_EQ(l.getFont(), mono ? monoFont(10, false) : labelFont(10, true)) << mono;
        EXPECT_EQ(l.getText(), "NOTE");
        EXPECT_EQ(l.findColour(juce::Label::textColourId), col::dim);
        EXPECT_EQ(l.getBorderSize(), juce::BorderSize<int>(0, 2, 0, 2));
        // JUCE may squeeze the text to 60 % of its width before it truncates.
        EXPECT_EQ(l.getMinimumHorizontalScale(), 0.6f);
        bool self = true, children = true;
        // Both flags false: clicks go through the label to whatever lies beneath.
        l.getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_FALSE(children);
    }
}

TEST(Btn, KeepsToneAndSizeAndNeverToggles)
{
    Btn b("PLAY", Tone::Green, 11.5f);
    // The font size is kept as a component property.
    EXPECT_EQ(static_cast<double>(b.getProperties()["fontSize"]), 11.5);
    EXPECT_EQ(props::integer(b, "tone").value_or(-1), static_cast<int>(Tone::Green));
    b.setBounds(0, 0, 40, 20);
    b.setVisible(true);
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    EXPECT_TRUE(tv8test::clickAt(b, {20, 10}));
    EXPECT_EQ(clicks, 1);
    // The click fires onClick but leaves the toggle state off.
    EXPECT_FALSE(b.getToggleState());
    EXPECT_FALSE(b.getWantsKeyboardFocus());
}

TEST(PaintCtrlText, LinesSitAtTheirOffsets)
{
    tv8test::LookRig look;
    struct Case {
        const char* name;
        const char* value;
        const char* hint;
        juce::Colour colour;
        int from, to; // rows the ink of that colour must lie in
    };
    // Top of the text block. The case rows below are offsets from it.
    const int top = 10;
    const Case cases[] = {
        {"value line", "120", "", col::text, top + 3, top + 16},
        {"label under a value", "120", "", col::dim, top + 19, top + 29},
        {"label without a value", "", "", col::dim, top + 3, top + 13},
        {"hint below the label", "", "level", col::faint, top + 16, top + 25},
    };
    for (const auto& c : cases) {
        auto img = tv8test::blankImage(80, 60);
        {
            juce::Graphics g(img);
            paintCtrlText(g, 80, top, c.value, "Gain", c.hint, true);
        }
        // Counts pixels above alpha 60 whose opaque colour is within 12 of the case colour, so
        // faint anti-aliased edges drop out.
        const Ink k = inkOf(img, [&](juce::Colour p) { return p.getAlpha() > 60 && colourNear(p.withAlpha(1.0f), c.colour, 12); });
        ASSERT_GE(k.top, 0) << c.name;
        EXPECT_GE(k.top, c.from) << c.name;
        EXPECT_LT(k.bottom, c.to) << c.name;
    }
    // Unlit, the value turns faint.
    auto img = tv8test::blankImage(80, 60);
    {
        juce::Graphics g(img);
        paintCtrlText(g, 80, top, "120", "Gain", "", false);
    }
    // Unlit, no pixel is near col::text.
    EXPECT_EQ(inkOf(img, [](juce::Colour p) { return p.getAlpha() > 60 && colourNear(p.withAlpha(1.0f), col::text, 12); }).top, -1);
}

TEST(Widgets, TextsExistInTheirFaces)
{
    tv8test::LookRig look;
    EXPECT_EQ(tv8test::missingGlyphs(juce::Font(15.0f, juce::Font::bold), juce::String(juce::CharPointer_UTF8("\xe2\x88\x92+"))), "");
    EXPECT_EQ(tv8test::missingGlyphs(juce::Font(13.0f, juce::Font::bold),
                                     "REC records into ORIGINAL: click Original first"), "");
    // The check itself finds what the faces lack.
    EXPECT_EQ(tv8test::missingGlyphs(labelFont(10, true), juce::String(juce::CharPointer_UTF8("a\xe2\x96\xbe"))),
              juce::String(juce::CharPointer_UTF8("\xe2\x96\xbe")));
}

TEST(Helpers, FmtNumAndShiftDown)
{
    // One decimal matches juce::String(1.25, 1). Zero decimals gives "3" with no point.
    EXPECT_EQ(fmtNum(1.25, 1), juce::String(1.25, 1));
    EXPECT_EQ(fmtNum(3, 0), "3");
    // No shift key is held while the tests run.
    EXPECT_FALSE(shiftDown());
}

// ------ Select

namespace {

struct SelectRig {
    Select box;
    std::vector<int> picks;
    // Starts at 5000 ms; tests set it to move time.
    juce::uint32 clock = 5000;
    // Stands for whether the popup is showing.
    bool open = false;
    SelectRig()
    {
        box.now = [this] { return clock; };
        box.popupShowing = [this] { return open; };
        // Opening only sets the flag, so no real menu appears.
        box.openPopup = [this] { open = true; };
        box.onPick = [this](int id) { picks.push_back(id); };
        box.setItems({"one", "two", "three"}, 1);
        box.show(1);
    }
};

} // namespace

TEST(Select, APickFiresOnceAndIdZeroNever)
{
    SelectRig r;
    EXPECT_TRUE(r.picks.empty());
    // Opening the popup marks the box as picking.
    r.box.showPopup();
    EXPECT_TRUE(r.box.picking);
    r.open = false;
    // A synchronous change while picking fires onPick once and ends picking.
    r.box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(r.picks, std::vector<int>{3});
    EXPECT_FALSE(r.box.picking);
    // A refresh may set another id at once after a pick.
    r.box.show(2);
    EXPECT_EQ(r.box.getSelectedId(), 2);
    // Id 0 (nothing selected) never reaches onPick.
    r.box.setSelectedId(0, juce::sendNotificationSync);
    EXPECT_EQ(r.picks, std::vector<int>{3});
}

TEST(Select, APopupClosedWithoutAPickHoldsRefreshesFor400Ms)
{
    SelectRig r;
    r.box.showPopup();
    // While the menu is open, show leaves the selection at 1.
    r.box.show(2); // menu open
    EXPECT_EQ(r.box.getSelectedId(), 1);
    r.open = false;
    r.clock = 6000;
    r.box.show(2); // first call after closing starts the 400 ms
    EXPECT_EQ(r.box.closedAt, 6000u);
    r.clock = 6399;
    r.box.show(2);
    // 399 ms after closing, the refresh is still held.
    EXPECT_EQ(r.box.getSelectedId(), 1);
    r.clock = 6400;
    r.box.show(2);
    // At exactly 400 ms the held refresh goes through.
    EXPECT_EQ(r.box.getSelectedId(), 2);
    EXPECT_FALSE(r.box.picking);
    // The menu closed without a pick, so onPick never fired.
    EXPECT_TRUE(r.picks.empty());
}

TEST(Select, ShowOfTheSelectedOrAnUnknownIdChangesNothing)
{
    SelectRig r;
    int changes = 0;
    r.box.onChange = [&] { ++changes; };
    r.box.show(1);
    // An id that names no item changes nothing.
    r.box.show(42);
    EXPECT_EQ(r.box.getSelectedId(), 1);
    EXPECT_EQ(r.box.getText(), "one");
    // Neither call fires onChange.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(r.picks.empty());
}

TEST(Select, SetItemsRebuildsOnlyWhenTextsOrIdsDiffer)
{
    SelectRig r;
    r.box.show(2);
    // Same texts and ids: the box is not rebuilt and id 2 stays selected.
    r.box.setItems({"one", "two", "three"}, 1);
    EXPECT_EQ(r.box.getSelectedId(), 2);
    EXPECT_EQ(r.box.getNumItems(), 3);
    // Ids 2, 3, 4: id 2 is kept, now on "one".
    r.box.setItems({"one", "two", "three"}, 2);
    EXPECT_EQ(r.box.getItemId(0), 2);
    EXPECT_EQ(r.box.getSelectedId(), 2);
    EXPECT_EQ(r.box.getText(), "one");
    // Ids 10..: the kept id names no item, so nothing is selected.
    r.box.setItems({"x", "y"}, 10);
    EXPECT_EQ(r.box.getSelectedId(), 0);
    EXPECT_TRUE(r.picks.empty());
}

TEST(Select, ABakedBoxOpensInTheLightLook)
{
    SelectRig r;
    r.box.showPopup();
    // A plain box opens in some look other than the light one.
    EXPECT_NE(&r.box.getLookAndFeel(), lightLook());
    setBakedCombo(r.box, true, false, false, 11, false);
    r.box.showPopup();
    // After setBakedCombo, opening the popup switches the box to the light look.
    EXPECT_EQ(&r.box.getLookAndFeel(), lightLook());
    // Takes the shared light look off the box before the box is destroyed.
    r.box.setLookAndFeel(nullptr);
}
