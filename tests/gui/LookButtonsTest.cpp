// The dark look's button kinds, probed at interior pixels away from edges and text.
#include "gui/look/Fonts.h"
#include "gui/LookTestUtil.h"
#include "gui/look/Styling.h"

using namespace tv8::gui;
using tv8test::colourNear;
using tv8test::drawButton;
using tv8test::sameImage;

namespace {

// White backdrop for tests whose probes compare against an empty background.
const juce::Colour kWhite = juce::Colours::white;

// Wraps a TextButton with chainable setters; set() stores a var under a property key, and those
// keys choose which kind of button the look draws.
struct Btn {
    juce::TextButton b;
    Btn(int w, int h, const juce::String& text = {})
    {
        // The button always sits at the origin, so pixel positions in the drawn image are
        // positions on the button.
        b.setBounds(0, 0, w, h);
        b.setButtonText(text);
    }
    Btn& set(const char* key, const juce::var& v)
    {
        b.getProperties().set(key, v);
        return *this;
    }
    Btn& on(bool state = true)
    {
        b.setToggleState(state, juce::dontSendNotification);
        return *this;
    }
    Btn& disabled()
    {
        b.setEnabled(false);
        return *this;
    }
};

} // namespace

TEST(LookButtons, KindOrderDecidesWhatIsDrawn)
{
    tv8test::LookRig rig;
    // Keys are set in list order on a fresh 80x24 "Go" button, drawn neither hovered nor pressed.
    auto draw = [&](std::initializer_list<std::pair<const char*, juce::var>> keys) {
        Btn x(80, 24, "Go");
        for (const auto& [k, v] : keys)
            x.set(k, v);
        return drawButton(rig.look, x.b, false, false);
    };
    const juce::var yes(true);
    // The pairs below rank the kinds: hit over pic, pic over role, role over set, set over
    // transport, transport over banner, banner over menu; with hit set nothing is drawn at all.
    EXPECT_TRUE(tv8test::isBlank(draw({{"hit", yes}, {"pic", 21}}))) << "hit wins and draws nothing";
    EXPECT_TRUE(sameImage(draw({{"pic", 21}, {"role", 1}}), draw({{"pic", 21}})));
    EXPECT_TRUE(sameImage(draw({{"role", 4}, {"set", 1}}), draw({{"role", 4}})));
    EXPECT_TRUE(sameImage(draw({{"set", 1}, {"transport", 1}}), draw({{"set", 1}})));
    EXPECT_TRUE(sameImage(draw({{"transport", 2}, {"banner", "B"}}), draw({{"transport", 2}})));
    EXPECT_TRUE(sameImage(draw({{"banner", "B"}, {"menu", yes}}), draw({{"banner", "B"}})));
    // Menu alone differs from a button with no keys, so menu is a kind of its own and the chain
    // ends with the plain button.
    EXPECT_FALSE(sameImage(draw({{"menu", yes}}), draw({})));
    EXPECT_TRUE(sameImage(draw({{"role", "Soft"}}), draw({}))) << "a kind key of the wrong type is absent";

    // Kinds 1 to 7 leave the text to their background: drawButtonText draws nothing.
    const std::pair<const char*, juce::var> kinds[] = {{"hit", yes},       {"pic", 21},       {"role", 0},
                                                        {"set", 0},         {"transport", 3}, {"banner", "B"},
                                                        {"menu", yes}};
    // Each kind is drawn on its own blank image; the key is streamed on failure to name the
    // offender.
    for (const auto& [k, v] : kinds) {
        Btn x(80, 24, "Text");
        x.set(k, v);
        juce::Image img = tv8test::blankImage(80, 24);
        juce::Graphics g(img);
        rig.look.drawButtonText(g, x.b, false, false);
        EXPECT_TRUE(tv8test::isBlank(img)) << k;
    }
}

