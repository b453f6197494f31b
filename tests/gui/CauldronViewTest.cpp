// The MAGIC CAULDRON panel: hit tests, the press that throws in by a click or a drop on the
// pot and the chips that take out, checked on the hub; refresh with its buttons and repaints;
// the text line; paint probes against the pictures drawn independently; the pot's timer.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "GuiRig.h"
#include "Tv8Panels.h"
#include "app/cauldron/Cauldron.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/sections/cauldron/CauldronView.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

// A point inside the pot's 318..478 by 8..139 area, used to drop dragged ingredients in.
const juce::Point<int> kInPot{398, 40};

// A name not in the table records a failure and returns 0, so the test carries on.
int ingredientNamed(const std::string& name)
{
    const auto& table = tv8::app::Cauldron::cauldronIngredients();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << name;
    return 0;
}

// Reads the bytes of an embedded resource and decodes them into an image.
juce::Image decode(const char* name)
{
    int size = 0;
    const char* data = Tv8Panels::getNamedResource(name, size);
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

juce::Image ingredientPicture(int n)
{
    // Resources are numbered from 1 in two digits, so ingredient 5 loads "Ingredient_06_png".
    return decode(("Ingredient_" + juce::String(n + 1).paddedLeft('0', 2) + "_png").toRawUTF8());
}

struct PotRig {
    tv8test::GuiRig rig;
    CauldronView view{rig.ctx};
    // The position of the last press. Drags and the release report it as the mouse-down position.
    juce::Point<int> down;

    // CAPTURED shown at pattern 1, rendered from eight ORIGINAL notes, as the user gets there.
    PotRig()
    {
        view.setBounds(0, 0, 877, 150);
        std::lock_guard lock(hub().mutex);
        // Replaces the first song entry of slot 0 with eight notes and marks the part as using
        // notes.
        auto& o = *hub().slots[0].song[0];
        o.part.notes.clear();
        for (int i = 0; i < 8; ++i)
            o.part.notes.push_back(std::make_shared<Note>(Note{2.0 * i, 1, 60.0 + i, 0.8, 0, false, false}));
        o.part.usesNotes = true;
        hub().editingSeq = 1;
        hub().sets().setLabelClick("cap");
        view.refresh(hub());
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void refresh()
    {
        std::lock_guard lock(hub().mutex);
        view.refresh(hub());
    }
    std::vector<int> potOnHub()
    {
        std::lock_guard lock(hub().mutex);
        return hub().cauldron().pot();
    }
    // Always a single click. The button comes from mods, and left is the default.
    void press(juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down = p;
        view.mouseDown(tv8test::mouseEvent(view, p.toFloat(), p.toFloat(), 1, false, mods));
    }
    void drag(juce::Point<int> p)
    {
        view.mouseDrag(tv8test::mouseEvent(view, p.toFloat(), down.toFloat(), 1, true));
    }
    // The release counts as dragged only when it ends away from the press. Afterwards the view is
    // refreshed from the hub, as the GUI would be.
    void release(juce::Point<int> p)
    {
        view.mouseUp(tv8test::mouseEvent(view, p.toFloat(), down.toFloat(), 1, p != down, {}));
        refresh();
    }
    void click(juce::Point<int> p)
    {
        press(p);
        release(p);
    }
    // The centre of ingredient n's cell, the point used for clicks and drags on that ingredient.
    juce::Point<int> at(int n) { return CauldronView::ingredientRect(n).getCentre(); }
    // Paints the view and its children onto white, so the probes can compare it with images built
    // by `expected`.
    juce::Image picture()
    {
        juce::Image img(juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        view.paintEntireComponent(g, true);
        return img;
    }
};

// The picture drawn on white by a plain transform: scaled by the smaller ratio into `into`,
// centred, at that opacity, under `under` when given.
juce::Image expected(const juce::Image& pic, juce::Rectangle<float> into, float opacity, int w, int h,
                     std::function<void(juce::Graphics&)> under = {})
{
    juce::Image img(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    g.fillAll(juce::Colours::white);
    if (under)
        under(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    // For example, a 200 x 100 picture into 160 x 131 gets s = min(0.8, 1.31) = 0.8. It is drawn
    // 160 x 80, centred vertically.
    const float s = std::min(into.getWidth() / pic.getWidth(), into.getHeight() / pic.getHeight());
    g.setOpacity(opacity);
    g.drawImageTransformed(pic, juce::AffineTransform::scale(s).translated(into.getCentreX() - pic.getWidth() * s / 2,
                                                                           into.getCentreY() - pic.getHeight() * s / 2));
    return img;
}

// Share of the pixels of r that match within 6 per channel.
double match(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    // Alpha is left out of the comparison. An empty rectangle gives 0, so it can never pass a
    // "greater than" check.
    int same = 0, all = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x) {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            same += std::abs(p.getRed() - q.getRed()) <= 6 && std::abs(p.getGreen() - q.getGreen()) <= 6
                    && std::abs(p.getBlue() - q.getBlue()) <= 6;
            ++all;
        }
    return all > 0 ? static_cast<double>(same) / all : 0;
}

} // namespace

TEST(CauldronView, HitTests)
{
    PotRig r;
    // Each point gives the ingredient expected there, or -1 for none. Ingredient 0 covers x
    // 90..133 and y 10..65, the next column starts by x 136, and the next row by y 72.
    const struct {
        int x, y, n;
    } ingredients[] = {
        {90, 10, 0},  {133, 65, 0}, {134, 10, -1}, {136, 10, 1},  {90, 66, -1},  {90, 72, 4},
        {89, 10, -1}, {526, 10, 8}, {707, 127, 15}, {708, 127, -1}, {664, 128, -1}, {398, 70, -1},
    };
    for (const auto& c : ingredients)
        EXPECT_EQ(r.view.ingredientAt({c.x, c.y}), c.n) << c.x << "," << c.y;

    // With an empty pot, no point hits a chip.
    EXPECT_EQ(r.view.chipAt({332, 88}), -1) << "an empty pot has no chips";
    // The pot is set on the view directly, with no hub, to test the chip geometry alone.
    r.view.pot = {4, 9, 2};
    // Chips are 24 px square at y 88 and step 27 px from x 332. With three in the pot, x 413 is
    // past the last one.
    const struct {
        int x, y, j;
    } chips[] = {{332, 88, 0}, {355, 111, 0}, {356, 100, -1}, {359, 100, 1}, {332, 87, -1}, {332, 112, -1},
                 {386, 100, 2}, {413, 100, -1}};
    for (const auto& c : chips)
        EXPECT_EQ(r.view.chipAt({c.x, c.y}), c.j) << c.x << "," << c.y;
    EXPECT_EQ(CauldronView::chipRect(2), juce::Rectangle<int>(386, 88, 24, 24));
}

TEST(CauldronView, MouseActsOnTheHub)
{
    const int chili = ingredientNamed("Chili");
    struct Case {
        const char* name;
        std::function<void(PotRig&)> run;
    };
    const Case cases[] = {
        {"a click throws in; a second click throws it in again",
         [chili](PotRig& r) {
             r.click(r.at(chili));
             EXPECT_EQ(r.potOnHub(), std::vector<int>{chili});
             r.click(r.at(chili));
             EXPECT_EQ(r.potOnHub(), (std::vector<int>{chili, chili}));
             EXPECT_EQ(r.view.pot, r.potOnHub());
         }},
        {"a sixth is refused and the line says so while nothing is hovered",
         [chili](PotRig& r) {
             for (int i = 0; i < 6; ++i)
                 r.click(r.at(chili));
             EXPECT_EQ(r.potOnHub().size(), 5u);
             EXPECT_EQ(r.view.lineText(), "The cauldron is full (5) -- take one out, or KEEP what is cooked.");
             // Hovering an ingredient replaces the "full" text with that ingredient's line.
             // Ingredient 3 is shown under the letter D.
             r.view.mouseMove(tv8test::mouseEvent(r.view, r.at(3).toFloat(), r.at(3).toFloat(), 0, false, {}));
             EXPECT_EQ(r.view.hover, 3);
             EXPECT_TRUE(r.view.lineText().startsWith("D  "));
         }},
        {"a drag released outside the pot throws nothing in; inside it does",
         [chili](PotRig& r) {
             r.press(r.at(chili));
             // A 30 px move starts a drag. Below the cell is not over the pot.
             r.drag(r.at(chili) + juce::Point<int>(0, 30));
             EXPECT_TRUE(r.view.dragging);
             EXPECT_FALSE(r.view.overPot);
             r.release(r.at(chili) + juce::Point<int>(0, 30));
             EXPECT_TRUE(r.potOnHub().empty());
             r.press(r.at(chili));
             r.drag(kInPot);
             EXPECT_TRUE(r.view.overPot);
             // Dropping on the pot throws the ingredient in and clears the over-pot state.
             r.release(kInPot);
             EXPECT_FALSE(r.view.overPot);
             EXPECT_EQ(r.potOnHub(), std::vector<int>{chili});
         }},
        {"a press that moves less than 6 px is a click wherever it ends",
         [chili](PotRig& r) {
             // The corner is 2 px inside the cell. The 5 px move ends 3 px outside it, still under
             // the 6 px drag threshold.
             const auto corner = CauldronView::ingredientRect(chili).getBottomRight() - juce::Point<int>(2, 2);
             r.press(corner);
             r.drag(corner + juce::Point<int>(5, 0));
             EXPECT_FALSE(r.view.dragging);
             r.release(corner + juce::Point<int>(5, 0));
             EXPECT_EQ(r.potOnHub(), std::vector<int>{chili});
         }},
        {"the third chip takes out the third ingredient and the chips close up",
         [](PotRig& r) {
             for (int n : {1, 2, 3, 4})
                 r.view.throwIn(n);
             r.refresh();
             ASSERT_EQ(r.view.pot.size(), 4u) << "each mix must leave a dish";
             // A press on a chip takes that ingredient out without waiting for the release. The
             // chips behind it move up one place.
             r.press(CauldronView::chipRect(2).getCentre());
             r.refresh();
             EXPECT_EQ(r.potOnHub(), (std::vector<int>{1, 2, 4}));
             EXPECT_EQ(r.view.chipAt(CauldronView::chipRect(2).getCentre()), 2);
             EXPECT_EQ(r.view.chipAt(CauldronView::chipRect(3).getCentre()), -1);
         }},
        {"a right-button press does nothing",
         [chili](PotRig& r) {
             r.press(r.at(chili), juce::ModifierKeys::rightButtonModifier);
             EXPECT_FALSE(r.view.pressing);
             r.release(r.at(chili));
             EXPECT_TRUE(r.potOnHub().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PotRig r;
        c.run(r);
        // Every case has to end with no press pending in the view.
        EXPECT_FALSE(r.view.pressing);
    }
}

TEST(CauldronView, RefreshFollowsTheHubAndRepaintsOnlyOnChange)
{
    PotRig r;
    r.view.setVisible(true);
    int repaints = 0;
    // The counter is installed as the cached image, so each repaint request increments `repaints`.
    r.view.setCachedComponentImage(new tv8test::RepaintCounter(r.view, repaints));
    EXPECT_FALSE(r.view.stir.isEnabled());
    EXPECT_FALSE(r.view.empty.isEnabled());
    EXPECT_EQ(r.view.lineText(), "");
    repaints = 0; // showing it asked for one
    // A refresh that finds nothing changed must not repaint.
    r.refresh();
    EXPECT_EQ(repaints, 0);

    // Throwing in through the view changes the hub. The refresh then repaints once and enables the
    // pot's buttons.
    r.view.throwIn(ingredientNamed("Chili"));
    r.refresh();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(r.view.stir.isEnabled());
    EXPECT_TRUE(r.view.empty.isEnabled());
    EXPECT_TRUE(r.view.keep.isEnabled()) << "a pending dish on the shown CAPTURED pattern";
    EXPECT_EQ(r.view.report, juce::String(r.hub().cauldron().report()));
    r.refresh();
    EXPECT_EQ(repaints, 1);

    // The buttons act through the hub.
    r.view.keep.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_TRUE(r.view.pot.empty());
    EXPECT_TRUE(r.view.undo.isEnabled());
    r.view.undo.triggerClick();
    tv8test::pump(5);
    r.refresh();

    // Another pattern shown: the sync empties the pot before it is copied.
    r.view.throwIn(ingredientNamed("Chili"));
    r.refresh();
    ASSERT_FALSE(r.view.pot.empty());
    {
        std::lock_guard lock(r.hub().mutex);
        // Showing the ORIGINAL label puts a different pattern on screen, so the refresh empties
        // the pot and disables stir.
        r.hub().sets().setLabelClick("orig");
    }
    r.refresh();
    EXPECT_TRUE(r.view.pot.empty());
    EXPECT_FALSE(r.view.stir.isEnabled());
}

TEST(CauldronView, TheTextLineNamesTheHoveredIngredient)
{
    PotRig r;
    const auto& k = tv8::app::Cauldron::cauldronIngredients()[10];
    r.view.hover = 10;
    // Ingredient 10's line is its letter K, two spaces, the name, " -- " and the description.
    EXPECT_EQ(r.view.lineText(), juce::String("K  ") + k.name + " -- " + k.description);
    // Leaving the view clears the hover, and with it the line.
    r.view.mouseExit(tv8test::mouseEvent(r.view, {0, 0}, {0, 0}, 0, false, {}));
    EXPECT_EQ(r.view.hover, -1);
    EXPECT_EQ(r.view.lineText(), "");
}

TEST(CauldronView, PaintProbes)
{
    PotRig r;
    const int w = r.view.getWidth(), h = r.view.getHeight();
    const juce::Rectangle<int> potArea{318, 8, 160, 80}; // above the chips

    // The pot, scaled by the smaller ratio and centred on (398, 73.5).
    juce::Image img = r.picture();
    // The pot image is fitted into 318, 8, 160 x 131. At least 98% of the area above the chips
    // must match.
    EXPECT_GT(match(img, expected(decode("Pot_png"), {318, 8, 160, 131}, 1, w, h), potArea), 0.98);

    // Chips fitted into 24 x 24; a clamped number draws the nearest ingredient.
    r.view.pot = {5, 99};
    img = r.picture();
    for (int j = 0; j < 2; ++j) {
        const juce::Rectangle<int> chip = CauldronView::chipRect(j);
        // The chips lie inside the pot's rectangle, so the expected image draws the pot under each
        // chip.
        juce::Image want = expected(decode("Pot_png"), {318, 8, 160, 131}, 1, w, h);
        juce::Graphics g(want);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(ingredientPicture(j == 0 ? 5 : 15), chip.toFloat(), juce::RectanglePlacement::centred);
        EXPECT_GT(match(img, want, chip), 0.95) << j;
    }
    r.view.pot.clear();

    // The hovered ingredient 3 px larger while no press is under way.
    const juce::Rectangle<int> cell = CauldronView::ingredientRect(2);
    r.view.hover = 2;
    img = r.picture();
    EXPECT_GT(match(img, expected(ingredientPicture(2), cell.toFloat().expanded(3), 1, w, h), cell.reduced(2)), 0.97);
    EXPECT_LT(match(img, expected(ingredientPicture(2), cell.toFloat(), 1, w, h), cell.reduced(2)), 0.9);

    // A drag: the source at 0.3 in its place, the ghost at 0.9 in 52 x 64 under the pointer,
    // and the pot's glow while over it.
    r.press(r.at(2));
    r.drag(kInPot + juce::Point<int>(0, 20));
    img = r.picture();
    // The source cell shows its picture at 0.3 opacity.
    EXPECT_GT(match(img, expected(ingredientPicture(2), cell.toFloat(), 0.3f, w, h), cell), 0.97);
    const juce::Rectangle<float> ghost = juce::Rectangle<float>(52, 64).withCentre((kInPot + juce::Point<int>(0, 20)).toFloat());
    // The glow is the accent at 0.12 alpha in a rounded rectangle 4 px outside the pot's
    // rectangle. The pot is drawn over it.
    auto glowAndPot = [](juce::Graphics& g) {
        g.setColour(pal().accent.withAlpha(0.12f));
        g.fillRoundedRectangle(314, 4, 168, 139, 18);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.setOpacity(1.0f);
        g.drawImage(decode("Pot_png"), juce::Rectangle<float>(318, 8, 160, 131), juce::RectanglePlacement::centred);
    };
    // The ghost is compared 1 px inside its rectangle, away from edge resampling.
    EXPECT_GT(match(img, expected(ingredientPicture(2), ghost, 0.9f, w, h, glowAndPot), ghost.toNearestInt().reduced(1)),
              0.97);
    const juce::Colour glow = juce::Colours::white.overlaidWith(pal().accent.withAlpha(0.12f));
    // x 316 lies in the glow but left of the pot. Only green and blue are checked against the
    // tinted white.
    EXPECT_LE(std::abs(img.getPixelAt(316, 70).getGreen() - glow.getGreen()), 3);
    EXPECT_LE(std::abs(img.getPixelAt(316, 70).getBlue() - glow.getBlue()), 3);
    // x 312 is left of the glow's start at 314, so it must stay white.
    EXPECT_EQ(r.picture().getPixelAt(312, 70), juce::Colours::white) << "the glow ends at x 314";
    // The drop over the pot ends the drag.
    r.release(kInPot + juce::Point<int>(0, 20));
}

TEST(CauldronView, ThePotTimerRunsOnlyWhileShowingAFullPotOrAPress)
{
    PotRig r;
    // A plain parent lets the view be shown on the desktop and then taken off it.
    juce::Component window;
    window.setBounds(0, 0, 877, 150);
    window.addAndMakeVisible(r.view);
    // Still off the desktop, the view's timer stays stopped.
    EXPECT_FALSE(r.view.isTimerRunning()) << "offscreen";
    TV8_NEEDS_DISPLAY("it opens a window");
    window.addToDesktop(0);
    window.setVisible(true);
    r.refresh();
    EXPECT_FALSE(r.view.isTimerRunning()) << "empty pot";
    // A press starts the timer even while the pot is empty.
    r.press(r.at(0));
    EXPECT_TRUE(r.view.isTimerRunning()) << "a press";
    // No drag came between the press and the release, so the press counts as a click and throws
    // ingredient 0 in. The pot is now filled, so the timer keeps running.
    r.release(r.at(0) + juce::Point<int>(0, 300));
    EXPECT_TRUE(r.view.isTimerRunning()) << "the click threw it in";
    EXPECT_EQ(r.view.getTimerInterval(), 50);
    // One tick leaves the phase at 0.35.
    r.view.timerCallback();
    EXPECT_DOUBLE_EQ(r.view.phase, 0.35);
    // Hiding the view stops the timer even with a filled pot.
    r.view.setVisible(false);
    EXPECT_FALSE(r.view.isTimerRunning());
    window.removeFromDesktop();
}
