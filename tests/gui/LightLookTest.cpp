// The light look of pop-ups and dialogs.
#include <cstdlib>

#include "gui/Display.h"
#include "gui/LookTestUtil.h"
#include "gui/look/Fonts.h"
#include "gui/look/Styling.h"

using namespace tv8::gui;
using tv8test::colourNear;
using tv8test::drawButton;

namespace {

// Mid-grey backdrop painted under the drawings, so pixels left untouched (outside round ends and
// corners) can be told apart from the field colour and from transparent black.
const juce::Colour kGrey(0xFF808080);

} // namespace

// Run alone in a fresh process: the shared accent must read its start value
// until the first light look is made.
TEST(LightLook, BlueIsTheStartValueUntilTheFirstLightLook)
{
    // With the variable set, this run is the child launched below: it checks the accent before and
    // after its first lightLook() call, then returns so that the child never starts another child.
    if (std::getenv("TV8_FRESH_LIGHT_LOOK") != nullptr) {
        EXPECT_EQ(TavrinLight::blue.getARGB(), 0xFFC9461Du);
        lightLook();
        EXPECT_EQ(TavrinLight::blue.getARGB(), 0xFFCB471Du);
        return;
    }
    // The parent runs its own executable again with the variable set and a filter naming only this
    // test, so the check happens in a process where no light look has been made yet.
    const juce::String self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    // The variable prefix and the /dev/null redirection are POSIX shell syntax; the child's output
    // is thrown away and only its exit status is read.
    const juce::String cmd = "TV8_FRESH_LIGHT_LOOK=1 \"" + self
        + "\" --gtest_filter=LightLook.BlueIsTheStartValueUntilTheFirstLightLook >/dev/null 2>&1";
    // Zero means the child ran and all its expectations passed; a failed expectation or a command
    // that could not start both give a nonzero status.
    EXPECT_EQ(std::system(cmd.toRawUTF8()), 0);
    // In this process a light look may already exist; either way the accent must hold the changed
    // value once lightLook() has returned.
    lightLook();
    EXPECT_EQ(TavrinLight::blue.getARGB(), 0xFFCB471Du);
}

// Checks every colour id the light look sets against the palette, plus one id it leaves to the
// dark look.
TEST(LightLook, ColourTable)
{
    TavrinLight& l = *lightLook();
    const auto& p = pal();
    // Read after lightLook() has run, so it holds the value that the first test shows the accent
    // takes once a light look exists.
    const juce::Colour blue = TavrinLight::blue;
    const struct {
        int id;
        juce::Colour c;
    } rows[] = {
        {juce::ResizableWindow::backgroundColourId, p.sheet},   {juce::AlertWindow::backgroundColourId, p.sheet},
        {juce::AlertWindow::textColourId, p.ink},               {juce::AlertWindow::outlineColourId, p.rule},
        {juce::Label::textColourId, p.ink},                     {juce::TextButton::buttonColourId, p.button},
        {juce::TextButton::buttonOnColourId, blue},             {juce::TextButton::textColourOffId, p.ink},
        {juce::TextButton::textColourOnId, p.onAccent},         {juce::ComboBox::backgroundColourId, p.field},
        {juce::ComboBox::textColourId, p.ink},                  {juce::ComboBox::outlineColourId, p.rule},
        {juce::ComboBox::arrowColourId, p.inkSoft},             {juce::PopupMenu::backgroundColourId, p.sheet},
        {juce::PopupMenu::textColourId, p.ink},                 {juce::PopupMenu::headerTextColourId, p.inkSoft},
        {juce::PopupMenu::highlightedBackgroundColourId, p.accentWash},
        {juce::PopupMenu::highlightedTextColourId, p.ink},      {juce::TextEditor::backgroundColourId, p.field},
        {juce::TextEditor::textColourId, p.ink},                {juce::TextEditor::outlineColourId, p.rule},
        {juce::TextEditor::focusedOutlineColourId, blue},       {juce::ListBox::backgroundColourId, p.field},
        {juce::ListBox::textColourId, p.ink},                   {juce::ToggleButton::textColourId, p.ink},
        {juce::ToggleButton::tickColourId, blue},               {juce::Slider::thumbColourId, blue},
        {juce::Slider::trackColourId, p.accentWash},            {juce::Slider::backgroundColourId, p.accentWash},
        {juce::ScrollBar::thumbColourId, blue.withAlpha(0.5f)},
        // Inherited from the dark look where the light one is silent.
        {juce::TooltipWindow::backgroundColourId, col::raised2},
    };
    // Each row is checked on its own, and the id is streamed in hex on failure so the failing row
    // can be found.
    for (const auto& r : rows)
        EXPECT_EQ(l.findColour(r.id), r.c) << std::hex << r.id;
    // A fresh dark look must keep its own fixed values for two ids the light look overrides, so
    // the light table does not change the dark one.
    TavrinLook dark;
    EXPECT_EQ(dark.findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xFF7A2A24));
    EXPECT_EQ(dark.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xFF141210));
}

