// The dark look's tick boxes, combo boxes, fonts, linear sliders and knobs.
#include <cmath>

#include "gui/LookTestUtil.h"
#include "gui/look/Fonts.h"
#include "gui/look/Styling.h"

using namespace tv8::gui;
using tv8test::colourNear;
using tv8test::sameImage;

namespace {

// Opaque backdrop for every render helper. A pixel the look leaves alone reads as this colour, and
// a translucent fill can be predicted as this colour overlaid with the fill.
const juce::Colour kGrey(0xFF808080);

// Hover and down are always false here, so only the ticked and enabled flags vary between calls.
// The ToggleButton exists only because drawTickBox needs an owner.
juce::Image tickBox(juce::LookAndFeel& look, bool ticked, bool enabled)
{
    juce::Image img = tv8test::blankImage(20, 20, kGrey);
    juce::Graphics g(img);
    juce::ToggleButton owner;
    look.drawTickBox(g, owner, 0, 0, 20, 20, ticked, enabled, false, false);
    return img;
}

// The button area passed is the whole box, and isButtonDown is false. The result depends only on
// the box's size, enabled state and properties.
juce::Image combo(juce::LookAndFeel& look, juce::ComboBox& box)
{
    juce::Image img = tv8test::blankImage(box.getWidth(), box.getHeight(), kGrey);
    juce::Graphics g(img);
    look.drawComboBox(g, box.getWidth(), box.getHeight(), false, 0, 0, box.getWidth(), box.getHeight(), box);
    return img;
}

// The minimum and maximum positions are passed as 0 and the style comes from the slider itself, so
// each test varies only the slider and the position.
juce::Image linear(juce::LookAndFeel& look, juce::Slider& s, float pos)
{
    juce::Image img = tv8test::blankImage(s.getWidth(), s.getHeight(), kGrey);
    juce::Graphics g(img);
    look.drawLinearSlider(g, 0, 0, s.getWidth(), s.getHeight(), pos, 0, 0, s.getSliderStyle(), s);
    return img;
}

// The rotary start and end angles are fixed at 1 and 5 radians. The cap tests still expect a sweep
// of (pos - 0.5) * 1.5π about the centre rather than one between these angles.
juce::Image rotary(juce::LookAndFeel& look, juce::Slider& s, float pos)
{
    juce::Image img = tv8test::blankImage(s.getWidth(), s.getHeight(), kGrey);
    juce::Graphics g(img);
    look.drawRotarySlider(g, 0, 0, s.getWidth(), s.getHeight(), pos, 1.0f, 5.0f, s);
    return img;
}

} // namespace

TEST(LookControls, TickBox)
{
    tv8test::LookRig rig;
    // (3, 15) lies inside the box but off the tick's stroke, so it shows only the fill: green
    // darkened by 0.4 when ticked, raised2 when not.
    EXPECT_TRUE(colourNear(tickBox(rig.look, true, true).getPixelAt(3, 15), col::green.darker(0.4f)));
    EXPECT_TRUE(colourNear(tickBox(rig.look, false, true).getPixelAt(3, 15), col::raised2));
    // The tick's corner at (0.42 w, 0.75 h) in white, or white at 0.4 when disabled.
    EXPECT_TRUE(colourNear(tickBox(rig.look, true, true).getPixelAt(8, 14), juce::Colours::white, 40));
    // Neither a disabled tick nor an empty box may hold any pixel within 10 of white. The first
    // shows the tick is faded; the second shows it is absent.
    EXPECT_FALSE(tv8test::hasColour(tickBox(rig.look, true, false), juce::Colours::white, 10));
    EXPECT_FALSE(tv8test::hasColour(tickBox(rig.look, false, true), juce::Colours::white, 10));
}