TEST(LookButtons, RoleFillsAndOutlines)
{
    tv8test::LookRig rig;
    const auto& p = pal();
    // r = {0.75, 0.75, 78.5, 22.5}; fills probed on rows 3 and 20, the outline (stroke 4) on row 1.
    const float top = 0.75f, height = 22.5f;
    // Gives the colour of a vertical gradient from a to b at the given row, interpolated linearly
    // over the rectangle's height.
    auto at = [&](juce::Colour a, juce::Colour b, int row) {
        return a.interpolatedWith(b, (float(row) - top) / height);
    };
    const juce::Colour softTop = p.button.brighter(0.1f), softBottom = p.rule.interpolatedWith(p.button, 0.35f);
    struct Row {
        const char* name;
        int role;
        bool darkOn, on, highlighted, down, enabled;
        juce::Colour fillTop, fillBottom, outline;
    };
    const juce::Colour none = juce::Colours::transparentBlack;
    const juce::Colour wash7 = p.accent.withAlpha(0.07f);
    const juce::Colour prim = p.accent, primDown = p.accent.darker(0.15f);
    // Columns: role, dark-when-on, toggle, hover, pressed, enabled, then the expected top fill,
    // bottom fill and outline; transparent fills leave the grey backdrop showing.
    const Row rows[] = {
        {"Plain", 0, false, false, false, false, true, none, none, p.outline},
        {"Plain on", 0, false, true, true, true, true, none, none, p.outline},
        {"Soft up", 1, false, false, false, false, true, at(softTop, softBottom, 3), at(softTop, softBottom, 20), p.outline},
        {"Soft down", 1, false, false, false, true, true, at(p.rule, p.button, 3), at(p.rule, p.button, 20), p.outline},
        {"Led off", 2, false, false, false, false, true, none, none, p.accent},
        {"Led off hover", 2, false, false, true, false, true, wash7, wash7, p.accent},
        {"Led on", 2, false, true, false, false, true, p.accentWash, p.accentWash, p.accent},
        {"Led darkOn on", 2, true, true, false, false, true, p.dark, p.dark, p.dark},
        {"Led darkOn off", 2, true, false, false, false, true, none, none, p.outline},
        {"Segment off", 3, false, false, false, false, true, p.field.withAlpha(0.55f), p.field.withAlpha(0.55f), p.outline},
        {"Segment hover", 3, false, false, true, false, true, wash7, wash7, p.outline},
        {"Segment on", 3, false, true, false, false, true, p.dark, p.dark, p.dark},
        {"Segment on disabled", 3, false, true, false, false, false, p.dark, p.dark, p.dark},
        {"Primary", 4, false, false, false, false, true, at(prim.brighter(0.12f), prim, 3), at(prim.brighter(0.12f), prim, 20), p.accent.darker(0.12f)},
        {"Primary down", 4, false, false, false, true, true, at(primDown.brighter(0.12f), primDown, 3), at(primDown.brighter(0.12f), primDown, 20), p.accent.darker(0.12f)},
        {"Outline", 5, false, false, false, false, true, p.field.withAlpha(0.5f), p.field.withAlpha(0.5f), p.action},
        {"Outline hover", 5, false, false, true, false, true, p.action.withAlpha(0.1f), p.action.withAlpha(0.1f), p.action},
        {"Outline down", 5, false, false, false, true, true, p.action, p.action, p.action},
        {"Outline on disabled", 5, false, true, false, false, false, p.action, p.action, p.action},
        {"Primary disabled", 4, false, false, false, false, false, at(prim.brighter(0.12f), prim, 3), at(prim.brighter(0.12f), prim, 20), p.accent.darker(0.12f)},
    };
    const juce::Colour bg = juce::Colour(0xFF808080);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Btn x(80, 24);
        // Every row uses the same role setup, so only the row's state flags change the drawing.
        setRole(x.b, Role(r.role), 11.0);
        // A stroke of 4 makes the outline reach row 1, where it is probed.
        setStroke(x.b, 4.0);
        if (r.darkOn)
            setDarkWhenOn(x.b);
        x.on(r.on);
        if (!r.enabled)
            x.disabled();
        // Disabling multiplies every colour's alpha by 0.45, fill and outline alike.
        const float alpha = r.enabled ? 1.0f : 0.45f;
        const juce::Image img = drawButton(rig.look, x.b, r.highlighted, r.down, bg);
        // The expectations composite the row's colours over the backdrop, within a tolerance of 3.
        EXPECT_TRUE(colourNear(img.getPixelAt(20, 3), bg.overlaidWith(r.fillTop.withMultipliedAlpha(alpha)), 3)) << "top";
        EXPECT_TRUE(colourNear(img.getPixelAt(20, 20), bg.overlaidWith(r.fillBottom.withMultipliedAlpha(alpha)), 3)) << "bottom";
        // The outline is stroked over the fill, which shows through it when disabled.
        const juce::Colour under = bg.overlaidWith(r.fillTop.withMultipliedAlpha(alpha));
        // The outline is composited over the top fill, so a faded outline shows the fill beneath
        // it.
        EXPECT_TRUE(colourNear(img.getPixelAt(40, 1), under.overlaidWith(r.outline.withMultipliedAlpha(alpha)), 3)) << "outline";
    }
}