TEST(LightLook, Pills)
{
    tv8test::LookRig rig;
    TavrinLight& l = *lightLook();
    const auto& p = pal();
    const juce::Colour blue = TavrinLight::blue;
    // Tones 0 and 12 both expect the accent, so only tone 3 switches the pill to red.
    for (int tone : {0, 3, 12}) {
        SCOPED_TRACE(tone);
        const juce::Colour c = tone == 3 ? col::red : blue;
        // Each call builds a fresh 90x24 button and draws it over kGrey; hover and down are passed
        // to drawButton, not stored on the button.
        auto pill = [&](bool on, bool hover, bool down, bool enabled, const juce::String& text = {}) {
            juce::TextButton b(text);
            b.setBounds(0, 0, 90, 24);
            b.getProperties().set("tone", tone);
            b.getProperties().set("role", 4); // any other kind is still a light pill
            b.setToggleState(on, juce::dontSendNotification);
            b.setEnabled(enabled);
            return drawButton(l, b, hover, down, kGrey);
        };
        // Point (12,12) lies inside the fill, clear of the round ends and of any text; the off
        // pill shows the field colour there.
        EXPECT_TRUE(colourNear(pill(false, false, false, true).getPixelAt(12, 12), p.field));
        EXPECT_TRUE(colourNear(pill(true, false, false, true).getPixelAt(12, 12), c));
        EXPECT_TRUE(colourNear(pill(true, true, false, true).getPixelAt(12, 12), c.brighter(0.08f)));
        // Pressed and hovered gives the plain tone colour again, so pressing cancels the 0.08
        // brightening of hover.
        EXPECT_TRUE(colourNear(pill(true, true, true, true).getPixelAt(12, 12), c));
        // An off pill only takes a wash of its tone: 10 % alpha when hovered, 20 % when also
        // pressed.
        EXPECT_TRUE(colourNear(pill(false, true, false, true).getPixelAt(12, 12), p.field.overlaidWith(c.withAlpha(0.1f))));
        EXPECT_TRUE(colourNear(pill(false, true, true, true).getPixelAt(12, 12), p.field.overlaidWith(c.withAlpha(0.2f))));
        EXPECT_TRUE(colourNear(pill(true, true, true, false).getPixelAt(12, 12), p.field)) << "disabled: white";
        // The 1.4 px outline centred on y 1 covers 70 % of row 1, over the fill.
        EXPECT_TRUE(colourNear(pill(false, false, false, true).getPixelAt(45, 1), p.field.interpolatedWith(c, 0.7f), 8));
        // Disabling scales the outline to 35 %: 0.7 × 0.35 = 0.245 of the tone mixed into the
        // field, within a tolerance of 8.
        EXPECT_TRUE(colourNear(pill(false, false, false, false).getPixelAt(45, 1), p.field.interpolatedWith(c, 0.7f * 0.35f), 8));
        EXPECT_TRUE(colourNear(pill(true, false, false, true).getPixelAt(1, 1), kGrey)) << "a pill: round ends";
        // Text is probed with hasColour: field-coloured on a filled pill, tone-coloured on an
        // empty one, and the tone at 40 % over the field when disabled.
        EXPECT_TRUE(tv8test::hasColour(pill(true, false, false, true, "OKAY"), p.field)) << "white text on the fill";
        EXPECT_TRUE(tv8test::hasColour(pill(false, false, false, true, "OKAY"), c));
        EXPECT_TRUE(tv8test::hasColour(pill(false, false, false, false, "OKAY"), p.field.overlaidWith(c.withMultipliedAlpha(0.4f))));
    }
    // The text sits inset by a third of the height on each side.
    juce::TextButton b("A long label that must be squeezed");
    b.setBounds(0, 0, 120, 30);
    juce::Image want = tv8test::blankImage(120, 30);
    {
        juce::Graphics g(want);
        g.setColour(blue);
        g.setFont(l.getTextButtonFont(b, 30));
        // The reference uses the same font call, at most two lines and a 0.7 minimum horizontal
        // scale; sameImage compares pixel for pixel, so any other layout fails.
        g.drawFittedText(b.getButtonText(), {10, 1, 100, 28}, juce::Justification::centred, 2, 0.7f);
    }
    juce::Image got = tv8test::blankImage(120, 30);
    {
        juce::Graphics g(got);
        // The button is off and not hovered, and the reference is drawn in the accent blue, so the
        // text of an off button takes the accent.
        l.drawButtonText(g, b, false, false);
    }
    EXPECT_TRUE(tv8test::sameImage(got, want));

    // A picture button is the dark look's picture button, without text.
    juce::TextButton pic;
    // Hovered and not pressed, the light look's drawing must equal the dark look from the rig
    // pixel for pixel.
    setPicture(pic, Pic::Reset);
    pic.setBounds(0, 0, 57, 20);
    EXPECT_TRUE(tv8test::sameImage(drawButton(l, pic, true, false), drawButton(rig.look, pic, true, false)));
}