TEST(LookControls, PlainComboBox)
{
    tv8test::LookRig rig;
    juce::ComboBox box;
    box.setLookAndFeel(&rig.look);
    // These 90 by 24 bounds fix the numbers the label and font checks below depend on.
    box.setBounds(0, 0, 90, 24);
    juce::Image img = combo(rig.look, box);
    EXPECT_TRUE(colourNear(img.getPixelAt(20, 12), col::raised2));
    // The expected corner is half way between the line colour over grey and bare grey. The
    // tolerance of 60 absorbs the antialiasing of the rounded edge.
    EXPECT_TRUE(colourNear(img.getPixelAt(1, 1), kGrey.overlaidWith(col::line).interpolatedWith(kGrey, 0.5f), 60))
        << "radius 4: the corner is rounded";
    EXPECT_TRUE(colourNear(img.getPixelAt(80, 13), col::dim, 40)) << "chevron tip at (w - 10, h / 2 + 2)";
    box.setEnabled(false);
    img = combo(rig.look, box);
    // When disabled, the body fill is drawn at half alpha over the backdrop.
    EXPECT_TRUE(colourNear(img.getPixelAt(20, 12), kGrey.overlaidWith(col::raised2.withMultipliedAlpha(0.5f))));

    juce::Label label;
    rig.look.positionComboBoxText(box, label);
    // The editor label is inset 4 px on the left and 1 px top and bottom. Its width 70 leaves 90 -
    // 74 = 16 px on the right for the chevron.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(4, 1, 70, 22));
    EXPECT_EQ(label.getFont().getHeight(), 12.0f);
    box.setSize(90, 18);
    // The combo font height follows the box height: 18 * 0.55 = 9.9.
    EXPECT_FLOAT_EQ(rig.look.getComboBoxFont(box).getHeight(), 18 * 0.55f);
    // Clears the box's pointer to the rig's look before the test scope ends.
    box.setLookAndFeel(nullptr);
}