TEST(LookButtons, RoleLedRadiusFontAndBadValues)
{
    tv8test::LookRig rig;
    // Draws an 80x24 button of the given role and toggle state over white, with any extra property
    // keys set after the role.
    auto role = [&](int r, bool on, std::initializer_list<std::pair<const char*, juce::var>> extra, const char* text = "") {
        Btn x(80, 24, text);
        setRole(x.b, Role(r), 11.0);
        x.on(on);
        for (const auto& [k, v] : extra)
            x.set(k, v);
        return drawButton(rig.look, x.b, false, false, kWhite);
    };
    // The LED with no text sits in the middle: T = 11, so its box starts at 34.5.
    EXPECT_TRUE(colourNear(role(2, true, {}).getPixelAt(37, 11), pal().accent));
    const juce::Image off = role(2, false, {});
    EXPECT_TRUE(colourNear(off.getPixelAt(37, 11), kWhite)) << "off: a ring, hollow in the middle";
    EXPECT_FALSE(colourNear(off.getPixelAt(40, 11), kWhite, 20)) << "the ring itself";

    // Default radius: half the height for Soft, Led and Outline, at most 6 for the rest.
    const double half = 22.5 / 2;
    // Each role must equal its explicit default radius and differ from a radius of 2, so the
    // radius key is read for every role.
    for (int r : {0, 1, 2, 3, 4, 5}) {
        const bool round = r == 1 || r == 2 || r == 5;
        EXPECT_TRUE(sameImage(role(r, false, {}), role(r, false, {{"radius", round ? half : 6.0}}))) << r;
        EXPECT_FALSE(sameImage(role(r, false, {}), role(r, false, {{"radius", 2.0}}))) << r;
    }
    // Values of the wrong type or not finite count as absent.
    EXPECT_TRUE(sameImage(role(3, false, {{"radius", std::nan("")}}), role(3, false, {})));
    // A string stroke matches 1.3 and a string font matches 11, so those are the defaults used
    // when the values are absent.
    EXPECT_TRUE(sameImage(role(3, false, {{"stroke", "thick"}}), role(3, false, {{"stroke", 1.3}})));
    EXPECT_TRUE(sameImage(role(3, false, {{"font", "big"}}, "Ab"), role(3, false, {{"font", 11.0}}, "Ab")));
    // A font of 16 changes the drawing, so the font key does reach the text.
    EXPECT_FALSE(sameImage(role(3, false, {{"font", 16.0}}, "Ab"), role(3, false, {}, "Ab")));
    // A role outside 0..5 keeps the start colours: drawn as Plain.
    EXPECT_TRUE(sameImage(role(9, true, {}, "Ab"), role(0, true, {}, "Ab")));
    EXPECT_TRUE(sameImage(role(-1, false, {}, "Ab"), role(0, false, {}, "Ab")));
}

