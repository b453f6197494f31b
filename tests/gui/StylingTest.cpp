// The styling helpers' properties, the panel placement, the slider thumb and the
// tone buttons.
#include <cmath>

#include "gui/LookTestUtil.h"
#include "gui/look/Styling.h"

using namespace tv8::gui;
using tv8test::colourNear;

TEST(Styling, HelpersWriteTheirProperties)
{
    juce::TextButton b("b");
    // Index 5 with solid on stores set 2. Index −1 with solid off stores set 0 and solid false,
    // and the radius is stored as given.
    setSetPill(b, 5, true, 12.0, 7.0);
    EXPECT_EQ(int(b.getProperties()["set"]), 2);
    setSetPill(b, -1, false, 12.0, 7.0);
    EXPECT_EQ(int(b.getProperties()["set"]), 0);
    EXPECT_FALSE(bool(b.getProperties()["solid"]));
    EXPECT_EQ(double(b.getProperties()["radius"]), 7.0);

    // A banner with its line flag true stores bannerLine. A later call with false leaves that key
    // in place and replaces only the text, and a button that never had a line gets none.
    setBanner(b, "Twist It", true);
    setBanner(b, "Other", false);
    EXPECT_TRUE(b.getProperties().contains("bannerLine")) << "a false line keeps an earlier one";
    EXPECT_EQ(b.getProperties()["banner"].toString(), "Other");
    juce::TextButton plain("p");
    setBanner(plain, "X", false);
    EXPECT_FALSE(plain.getProperties().contains("bannerLine"));

    juce::ComboBox box;
    // The flags decide which baked keys exist: here arrow and plain are set and fill and group are
    // absent, and the size is stored as 10.5.
    setBakedCombo(box, true, false, true, 10.5f, false);
    EXPECT_TRUE(box.getProperties().contains("bakedArrow"));
    EXPECT_FALSE(box.getProperties().contains("bakedFill"));
    EXPECT_FALSE(box.getProperties().contains("bakedGroup"));
    EXPECT_TRUE(box.getProperties().contains("bakedPlain"));
    EXPECT_EQ(double(box.getProperties()["bakedSize"]), 10.5);

    juce::Slider s;
    // Cap::Mid is stored as the integer 3, and capY holds the given point's y, 24.25.
    setKnobCap(s, Cap::Mid, {24.75f, 24.25f});
    EXPECT_EQ(int(s.getProperties()["cap"]), 3);
    EXPECT_EQ(double(s.getProperties()["capY"]), 24.25);
}

// setPicture empties a text button's label except for the Osc picture. A toggle button keeps its
// text, and the picture is stored under pic as its enum value.
TEST(Styling, SetPictureEmptiesTextExceptOsc)
{
    juce::TextButton a("APPLY"), osc("Osc 1");
    juce::ToggleButton toggle("keep me");
    setPicture(a, Pic::Apply);
    setPicture(osc, Pic::Osc);
    setPicture(toggle, Pic::Apply);
    EXPECT_EQ(a.getButtonText(), "");
    EXPECT_EQ(osc.getButtonText(), "Osc 1");
    EXPECT_EQ(toggle.getButtonText(), "keep me") << "only a text button loses its text";
    EXPECT_EQ(int(a.getProperties()["pic"]), int(Pic::Apply));
}

TEST(Styling, PlaceOnPanelKeepsTheFractionInTheOffset)
{
    // The rectangle is halved and the origin subtracted; the position is floored, and the dropped
    // fraction is kept as picDx/picDy and added to the size. First case: 101 / 2 − 10 = 40.5, so x
    // 40 and dx 0.5; width 122 / 2 + 0.5 = 61.5 rounds up to 62.
    const struct {
        const char* name;
        juce::Rectangle<float> r;
        juce::Point<float> origin;
        juce::Rectangle<int> bounds;
        double dx, dy;
    } cases[] = {
        {"half pixel left", {101, 40, 122, 40}, {10, 0}, {40, 20, 62, 20}, 0.5, 0.0},
        {"whole pixels", {100, 40, 122, 40}, {10, 5}, {40, 15, 61, 20}, 0.0, 0.0},
        {"negative place floors down", {1, 3, 10, 10}, {1, 2}, {-1, -1, 6, 6}, 0.5, 0.5},
        {"both fractions grow the size", {1251.4f, 1192.0f, 122, 40}, {20, 410}, {605, 186, 62, 20}, 0.7, 0.0},
    };
    for (const auto& c : cases) {
        juce::Component comp;
        // In the negative case, 1 / 2 − 1 = −0.5 floors to −1 with 0.5 kept, and 10 / 2 + 0.5 =
        // 5.5 rounds up to a size of 6.
        placeOnPanel(comp, c.r, c.origin);
        EXPECT_EQ(comp.getBounds(), c.bounds) << c.name;
        EXPECT_NEAR(double(comp.getProperties()["picDx"]), c.dx, 1e-4) << c.name;
        EXPECT_NEAR(double(comp.getProperties()["picDy"]), c.dy, 1e-4) << c.name;
    }
    // Width is ceil(r.w / 2 + fraction): 61 + 0.5 rounds up.
    juce::Component odd;
    // Here 121 / 2 + 0.5 is exactly 61, so rounding up leaves it at 61.
    placeOnPanel(odd, {101, 0, 121, 40}, {10, 0});
    EXPECT_EQ(odd.getWidth(), 61);
}