TEST(LightLook, TickBoxComboAndCallOut)
{
    tv8test::LookRig rig;
    TavrinLight& l = *lightLook();
    const auto& p = pal();
    const juce::Colour blue = TavrinLight::blue;
    juce::ToggleButton owner;
    for (bool ticked : {false, true}) {
        juce::Image img = tv8test::blankImage(20, 20, kGrey);
        juce::Graphics g(img);
        // A 20x20 box, enabled, neither highlighted nor pressed; (3,15) lies inside the box and
        // (10,0) on its top edge.
        l.drawTickBox(g, owner, 0, 0, 20, 20, ticked, true, false, false);
        EXPECT_TRUE(colourNear(img.getPixelAt(3, 15), ticked ? blue : p.field));
        EXPECT_TRUE(colourNear(img.getPixelAt(10, 0), blue, 3)) << "outline";
        // When ticked the inside is blue, so the field colour found within tolerance 2 must come
        // from another part of the ticked drawing.
        EXPECT_EQ(tv8test::hasColour(img, p.field, 2), true);
    }

    juce::ComboBox box;
    box.setBounds(0, 0, 120, 30);
    juce::Image img = tv8test::blankImage(120, 30, kGrey);
    {
        juce::Graphics g(img);
        // The whole 120x30 box is the button area. The radius is 15, half the height, so corner
        // (2,2) stays grey while (8,15) at mid-height lies inside the round end.
        l.drawComboBox(g, 120, 30, false, 0, 0, 120, 30, box);
    }
    EXPECT_TRUE(colourNear(img.getPixelAt(20, 15), p.field));
    EXPECT_TRUE(colourNear(img.getPixelAt(2, 2), kGrey)) << "radius 15";
    EXPECT_TRUE(colourNear(img.getPixelAt(8, 15), p.field)) << "the round end";
    // The wide tolerance of 60 accepts an antialiased pixel at the chevron's tip.
    EXPECT_TRUE(colourNear(img.getPixelAt(106, 16), blue, 60)) << "chevron tip at (w - 14, h / 2 + 2)";
    EXPECT_TRUE(colourNear(img.getPixelAt(112, 15), p.field)) << "nothing beyond the chevron";

    // A baked box is drawn as by the dark look.
    setBakedCombo(box, true, true, false, 11.0f, false);
    juce::Image baked = tv8test::blankImage(120, 30, kGrey), darkBaked = tv8test::blankImage(120, 30, kGrey);
    {
        juce::Graphics g(baked), gd(darkBaked);
        l.drawComboBox(g, 120, 30, false, 0, 0, 120, 30, box);
        rig.look.drawComboBox(gd, 120, 30, false, 0, 0, 120, 30, box);
    }
    EXPECT_TRUE(tv8test::sameImage(baked, darkBaked));

    juce::Path outline;
    outline.addRoundedRectangle(5.0f, 5.0f, 50.0f, 30.0f, 4.0f);
    // The cache image starts empty and is passed in for the call to use.
    juce::Image callout = tv8test::blankImage(60, 40, kGrey), cached;
    {
        juce::Graphics g(callout);
        juce::Component parent, content;
        parent.setBounds(0, 0, 400, 400);
        content.setSize(40, 20);
        // The components and the CallOutBox live only inside this block; only the painted image is
        // checked after it.
        juce::CallOutBox box(content, {100, 100, 10, 10}, &parent);
        l.drawCallOutBoxBackground(box, g, outline, cached);
    }
    // (30,20) lies inside the rounded outline; (30,5) lies on its top edge, where 60 % of blue is
    // mixed into the field within tolerance 8.
    EXPECT_TRUE(colourNear(callout.getPixelAt(30, 20), p.field));
    EXPECT_TRUE(colourNear(callout.getPixelAt(30, 5), p.field.interpolatedWith(blue, 0.6f), 8));
}