TEST(LookButtons, SetPills)
{
    tv8test::LookRig rig;
    // Set index 0, 1 and 2 pick the accent, the captured colour and the build colour.
    const juce::Colour colours[] = {pal().accent, pal().setCaptured, pal().setBuild};
    const juce::Colour bg = juce::Colour(0xFF808080);
    for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE(set);
        // Draws a 70x24 pill for the current set, over mid-grey, never pressed.
        auto pill = [&](bool solid, bool on, bool hover, bool enabled) {
            Btn x(70, 24, "IIII");
            setSetPill(x.b, set, solid, 18.0, 10.0);
            x.on(on);
            if (!enabled)
                x.disabled();
            return drawButton(rig.look, x.b, hover, false, bg);
        };
        const juce::Colour c = colours[set];
        // (8,12) lies in the pill's left end, left of the text; a solid pill or one that is on is
        // filled with the set colour there.
        EXPECT_TRUE(colourNear(pill(true, false, false, true).getPixelAt(8, 12), c));
        EXPECT_TRUE(colourNear(pill(false, true, false, true).getPixelAt(8, 12), c)) << "on fills too";
        EXPECT_TRUE(colourNear(pill(false, false, false, true).getPixelAt(8, 12), bg));
        // An empty pill takes a 12 % wash of its colour when hovered, and none when disabled.
        EXPECT_TRUE(colourNear(pill(false, false, true, true).getPixelAt(8, 12), bg.overlaidWith(c.withAlpha(0.12f))));
        EXPECT_TRUE(colourNear(pill(false, false, true, false).getPixelAt(8, 12), bg)) << "no wash when disabled";
        // A disabled solid pill keeps its fill at 45 % alpha over the backdrop.
        EXPECT_TRUE(colourNear(pill(true, false, false, false).getPixelAt(8, 12), bg.overlaidWith(c.withMultipliedAlpha(0.45f))));
        // The text is drawn in onAccent on a filled pill and in the set colour on an empty one.
        EXPECT_TRUE(tv8test::hasColour(pill(true, false, false, true), pal().onAccent));
        EXPECT_TRUE(tv8test::hasColour(pill(false, false, false, true), c));
    }
}

TEST(LookButtons, TransportButtons)
{
    tv8test::LookRig rig;
    const auto& p = pal();
    // The page colour is the backdrop, so disabled fills are composited over it.
    const juce::Colour bg = p.page;
    // Draws a transport button of the given kind, 81x38 by default, over the page colour and never
    // pressed.
    auto transport = [&](int kind, const juce::String& text, bool on, bool hover, bool enabled, int w = 81, int h = 38) {
        Btn x(w, h, text);
        x.set("transport", kind).on(on);
        if (!enabled)
            x.disabled();
        return drawButton(rig.look, x.b, hover, false, bg);
    };
    // Kind 1 at (6,19): field colour when off, accent when on, an 8 % accent wash over the field
    // when hovered, and the field at 45 % over the page when disabled.
    EXPECT_TRUE(colourNear(transport(1, "PLAY", false, false, true).getPixelAt(6, 19), p.field));
    EXPECT_TRUE(colourNear(transport(1, "PLAY", true, false, true).getPixelAt(6, 19), p.accent));
    EXPECT_TRUE(colourNear(transport(1, "PLAY", false, true, true).getPixelAt(6, 19), p.field.overlaidWith(p.accent.withAlpha(0.08f))));
    EXPECT_TRUE(colourNear(transport(1, "PLAY", false, false, false).getPixelAt(6, 19), bg.overlaidWith(p.field.withMultipliedAlpha(0.45f))));
    EXPECT_TRUE(tv8test::hasColour(transport(1, "PLAY", true, false, true), p.onAccent)) << "a bold white PLAY";
    // Lower- and upper-case labels draw the same, so the text is upper-cased before it is drawn.
    EXPECT_TRUE(sameImage(transport(1, "play", false, false, true), transport(1, "PLAY", false, false, true)));
    EXPECT_TRUE(sameImage(transport(3, "BACK", false, false, true), transport(3, "back", false, false, true)));
    EXPECT_TRUE(tv8test::hasColour(transport(3, "BACK", false, false, true), p.label));

    // NEXT: dark when active, with corners of 6 where a pill would be round.
    EXPECT_TRUE(colourNear(transport(2, "NEXT", true, false, true, 40, 21).getPixelAt(2, 10), p.dark));
    EXPECT_TRUE(colourNear(transport(2, "NEXT", true, false, true, 40, 21).getPixelAt(3, 3), p.dark));
    EXPECT_TRUE(colourNear(transport(3, "BACK", false, false, true, 40, 21).getPixelAt(2, 2), bg));

    // REC: a round button with a dot 0.36 of its width when idle, and no label at all.
    const juce::Image idle = transport(4, "REC", false, false, true, 39, 39);
    EXPECT_TRUE(colourNear(idle.getPixelAt(19, 19), p.accent));
    EXPECT_TRUE(colourNear(idle.getPixelAt(25, 19), p.accent)) << "dot radius 6.84";
    EXPECT_TRUE(colourNear(idle.getPixelAt(27, 19), p.field));
    EXPECT_TRUE(colourNear(idle.getPixelAt(1, 1), bg)) << "an ellipse, not a square";
    // When on, the area around the dot turns to the action colour.
    EXPECT_TRUE(colourNear(transport(4, "", true, false, true, 39, 39).getPixelAt(27, 19), p.action));
    // The label text never changes the drawing, whether on or off.
    EXPECT_TRUE(sameImage(transport(4, "REC", false, false, true, 39, 39), transport(4, "", false, false, true, 39, 39)));
    EXPECT_TRUE(sameImage(transport(4, "REC", true, false, true, 39, 39), transport(4, "", true, false, true, 39, 39)));

    // A value outside 1..4 draws as BACK.
    EXPECT_TRUE(sameImage(transport(9, "Go", true, false, true), transport(3, "Go", true, false, true)));
    EXPECT_TRUE(sameImage(transport(0, "Go", false, true, true), transport(3, "Go", false, true, true)));
}