TEST(Styling, PlacePictureTakesTheOffPictureSize)
{
    juce::TextButton apply, none;
    setPicture(apply, Pic::Apply);
    // Apply placed at the last case's point gets the same bounds as that case's 122 × 40
    // rectangle, so its off picture is that size.
    placePicture(apply, {1251.4f, 1192.0f}, {20, 410});
    EXPECT_EQ(apply.getBounds(), juce::Rectangle<int>(605, 186, 62, 20));
    // No picture: 0 x 0, grown only by the fractions.
    placePicture(none, {101.0f, 41.0f}, {10, 0});
    // With no picture the size is 0 × 0; the 0.5 left over from 101 / 2 and 41 / 2 adds one pixel
    // each way.
    EXPECT_EQ(none.getBounds(), juce::Rectangle<int>(40, 20, 1, 1));
    juce::TextButton outside;
    // A pic number that names no picture also gets 0 × 0, and whole halves (100 / 2, 40 / 2) add
    // no fraction.
    outside.getProperties().set("pic", 40);
    placePicture(outside, {100.0f, 40.0f}, {0, 0});
    EXPECT_EQ(outside.getBounds(), juce::Rectangle<int>(50, 20, 0, 0));
}

TEST(Styling, ReadersTreatWrongTypesAsAbsent)
{
    // The typed readers return nothing for a stored value of the wrong type or a non-finite
    // number. A text role does not count, so the button falls back to the Tone kind, while a
    // numeric radius is read and its default 9.0 goes unused.
    juce::TextButton b;
    auto& p = b.getProperties();
    p.set("radius", std::nan(""));
    p.set("font", "big");
    p.set("stroke", std::numeric_limits<double>::infinity());
    p.set("role", "Soft");
    p.set("banner", 12);
    EXPECT_FALSE(props::number(b, "radius"));
    EXPECT_FALSE(props::number(b, "font"));
    EXPECT_FALSE(props::number(b, "stroke"));
    EXPECT_FALSE(props::integer(b, "role"));
    EXPECT_FALSE(props::text(b, "banner"));
    EXPECT_EQ(buttonKind(b), ButtonKind::Tone);
    p.set("radius", 3);
    EXPECT_EQ(props::number(b, "radius", 9.0), 3.0);
}

TEST(Styling, FigmaThumbShadowAndFallback)
{
    // The shadow alone: a disc of d + 1, 1.4 px lower, black at 0.16.
    juce::Image img = tv8test::blankImage(60, 60, juce::Colours::white);
    {
        juce::Graphics g(img);
        // An empty image as the picture takes the fallback path: the shadow first, then an accent
        // disc with a knobFace centre.
        drawFigmaThumbWith(g, {30, 30}, 20, juce::Image());
    }
    const juce::Colour shadow = juce::Colours::white.overlaidWith(juce::Colours::black.withAlpha(0.16f));
    // Fallback: accent disc with a knobFace inner disc of d - 0.54 d.
    EXPECT_TRUE(colourNear(img.getPixelAt(30, 30), pal().knobFace));
    // x 21 is 9 px from the centre, inside the radius of 10 but outside the inner disc's radius of
    // 0.46 × 20 / 2 = 4.6, so it shows accent.
    EXPECT_TRUE(colourNear(img.getPixelAt(21, 30), pal().accent));
    EXPECT_TRUE(colourNear(img.getPixelAt(30, 40), shadow)) << "below the disc: shadow reaches 40.9";
    EXPECT_TRUE(colourNear(img.getPixelAt(30, 19), juce::Colours::white)) << "the shadow starts 1.4 px lower";

    // With the picture: its visible disc has diameter d, centred on c.
    juce::Image pic = tv8test::blankImage(40, 40);
    {
        juce::Graphics g(pic);
        drawFigmaThumb(g, {20, 20}, 20);
    }
    // The tolerances of 1 and 2 px allow for the disc's antialiased edge.
    const juce::Rectangle<float> disc = discBounds(pic);
    EXPECT_NEAR(disc.getCentreX(), 20.0f, 1.0f);
    EXPECT_NEAR(disc.getWidth(), 20.0f, 2.0f);
}