TEST(LookControls, BakedComboBoxes)
{
    tv8test::LookRig rig;
    const auto& p = pal();
    // The four flags are passed in this order as setBakedCombo's arrow, fill, plain and group
    // arguments.
    struct Row {
        const char* name;
        bool arrow, fill, plain, group;
    };
    const Row rows[] = {
        {"text only", false, false, false, false},
        {"filled", false, true, false, false},
        {"plain text", false, false, true, false},
        {"arrow right", true, false, false, false},
        {"arrow with the text", true, true, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        juce::ComboBox box;
        box.setBounds(0, 0, 100, 20);
        box.addItem("Major", 2);
        box.setSelectedId(2, juce::dontSendNotification);
        setBakedCombo(box, r.arrow, r.fill, r.plain, 11.0f, r.group);
        const juce::Image img = combo(rig.look, box);
        // (3, 10) is just inside the left edge. It shows the field colour when the box is filled
        // and the backdrop otherwise.
        EXPECT_TRUE(colourNear(img.getPixelAt(3, 10), r.fill ? p.field : kGrey));
        // Plain text is drawn in the label colour and other text in ink. A tolerance of 6 is
        // enough to find the colour in glyph cores.
        EXPECT_TRUE(tv8test::hasColour(img, r.plain ? p.label : p.ink, 6));
        // A value of -1 means no triangle is expected.
        int triangleX = -1;
        // Without grouping, the triangle sits at a fixed 13 px from the right edge: 100 - 13 = 87.
        if (r.arrow && !r.group)
            triangleX = 100 - 13;
        // With grouping, the text plus 13 px is centred and the triangle probe lies 9 px past the
        // text's end. For example, text 33 px wide gives (100 - 46) / 2 = 27, then 27 + 33 + 9 =
        // 69.
        if (r.arrow && r.group)
            triangleX = int((100 - (labelFont(11.0f, true).getStringWidthFloat("Major") + 13)) / 2
                            + labelFont(11.0f, true).getStringWidthFloat("Major") + 9);
        if (triangleX >= 0) {
            EXPECT_TRUE(colourNear(img.getPixelAt(triangleX, 9), p.inkSoft)) << "triangle";
        } else {
            // Without an arrow, the pixel where a right-hand triangle would sit shows only the
            // fill or the backdrop.
            EXPECT_TRUE(colourNear(img.getPixelAt(87, 9), r.fill ? p.field : kGrey)) << "no arrow";
        }

        juce::Label label;
        // The label is made visible first so that hiding it can be observed.
        label.setVisible(true);
        rig.look.positionComboBoxText(box, label);
        // A baked box draws its own text, so positioning collapses the editor label to empty
        // bounds and hides it.
        EXPECT_EQ(label.getBounds(), juce::Rectangle<int>());
        EXPECT_FALSE(label.isVisible());
    }
    // Nothing selected: the baked box shows its text-when-nothing-selected.
    juce::ComboBox empty;
    empty.setBounds(0, 0, 100, 20);
    empty.setTextWhenNothingSelected("MMMM");
    setBakedCombo(empty, false, false, false, 11.0f, false);
    EXPECT_TRUE(tv8test::hasColour(combo(rig.look, empty), p.ink, 6));
    // Disabled: everything at half alpha.
    juce::ComboBox off;
    off.setBounds(0, 0, 100, 20);
    setBakedCombo(off, false, true, false, 11.0f, false);
    off.setEnabled(false);
    // When disabled, the baked box's field colour is drawn at alpha 0.5 over the backdrop.
    EXPECT_TRUE(colourNear(combo(rig.look, off).getPixelAt(3, 10), kGrey.overlaidWith(p.field.withAlpha(0.5f))));
}

TEST(LookControls, Fonts)
{
    tv8test::LookRig rig;
    juce::TextButton b;
    b.setSize(60, 20);
    // The button font height depends on the button height passed in: 10 at height 20 and 13 at
    // height 40.
    EXPECT_EQ(rig.look.getTextButtonFont(b, 20).getHeight(), 10.0f);
    EXPECT_EQ(rig.look.getTextButtonFont(b, 40).getHeight(), 13.0f);
    EXPECT_TRUE(rig.look.getTextButtonFont(b, 20).isBold());
    // A numeric "fontSize" property overrides the height-derived size.
    b.getProperties().set("fontSize", 9.5);
    EXPECT_EQ(rig.look.getTextButtonFont(b, 40).getHeight(), 9.5f);
    b.getProperties().set("fontSize", "large");
    EXPECT_EQ(rig.look.getTextButtonFont(b, 40).getHeight(), 13.0f) << "a string counts as absent";
    EXPECT_EQ(rig.look.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_FALSE(rig.look.getPopupMenuFont().isBold());
    // A bold label font resolves to the bold2 face from faces().
    EXPECT_EQ(rig.look.getTypefaceForFont(labelFont(12.0f, true)).get(), faces().bold2.get());
    // A family the look does not provide still resolves to a non-null typeface.
    EXPECT_NE(rig.look.getTypefaceForFont(juce::Font("DejaVu Sans", 12.0f, 0)).get(), nullptr);
}

TEST(LookControls, ThumbSliders)
{
    tv8test::LookRig rig;
    // Vertical: the thumb alone, diameter 20, at (width / 2, sliderPos).
    juce::Slider v(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    v.setBounds(0, 0, 30, 64);
    setThumbSlider(v, 9, 0);
    juce::Image want = tv8test::blankImage(30, 64, kGrey);
    {
        juce::Graphics g(want);
        drawFigmaThumb(g, {15, 30}, 20);
    }
    // For a vertical thumb slider, sliderPos 30 becomes the thumb centre's y and 30 / 2 = 15 its
    // x. The paint must match a lone thumb of diameter 20 exactly.
    EXPECT_TRUE(sameImage(linear(rig.look, v, 30), want));

    // Horizontal: across the slider's own bounds less the inset, raised by "thumbUp".
    juce::Slider h(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    h.setBounds(0, 0, 105, 44);
    h.setRange(0, 1);
    setThumbSlider(h, 20, 4);
    // The value maps linearly across 105 - 2 * 20 = 65 px starting at x 20, so 0.25 gives 36.25.
    // The centre's y is 44 / 2 - 4 = 18.
    for (double value : {0.0, 0.25, 1.0}) {
        h.setValue(value, juce::dontSendNotification);
        juce::Image expected = tv8test::blankImage(105, 44, kGrey);
        {
            juce::Graphics g(expected);
            drawFigmaThumb(g, {float(20 + value * (105 - 40)), 22 - 4}, 13.5f);
        }
        // sliderPos is passed as 999, far off the slider, so a match shows the thumb is placed
        // from the slider's value.
        EXPECT_TRUE(sameImage(linear(rig.look, h, 999), expected)) << value << ": the sliderPos argument is not used";
    }
}

TEST(LookControls, PlainLinearSlider)
{
    tv8test::LookRig rig;
    juce::Slider v(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    v.setBounds(0, 0, 30, 100);
    // The slider is drawn 100 px tall with the thumb at y 40, so y 80 lies below the thumb and y
    // 20 above it.
    juce::Image img = linear(rig.look, v, 40);
    EXPECT_TRUE(colourNear(img.getPixelAt(15, 80), col::knobTrack));
    EXPECT_TRUE(colourNear(img.getPixelAt(15, 40), col::accent)) << "the disc of 11";
    // The disc is 11 across about x 15: x 19 is inside its 5.5 px radius and x 22 is outside.
    EXPECT_TRUE(colourNear(img.getPixelAt(19, 40), col::accent));
    EXPECT_TRUE(colourNear(img.getPixelAt(22, 40), kGrey));
    // With "fill" set, the track from the thumb down to the bottom gains accent at alpha 0.6. The
    // part above the thumb stays bare.
    v.getProperties().set("fill", true);
    img = linear(rig.look, v, 40);
    EXPECT_TRUE(colourNear(img.getPixelAt(15, 80), col::knobTrack.overlaidWith(col::accent.withAlpha(0.6f))));
    EXPECT_TRUE(colourNear(img.getPixelAt(15, 20), col::knobTrack)) << "above the thumb stays bare";
    v.setEnabled(false);
    // A disabled thumb is drawn in faint instead of accent.
    EXPECT_TRUE(colourNear(linear(rig.look, v, 40).getPixelAt(19, 40), col::faint));

    juce::Slider h(juce::Slider::LinearBar, juce::Slider::NoTextBox); // every other style draws horizontally
    h.setBounds(0, 0, 100, 30);
    h.getProperties().set("fill", true);
    // Drawn horizontally with the thumb at x 60, the fill runs from the left edge to the thumb. x
    // 20 is filled and x 85 is bare.
    img = linear(rig.look, h, 60);
    EXPECT_TRUE(colourNear(img.getPixelAt(20, 15), col::knobTrack.overlaidWith(col::accent.withAlpha(0.6f))));
    EXPECT_TRUE(colourNear(img.getPixelAt(85, 15), col::knobTrack));
    EXPECT_TRUE(colourNear(img.getPixelAt(60, 15), col::accent));
}

TEST(LookControls, DrawnKnobArcs)
{
    tv8test::LookRig rig;
    juce::Slider k(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    k.setBounds(0, 0, 52, 52);
    // D = 50, track width 7, arc radius 21.5 about (26, 26): probe at 9 and 3 o'clock.
    const juce::Point<int> nine(26 - 22, 26), three(26 + 21, 26), twelve(26, 26 - 22);
    struct Row {
        const char* name;
        float pos;
        bool bipolar;
        juce::Colour atNine, atTwelve, atThree;
    };
    // A unipolar arc fills from the start up to pos. A bipolar arc fills from twelve o'clock
    // towards pos: right for values above 0.5, left for values below. At 0.5 nothing is filled.
    const Row rows[] = {
        {"unipolar 0", 0.0f, false, col::knobTrack, col::knobTrack, col::knobTrack},
        {"unipolar 0.5", 0.5f, false, col::accent, col::knobTrack, col::knobTrack},
        {"unipolar 1", 1.0f, false, col::accent, col::accent, col::accent},
        {"bipolar 0.5", 0.5f, true, col::knobTrack, col::knobTrack, col::knobTrack},
        {"bipolar 1", 1.0f, true, col::knobTrack, col::knobTrack, col::accent},
        {"bipolar 0", 0.0f, true, col::accent, col::accent, col::knobTrack},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        k.getProperties().set("bipolar", r.bipolar);
        const juce::Image img = rotary(rig.look, k, r.pos);
        EXPECT_TRUE(colourNear(img.getPixelAt(nine.x, nine.y), r.atNine, 3));
        EXPECT_TRUE(colourNear(img.getPixelAt(three.x, three.y), r.atThree, 3));
        // At twelve o'clock a unipolar arc that ends there (0.5) is cut across the probe.
        if (r.pos != 0.5f || r.bipolar) {
            // The probe is 3 px left of twelve o'clock. A bipolar arc at 0 covers it on its way to
            // nine, while one at 1 turns right and leaves it bare.
            EXPECT_TRUE(colourNear(img.getPixelAt(twelve.x - 3, twelve.y), r.atTwelve, 3));
        }
    }
    k.getProperties().set("bipolar", false);
    k.setEnabled(false);
    // When disabled, the value arc is drawn in faint.
    EXPECT_TRUE(colourNear(rotary(rig.look, k, 1.0f).getPixelAt(nine.x, nine.y), col::faint, 3));
    // The pointer: accent text colour near the top of the body at 0.5.
    EXPECT_TRUE(tv8test::hasColour(rotary(rig.look, k, 0.5f), col::accentText, 3));
}

TEST(LookControls, CapKnobTurnsOnlyItsDot)
{
    tv8test::LookRig rig;
    juce::Slider k(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    k.setBounds(0, 0, 49, 49);
    // Cap::Mid is centred at (24.75, 24.25); the rotation and the placement transform below are
    // taken about that same point.
    setKnobCap(k, Cap::Mid, {24.75f, 24.25f});
    const juce::Image& pic = capPicture(Cap::Mid);
    // capImageOf supplies the picture with its dot painted out, plus the dot's position and
    // colour; found is false when no dot was detected.
    const CapImage& ci = capImageOf(pic);
    ASSERT_TRUE(ci.found);
    const juce::Rectangle<float> b = discBounds(pic);
    // The picture is halved, then shifted so its disc centre lands on the knob centre. A disc
    // centred at (50, 50) scales to (25, 25) and moves by (-0.25, -0.75).
    const juce::AffineTransform t = juce::AffineTransform::scale(0.5f).translated(24.75f - 0.5f * b.getCentreX(), 24.25f - 0.5f * b.getCentreY());

    for (float pos : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(pos);
        // pos 0 gives -0.75π, pos 0.5 gives 0 and pos 1 gives +0.75π.
        const float angle = (pos - 0.5f) * 1.5f * 3.1415927f;
        // The dot's picture position goes through the same placement and is then rotated about the
        // knob centre.
        const juce::Point<float> dot = ci.dot.transformedBy(t.followedBy(juce::AffineTransform::rotation(angle, 24.75f, 24.25f)));
        const juce::Image img = rotary(rig.look, k, pos);
        // A tolerance of 30 covers the resampling of the small dot.
        EXPECT_TRUE(colourNear(img.getPixelAt(int(dot.x), int(dot.y)), ci.colour, 30)) << dot.toString();
        // Away from the dot's path the cap is the painted-out picture, unrotated.
        juce::Image still = tv8test::blankImage(49, 49, kGrey);
        {
            juce::Graphics g(still);
            g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
            g.drawImageTransformed(ci.image, t);
        }
        // Both probes are off the dot's path. They must equal, exactly, the dot-less picture drawn
        // unrotated with the same resampling quality.
        EXPECT_EQ(img.getPixelAt(24, 40), still.getPixelAt(24, 40));
        EXPECT_EQ(img.getPixelAt(10, 30), still.getPixelAt(10, 30));
    }
    // The dot moves: at 0 it is left of the centre, at 1 right of it.
    k.setEnabled(false);
    const juce::Image faded = rotary(rig.look, k, 0.5f);
    juce::Image half = tv8test::blankImage(49, 49, kGrey);
    {
        juce::Graphics g(half);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        // The reference is drawn at opacity 0.5 to match the disabled cap.
        g.setOpacity(0.5f);
        g.drawImageTransformed(ci.image, t);
    }
    EXPECT_EQ(faded.getPixelAt(24, 40), half.getPixelAt(24, 40)) << "opacity 0.5 when disabled";

    k.getProperties().set("cap", 9);
    // A cap property of 9 names no cap, so the centre pixel must stay exactly the backdrop.
    EXPECT_TRUE(colourNear(rotary(rig.look, k, 0.5f).getPixelAt(24, 24), kGrey, 0)) << "no such cap: nothing drawn";
}

TEST(LookControls, CapWithoutADotTurnsWhole)
{
    // A plain light disc: no pointer dot to lift off, so the picture itself turns.
    juce::Image pic = tv8test::blankImage(40, 40);
    {
        juce::Graphics g(pic);
        g.setColour(juce::Colour(0xFFE0DCD4));
        g.fillEllipse(4, 4, 32, 32);
        g.setColour(juce::Colour(0xFFB0A898));
        g.fillRect(18, 6, 4, 10); // a light mark, too bright to count as a dot
    }
    // The light mark does not count as a dot, so the whole-picture path is the one exercised.
    ASSERT_FALSE(capImageOf(pic).found);
    for (float pos : {0.0f, 1.0f}) {
        juce::Image got = tv8test::blankImage(30, 30, kGrey), want = tv8test::blankImage(30, 30, kGrey);
        {
            juce::Graphics g(got);
            drawCapKnob(g, pic, {15, 15}, pos, true);
        }
        {
            juce::Graphics g(want);
            g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
            const juce::Rectangle<float> b = discBounds(pic);
            // The expected image applies the same halving, centring and rotation to the whole
            // picture at once. sameImage then demands every pixel match.
            g.drawImageTransformed(pic, juce::AffineTransform::scale(0.5f)
                                            .translated(15 - 0.5f * b.getCentreX(), 15 - 0.5f * b.getCentreY())
                                            .followedBy(juce::AffineTransform::rotation((pos - 0.5f) * 1.5f * 3.1415927f, 15, 15)));
        }
        EXPECT_TRUE(sameImage(got, want)) << pos;
    }
}