TEST(LookButtons, TransportLabelIsTheBlackFaceCentred)
{
    tv8test::LookRig rig;
    Btn x(81, 38, "PLAY");
    x.set("transport", 1);
    const juce::Image img = drawButton(rig.look, x.b, false, false);
    // The label's ink is centred on the button: its extent left and right of the centre match.
    int minX = 81, maxX = -1;
    // Ink is any fully opaque pixel with brightness under 0.6; its leftmost and rightmost columns
    // give the label's extent.
    for (int y = 0; y < 38; ++y)
        for (int px = 0; px < 81; ++px)
            if (img.getPixelAt(px, y).getBrightness() < 0.6f && img.getPixelAt(px, y).getAlpha() == 255) {
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
            }
    ASSERT_GE(maxX, 0);
    // The ink's midpoint, (min + max + 1) / 2, must lie within 1.5 px of 40.5, the centre of the
    // 81 px width.
    EXPECT_NEAR((minX + maxX + 1) / 2.0, 40.5, 1.5);
    // A font made from that family name must resolve to the very typeface held in faces().black,
    // so the name resolves to the loaded face.
    EXPECT_EQ(juce::Font("Inter Black", 12.0f, juce::Font::plain).getTypefacePtr().get(), faces().black.get());
}

TEST(LookButtons, BannerAndMenuOpener)
{
    tv8test::LookRig rig;
    const auto& p = pal();
    Btn banner(200, 20);
    setBanner(banner.b, "Twist It", false);
    juce::Image img = drawButton(rig.look, banner.b, false, false);
    // Without the flag the banner colour fills from the top row down, with white text.
    EXPECT_TRUE(colourNear(img.getPixelAt(5, 0), p.banner));
    EXPECT_TRUE(colourNear(img.getPixelAt(5, 10), p.banner));
    EXPECT_TRUE(tv8test::hasColour(img, kWhite));
    // With the flag a 1.5 px top line in the page colour takes row 0 fully and half of row 1, so
    // row 1 reads as a 50 % mix and row 2 is the banner colour.
    setBanner(banner.b, "Twist It", true);
    img = drawButton(rig.look, banner.b, false, false);
    EXPECT_TRUE(colourNear(img.getPixelAt(5, 0), p.page)) << "the 1.5 px top line";
    EXPECT_TRUE(colourNear(img.getPixelAt(5, 1), p.page.interpolatedWith(p.banner, 0.5f), 3));
    EXPECT_TRUE(colourNear(img.getPixelAt(5, 2), p.banner));

    // The opener is drawn hovered; even so its corner stays fully transparent.
    for (bool enabled : {true, false}) {
        Btn menu(99, 21, "EVOLVE");
        setMenuOpener(menu.b);
        if (!enabled)
            menu.disabled();
        img = drawButton(rig.look, menu.b, true, false);
        EXPECT_EQ(img.getPixelAt(1, 1).getAlpha(), 0) << "no background";
        const float tw = labelFont(11.0f, true).getStringWidthFloat("EVOLVE");
        // The label and a 14 px mark are centred together: the content is tw + 14 wide, starting
        // at 49.5 − (14 + tw) / 2.
        const float x0 = 99.0f / 2 - (14 + tw) / 2;
        // x0 + tw + 10 lands on the mark after the label; disabling halves the label colour's
        // alpha.
        EXPECT_TRUE(colourNear(img.getPixelAt(int(x0 + tw + 10), 10), p.label.withAlpha(enabled ? 1.0f : 0.5f)));
        EXPECT_TRUE(tv8test::hasColour(img, p.label.withAlpha(enabled ? 1.0f : 0.5f)));
    }
}