TEST(Styling, ToneButtonFillsAndOutlines)
{
    tv8test::LookRig rig;
    const juce::Colour bg = juce::Colours::white;
    struct Tone {
        int tone;
        juce::uint32 fillOff, outlineOff, fillOn, outlineOn;
    };
    // Tones that share the raised2/line pair when off differ only when on. Tone 12 matches no tone
    // and gets the Neutral colours of tones 0 and 1.
    const juce::uint32 r2 = col::raised2.getARGB(), ln = col::line.getARGB();
    const Tone tones[] = {
        {0, r2, ln, col::accentDim.getARGB(), col::accent.getARGB()},
        {1, r2, ln, col::accentDim.getARGB(), col::accent.getARGB()},
        {2, r2, ln, 0xFF1F4A2A, col::green.getARGB()},
        {3, 0xFF4A1A17, 0xFF7A2A24, 0xFF7A2A24, col::red.getARGB()},
        {4, r2, ln, 0xFF1F4D6D, col::blue.getARGB()},
        {5, 0xFFE6E0D4, 0xFF1A1714, 0xFFE7874A, 0xFF1A1714},
        {6, r2, ln, 0xFF4A3A70, col::violet.getARGB()},
        {7, 0xFFE6E0D4, 0xFF1A1714, 0xFFC8372D, 0xFFFF5A4C},
        {8, 0xFFE6E0D4, 0xFF1A1714, 0xFF2F9A4A, 0xFF5FD27A},
        {12, r2, ln, col::accentDim.getARGB(), col::accent.getARGB()}, // unknown: Neutral
    };
    for (const auto& t : tones) {
        // Each tone is drawn both off and on, and in four pointer states, with the fill read at
        // (10, 12).
        for (bool on : {false, true}) {
            SCOPED_TRACE(juce::String("tone ") + juce::String(t.tone) + (on ? " on" : " off"));
            juce::TextButton b;
            b.setBounds(0, 0, 60, 24);
            b.getProperties().set("tone", t.tone);
            b.setToggleState(on, juce::dontSendNotification);
            const juce::Colour fill(on ? t.fillOn : t.fillOff), outline(on ? t.outlineOn : t.outlineOff);
            // Hover brightens the fill by 0.12 and a press darkens it by 0.2; pressed after hover
            // applies both, in that order.
            EXPECT_TRUE(colourNear(tv8test::drawButton(rig.look, b, false, false, bg).getPixelAt(10, 12), fill));
            EXPECT_TRUE(colourNear(tv8test::drawButton(rig.look, b, true, false, bg).getPixelAt(10, 12), fill.brighter(0.12f)));
            EXPECT_TRUE(colourNear(tv8test::drawButton(rig.look, b, true, true, bg).getPixelAt(10, 12),
                                   fill.brighter(0.12f).darker(0.2f)))
                << "down after hover: brightened, then darkened";
            EXPECT_TRUE(colourNear(tv8test::drawButton(rig.look, b, false, true, bg).getPixelAt(10, 12), fill.darker(0.2f)));
            // The 1 px outline is centred on y 0.5, so it covers row 0 exactly.
            const juce::Image img = tv8test::drawButton(rig.look, b, false, false, bg);
            EXPECT_TRUE(colourNear(img.getPixelAt(30, 0), outline));
            // Disabled, the fill is drawn at half alpha over the white ground, and the hover flag
            // passed as true adds no brightening.
            b.setEnabled(false);
            EXPECT_TRUE(colourNear(tv8test::drawButton(rig.look, b, true, false, bg).getPixelAt(10, 12),
                                   bg.overlaidWith(fill.withMultipliedAlpha(0.5f))))
                << "disabled: half alpha and no hover";
        }
    }
}

TEST(Styling, ToneButtonTextColours)
{
    tv8test::LookRig rig;
    const struct {
        int tone;
        bool on, enabled;
        juce::Colour text;
    } cases[] = {
        {0, false, true, col::text},
        {0, true, true, juce::Colour(0xFFFFF5EE)},
        {5, false, true, juce::Colour(0xFF27231D)},
        {5, true, true, juce::Colours::white},
        {7, false, true, juce::Colour(0xFF27231D)},
        {7, true, true, juce::Colours::white},
        {8, true, true, juce::Colour(0xFFFFF5EE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tone);
        // Narrow capitals at a 22 px font give glyph cores wide enough to hold the exact text
        // colour.
        juce::TextButton b("IIIIII");
        b.setBounds(0, 0, 80, 30);
        b.getProperties().set("tone", c.tone);
        b.getProperties().set("fontSize", 22.0);
        b.setToggleState(c.on, juce::dontSendNotification);
        // Text drawn alone over a known ground, so the glyph cores show its colour.
        juce::Image img = tv8test::blankImage(80, 30, juce::Colours::grey);
        juce::Graphics g(img);
        rig.look.drawButtonText(g, b, false, false);
        EXPECT_TRUE(tv8test::hasColour(img, c.text, 3));
    }
    // Disabled text is col::text at 0.4 alpha, and the full text colour must not appear anywhere.
    juce::TextButton b("IIIIII");
    b.setBounds(0, 0, 80, 30);
    b.getProperties().set("fontSize", 22.0);
    b.setEnabled(false);
    juce::Image img = tv8test::blankImage(80, 30, juce::Colours::black);
    juce::Graphics g(img);
    rig.look.drawButtonText(g, b, false, false);
    EXPECT_TRUE(tv8test::hasColour(img, juce::Colours::black.overlaidWith(col::text.withMultipliedAlpha(0.4f)), 3));
    EXPECT_FALSE(tv8test::hasColour(img, col::text, 3));
}