TEST(LightLook, AlertBoxes)
{
    TV8_NEEDS_DISPLAY("making an AlertWindow");
    tv8test::LookRig rig;
    TavrinLight& l = *lightLook();
    const auto& p = pal();
    const juce::Colour blue = TavrinLight::blue;
    // Each row gives the icon, whether a disc is drawn, and the colour expected at the disc probe;
    // with no icon that spot keeps the field colour.
    const struct {
        const char* name;
        juce::MessageBoxIconType icon;
        bool disc;
        juce::Colour colour;
    } rows[] = {
        {"warning", juce::MessageBoxIconType::WarningIcon, true, col::red},
        {"question", juce::MessageBoxIconType::QuestionIcon, true, blue},
        {"info", juce::MessageBoxIconType::InfoIcon, true, blue},
        {"none", juce::MessageBoxIconType::NoIcon, false, p.field},
    };
    const juce::Rectangle<int> area(10, 12, 300, 60);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        juce::AlertWindow alert("Title", "Message", r.icon);
        alert.setBounds(0, 0, 340, 90);
        juce::AttributedString s;
        // Black bold text in the layout gives the ink that the scan below looks for.
        s.append("MMMM MMMM", labelFont(20.0f, true), juce::Colours::black);
        juce::TextLayout layout;
        layout.createLayout(s, 300.0f);
        juce::Image img = tv8test::blankImage(340, 90);
        {
            juce::Graphics g(img);
            l.drawAlertBox(g, alert, area, layout);
        }
        // The probe lands at (38,34), inside a disc whose left edge sits near the area's left
        // side.
        EXPECT_TRUE(colourNear(img.getPixelAt(area.getX() + 40 - 12, area.getY() + 22), r.colour)) << "the 34 px disc";
        EXPECT_TRUE(colourNear(img.getPixelAt(0, 40), p.field.overlaidWith(blue.withAlpha(0.6f)))) << "frame";
        int firstInk = -1;
        // Columns are scanned from left to right down the first 30 rows of the area; the first
        // pixel darker than 0.2 marks the text's left edge, and the outer condition stops the scan
        // once it is found.
        for (int x = 0; x < 340 && firstInk < 0; ++x)
            for (int y = area.getY(); y < area.getY() + 30; ++y)
                if (img.getPixelAt(x, y).getBrightness() < 0.2f) {
                    firstInk = x;
                    break;
                }
        if (r.disc) {
            // With a disc the text starts at least 80 px into the area, at x 90 or beyond; without
            // one it starts within the area's first 10 px.
            EXPECT_GE(firstInk, area.getX() + 80);
        } else {
            EXPECT_TRUE(firstInk >= area.getX() && firstInk < area.getX() + 10) << firstInk;
        }
    }
    // The glyph on the disc: white "!" for a warning.
    juce::AlertWindow warn("T", "M", juce::MessageBoxIconType::WarningIcon);
    warn.setBounds(0, 0, 340, 90);
    // An empty layout leaves no text ink near the glyph probe at (50,30), which is matched against
    // the field colour within tolerance 40.
    juce::TextLayout empty;
    juce::Image img = tv8test::blankImage(340, 90);
    {
        juce::Graphics g(img);
        l.drawAlertBox(g, warn, area, empty);
    }
    EXPECT_TRUE(colourNear(img.getPixelAt(area.getX() + 40, area.getY() + 18), p.field, 40)) << "the stem of the !";
}

TEST(LightLook, AlertsMadeByTheDarkLookAreLight)
{
    TV8_NEEDS_DISPLAY("making an AlertWindow");
    tv8test::LookRig rig;
    // The dark look from the rig creates the window, yet the window must come back already using
    // the shared light look.
    std::unique_ptr<juce::AlertWindow> w(rig.look.createAlertWindow("Title", "Something happened", "OK", {}, {},
                                                                     juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&w->getLookAndFeel(), static_cast<juce::LookAndFeel*>(lightLook()));
    // Detaches the window from the shared light look before the unique_ptr destroys it.
    w->setLookAndFeel(nullptr);
}