namespace {

// The colour of a picture where the probe lands: picture pixel (2x, 2y).
juce::Colour picAt(const juce::Image& pic, int x, int y)
{
    // The test buttons are made half the picture's size, so button pixel (x, y) corresponds to
    // that picture pixel.
    return pic.getPixelAt(2 * x, 2 * y);
}

} // namespace

TEST(LookButtons, PictureOpacityAndGlow)
{
    tv8test::LookRig rig;
    struct Row {
        const char* name;
        Pic pic;
        bool on, enabled, highlighted, down;
        bool showsOn;
        float opacity;
        bool glow;
    };
    // Columns: picture, toggle, enabled, hover, pressed, whether the on picture is expected, the
    // opacity, and whether a 20 % white glow is laid over it.
    const Row rows[] = {
        {"plain", Pic::Reset, false, true, false, false, false, 1.0f, false},
        {"hovered", Pic::Reset, false, true, true, false, false, 0.92f, false},
        {"on", Pic::Reset, true, true, false, false, true, 1.0f, false},
        {"down shows ON", Pic::Reset, false, true, false, true, true, 1.0f, false},
        {"disabled", Pic::Reset, false, false, true, false, false, 0.45f, false},
        {"down without ON", Pic::Apply, false, true, false, true, false, 0.8f, false},
        {"on without ON", Pic::Apply, true, true, true, false, false, 0.8f, false},
        {"Keep on", Pic::Keep, true, true, false, false, true, 0.85f, false},
        {"Keep down", Pic::Keep, false, true, true, true, true, 0.85f, false},
        {"Keep hovered glows", Pic::Keep, false, true, true, false, false, 0.92f, true},
        {"Keep hovered disabled", Pic::Keep, false, false, true, false, false, 0.45f, false},
        {"Mutate hovered glows", Pic::Mutate, false, true, true, false, false, 0.92f, true},
        {"Keep hovered while on", Pic::Keep, true, true, true, false, true, 0.85f, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const PicImages& pair = pictures(r.pic);
        // Each button is half its picture's size, which is what picAt expects.
        Btn x(pair.off.getWidth() / 2, pair.off.getHeight() / 2);
        setPicture(x.b, r.pic);
        x.on(r.on);
        if (!r.enabled)
            x.disabled();
        const juce::Image img = drawButton(rig.look, x.b, r.highlighted, r.down);
        // Probe the pill's left end, away from its word and edges.
        const int px = 6, py = img.getHeight() / 2;
        // The expected colour is the chosen picture's pixel with its alpha scaled by the row's
        // opacity, within a tolerance of 4.
        juce::Colour want = picAt(r.showsOn ? pair.on : pair.off, px, py).withMultipliedAlpha(r.opacity);
        if (r.glow)
            want = want.overlaidWith(juce::Colours::white.withAlpha(0.2f));
        EXPECT_TRUE(colourNear(img.getPixelAt(px, py), want, 4));
    }
    Btn outside(50, 20);
    outside.set("pic", 29);
    // Pic value 29 draws nothing, even hovered and pressed.
    EXPECT_TRUE(tv8test::isBlank(drawButton(rig.look, outside.b, true, true)));
}

TEST(LookButtons, PictureExtras)
{
    tv8test::LookRig rig;
    const auto& p = pal();
    // Builds a button at half its picture's size with the given text and state, drawn neither
    // hovered nor pressed.
    auto picture = [&](Pic pic, const juce::String& text, bool on, bool enabled) {
        Btn x(pictures(pic).off.getWidth() / 2, pictures(pic).off.getHeight() / 2);
        setPicture(x.b, pic);
        x.b.setButtonText(text);
        x.on(on);
        if (!enabled)
            x.disabled();
        return drawButton(rig.look, x.b, false, false);
    };
    // "Sure?" badges, at full strength even when disabled.
    for (bool enabled : {true, false}) {
        EXPECT_TRUE(colourNear(picture(Pic::Clear, "SURE?", false, enabled).getPixelAt(6, 10), juce::Colour(0xFFD55B25)));
        EXPECT_TRUE(colourNear(picture(Pic::Capture, "SURE", false, enabled).getPixelAt(6, 13), juce::Colour(0xFFD75A5A)));
    }
    // Any other text shows the plain off picture, and "SURE?" on a picture other than Clear
    // changes nothing.
    EXPECT_TRUE(colourNear(picture(Pic::Clear, "CLEAR", false, true).getPixelAt(6, 10), picAt(pictures(Pic::Clear).off, 6, 10), 4));
    EXPECT_TRUE(colourNear(picture(Pic::Reset, "SURE?", false, true).getPixelAt(6, 10), picAt(pictures(Pic::Reset).off, 6, 10), 4))
        << "only CLEAR and the capture button ask";

    // Osc: a ring when off, an accent dot when on; text and marks at half alpha when disabled.
    const float tw = labelFont(11.5f, true).getStringWidthFloat("OSC 1");
    const float x = 59.0f / 2 - (tw + 12.5f) / 2, cy = 11.0f - 0.5f;
    const int dotX = int(x + 3.75f), dotY = int(cy);
    EXPECT_TRUE(colourNear(picture(Pic::Osc, "OSC 1", true, true).getPixelAt(dotX, dotY), p.accent));
    // Disabled and on: the on picture at 45 % alpha with the accent dot at half alpha over it.
    EXPECT_TRUE(colourNear(picture(Pic::Osc, "OSC 1", true, false).getPixelAt(dotX, dotY),
                           picAt(pictures(Pic::Osc).on, dotX, dotY).withMultipliedAlpha(0.45f).overlaidWith(p.accent.withAlpha(0.5f)), 4));
    EXPECT_TRUE(colourNear(picture(Pic::Osc, "OSC 1", false, true).getPixelAt(dotX, dotY), picAt(pictures(Pic::Osc).off, dotX, dotY), 4))
        << "the ring is hollow";
    EXPECT_TRUE(tv8test::hasColour(picture(Pic::Osc, "OSC 1", false, true), p.label)) << "the button's text is drawn";

    // Presets: its label and a triangle in 0xFF4A4A4A.
    const float ptw = labelFont(13.0f, false).getStringWidthFloat("Presets");
    // Label and triangle are centred as a block 16 + tw wide in 109.5 px; x0 + ptw + 11, row 9,
    // lands on the triangle.
    const float x0 = 109.5f / 2 - (16 + ptw) / 2;
    EXPECT_TRUE(colourNear(picture(Pic::Presets, "", false, true).getPixelAt(int(x0 + ptw + 11), 9), juce::Colour(0xFF4A4A4A)));
    // Disabled, the picture drops to 45 % alpha and the triangle colour is laid over it at half
    // alpha.
    EXPECT_TRUE(colourNear(picture(Pic::Presets, "", false, false).getPixelAt(int(x0 + ptw + 11), 9),
                           picAt(pictures(Pic::Presets).off, int(x0 + ptw + 11), 9).withMultipliedAlpha(0.45f)
                               .overlaidWith(juce::Colour(0xFF4A4A4A).withAlpha(0.5f)), 4));
}
