// The ENERGY / GROOVE curve editor: layout, which points the mouse can draw over a LOOP
// range and what value it writes, the shapes and tabs, the bars by pixel probes, and curves
// from a restored session that are out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/sections/seq/EnergyEditor.h"

using namespace tv8::gui;

namespace {

// The colours the editor is expected to paint: the plot background, a bar above the 50 line, a bar
// below it, a value at 50, and the motif point. Every pixel probe compares against these through
// close().
const juce::Colour kPlotBack{0xfff1f2f4};
const juce::Colour kUp{0xff5ba9f0};
const juce::Colour kDown{0xff2a4cb5};
const juce::Colour kLevel{0xffc9ccd2};
const juce::Colour kMotif{0xffb9bcc2};

// Blending rounds each channel; one or two steps apart is the same colour.
bool close(juce::Colour a, juce::Colour b)
{
    // Alpha is not compared, only the three colour channels. The tolerance of 2 per channel
    // absorbs the rounding of blended edges.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

juce::Colour faint(juce::Colour c)
{
    // This is how an out-of-range point is expected to look: its colour at a quarter alpha over
    // the plot background. Faint probes therefore compare against this blend, not against the full
    // colour.
    return kPlotBack.overlaidWith(c.withAlpha(0.25f));
}

// Owns a GuiRig and an editor built on its context. The constructor sets the loop range before
// make(), so the editor's first read, done when it is built, already sees that range.
struct EditorRig {
    tv8test::GuiRig rig;
    std::unique_ptr<EnergyEditor> editor;

    explicit EditorRig(int lo = 1, int hi = 16)
    {
        range(lo, hi);
        make();
    }
    void make()
    {
        editor = std::make_unique<EnergyEditor>(rig.ctx);
        // At this size the plot is 14,44 to 456,172 (442 by 128), as the layout test checks. at()
        // and pixel() depend on that geometry.
        editor->setSize(470, 196);
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void range(int lo, int hi)
    {
        // Every hub access here holds the hub mutex, the same as the section does when it
        // refreshes.
        std::lock_guard lock(hub().mutex);
        hub().selection().setLoopRange(lo, hi);
    }
    // As the section's refresh hands them over.
    void feed()
    {
        std::lock_guard lock(hub().mutex);
        editor->show(hub().sets().developEnergy(), hub().sets().developGroove(), static_cast<int>(hub().selection().loopLo()), static_cast<int>(hub().selection().loopHi()));
    }
    std::array<double, 16> energy()
    {
        // A copy is taken under the lock, so later comparisons never read the hub while it is
        // locked elsewhere.
        std::lock_guard lock(hub().mutex);
        return hub().sets().developEnergy();
    }
    std::array<double, 16> groove()
    {
        std::lock_guard lock(hub().mutex);
        return hub().sets().developGroove();
    }
    // The centre of column i (0..15) at y.
    static juce::Point<float> at(int i, float y) { return {14 + (i + 0.5f) * 27.625f, y}; }
    // A single press at p with no drag, enough to write one point.
    void click(juce::Point<float> p) { tv8test::Gesture(*editor).press(p); }
    juce::Colour pixel(const juce::Image& img, int column, int y)
    {
        // Samples the column's centre x, truncated. For example, column 0 samples x = 27.
        return img.getPixelAt(static_cast<int>(at(column, 0).x), y);
    }
};

// Every point at 50, the value every curve in these tests holds wherever nothing has written.
std::array<double, 16> flat()
{
    std::array<double, 16> a{};
    a.fill(50);
    return a;
}

} // namespace

TEST(EnergyEditor, LayoutButtonsAndTheFirstRead)
{
    tv8test::GuiRig rig;
    {
        std::lock_guard lock(rig.hub().mutex);
        rig.hub().selection().setLoopRange(3, 9);
        // Index 5 is point 6. It is set before the editor exists, to prove the constructor reads
        // the curve.
        rig.hub().sets().putDevelopEnergy(5, 70);
    }
    EnergyEditor e(rig.ctx);
    e.setSize(470, 196);
    // With width 470 the plot is inset 14 px on each side (470 - 28 = 442). It sits at y 44 under
    // the buttons and hint, and ends at 172, leaving 24 px for the labels.
    EXPECT_EQ(e.plot, juce::Rectangle<int>(14, 44, 442, 128));
    EXPECT_EQ(e.lo, 3);
    EXPECT_EQ(e.hi, 9);
    EXPECT_EQ(e.energy[5], 70) << "read when built";
    EXPECT_FALSE(e.showGroove);
    // A reference to the button lets one table check name, text and bounds for all six buttons.
    struct Row {
        Btn& b;
        const char* name;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const Row rows[] = {
        {e.energyTab, "ENERGY", "Energy", {14, 8, 62, 20}}, {e.grooveTab, "GROOVE", "Groove", {80, 8, 62, 20}},
        {e.flat, "FLAT", "Flat", {250, 8, 48, 20}},          {e.rise, "RISE", "Rise", {302, 8, 48, 20}},
        {e.fall, "FALL", "Fall", {354, 8, 48, 20}},          {e.arch, "ARCH", "Arch", {406, 8, 48, 20}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.b.getName(), r.name);
        EXPECT_EQ(r.b.getButtonText(), r.text) << r.name;
        EXPECT_EQ(r.b.getBounds(), r.bounds) << r.name;
    }
    EXPECT_TRUE(e.energyTab.getToggleState());
    EXPECT_FALSE(e.grooveTab.getToggleState());
}

// With a loop range lo..hi, point lo is the motif and keeps its value; only points lo+1 to hi take
// a click.
TEST(EnergyEditor, OnlyThePointsAfterTheMotifInsideTheRangeCanBeDrawn)
{
    struct Case {
        const char* name;
        int lo, hi;
        std::vector<int> drawable; // point numbers
    };
    const Case cases[] = {
        {"the whole bar", 1, 16, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"a range in the middle", 5, 8, {6, 7, 8}},
        {"one pattern leaves only the motif", 9, 9, {}},
    };
    for (const auto& c : cases) {
        EditorRig r(c.lo, c.hi);
        // y 50 is 6 px into the plot: 100 * (1 - 6 / 128) = 95.3, which rounds to 95.
        for (int i = 0; i < 16; ++i)
            r.click(EditorRig::at(i, 50)); // near the top: 95 after rounding
        const auto e = r.energy();
        for (int n = 1; n <= 16; ++n) {
            const bool drawn = std::find(c.drawable.begin(), c.drawable.end(), n) != c.drawable.end();
            // Point n is stored at index n - 1.
            EXPECT_EQ(e[static_cast<std::size_t>(n - 1)], drawn ? 95 : 50) << c.name << ", point " << n;
        }
        // Drawing while the ENERGY tab is shown never writes the groove curve.
        EXPECT_EQ(r.groove(), flat()) << c.name;
        EXPECT_EQ(r.editor->energy, e) << c.name << ": the editor reads back what it wrote";
    }
}

// The value is 100 * (1 - (y - 44) / 128), limited to 0..100 and rounded to a multiple of 5. A
// click a few pixels outside the plot still counts; one 7 px outside does not.
TEST(EnergyEditor, ThePointerHeightGivesTheValue)
{
    struct Case {
        const char* name;
        float y;
        double stored; // -1: ignored
    };
    // For example, y 108 is 64 px down: 100 * (1 - 64 / 128) = 50. y 175 lies past the bottom edge
    // at 172, so it is limited to 0.
    const Case cases[] = {
        {"3 px above the plot", 41, 100},
        {"the top edge", 44, 100},
        {"the middle", 108, 50},
        {"3 px below the plot", 175, 0},
        {"62 goes down to 60", 93, 60},  // 100 (1 - 49 / 128) = 61.7
        {"63 goes up to 65", 91, 65},    // 63.3
        {"7 px above: outside the slack", 37, -1},
        {"7 px below", 179, -1},
    };
    for (const auto& c : cases) {
        EditorRig r;
        r.click(EditorRig::at(3, c.y));
        // An ignored click leaves point 4 at its flat 50.
        EXPECT_EQ(r.energy()[3], c.stored < 0 ? 50 : c.stored) << c.name;
    }
    EditorRig r;
    // x 13 is one pixel left of the plot and x 456 is its right edge; neither click writes a
    // point.
    r.click({13, 60});
    r.click({456, 60});
    EXPECT_EQ(r.energy(), flat()) << "left and right of the plot";
}

TEST(EnergyEditor, ADragSetsEveryColumnItPasses)
{
    EditorRig r;
    tv8test::Gesture g(*r.editor);
    // Over range 1..16, column 1 is point 2, the first drawable one; y 44 sets it to 100.
    g.press(EditorRig::at(1, 44));
    for (int i = 2; i <= 5; ++i)
        g.drag(EditorRig::at(i, 44 + i * 16.0f));
    g.release(EditorRig::at(5, 124));
    const auto e = r.energy();
    // Index 0 is the motif and index 6 is never passed, so both stay 50.
    const double want[] = {50, 100, 75, 65, 50, 40, 50}; // 62.5 and 37.5 round up
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(e[static_cast<std::size_t>(i)], want[i]) << "point " << i + 1;
}

// Over range 1..5 the motif stays 50 and points 2 to 5 follow the shape, rounded to 5. RISE steps
// 50 to 100 by 12.5, giving 62.5 → 65 and 87.5 → 90; FALL mirrors it.
TEST(EnergyEditor, ShapesReshapeTheShownCurveOverTheRange)
{
    struct Case {
        const char* name;
        bool grooveTab;
        // A pointer to member lets one loop press any of the shape buttons on the rig's editor.
        Btn EnergyEditor::*button;
        std::vector<double> first5;
    };
    const Case cases[] = {
        {"RISE on ENERGY", false, &EnergyEditor::rise, {50, 65, 75, 90, 100}},
        {"FALL on ENERGY", false, &EnergyEditor::fall, {50, 40, 25, 15, 0}},
        {"RISE on GROOVE", true, &EnergyEditor::rise, {50, 65, 75, 90, 100}},
        {"ARCH on GROOVE", true, &EnergyEditor::arch, {50, 85, 100, 85, 50}},
    };
    for (const auto& c : cases) {
        EditorRig r(1, 5);
        {
            std::lock_guard lock(r.hub().mutex);
            // Index 8 is point 9, outside range 1..5.
            r.hub().sets().putDevelopEnergy(8, 20); // outside the range: left alone
            r.hub().sets().putDevelopGroove(8, 20);
        }
        if (c.grooveTab)
            r.editor->grooveTab.triggerClick();
        // Pumping lets the tab switch settle before the shape button is pressed.
        tv8test::pump(5);
        ((*r.editor).*c.button).triggerClick();
        tv8test::pump(5);
        const auto shaped = c.grooveTab ? r.groove() : r.energy();
        const auto other = c.grooveTab ? r.energy() : r.groove();
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(shaped[i], c.first5[i]) << c.name << ", point " << i + 1;
        EXPECT_EQ(shaped[8], 20) << c.name;
        auto untouched = flat();
        untouched[8] = 20;
        // The other curve stays flat except for the 20 written at index 8.
        EXPECT_EQ(other, untouched) << c.name;
        EXPECT_EQ(c.grooveTab ? r.editor->groove : r.editor->energy, shaped) << c.name << ": read back";
        r.editor->flat.triggerClick();
        tv8test::pump(5);
        // FLAT brings the middle point back to 50.
        EXPECT_EQ((c.grooveTab ? r.groove() : r.energy())[2], 50) << c.name << " then FLAT";
    }
}

TEST(EnergyEditor, TheGrooveTabShowsTheGrooveCurveAndTouchesNeither)
{
    EditorRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().sets().putDevelopEnergy(2, 100);
        r.hub().sets().putDevelopGroove(2, 0);
    }
    // The editor now holds point 3 at 100 in the energy curve and at 0 in the groove curve.
    r.feed();
    const auto energyShot = tv8test::snapshot(*r.editor);
    r.editor->grooveTab.triggerClick();
    tv8test::pump(5);
    EXPECT_TRUE(r.editor->showGroove);
    EXPECT_TRUE(r.editor->grooveTab.getToggleState());
    EXPECT_FALSE(r.editor->energyTab.getToggleState());
    const auto grooveShot = tv8test::snapshot(*r.editor);
    // Column 2 is point 3. Energy at 100 paints above the line at y 60; groove at 0 paints nothing
    // there and paints below the line at y 150.
    EXPECT_TRUE(close(r.pixel(energyShot, 2, 60), kUp));
    EXPECT_TRUE(close(r.pixel(grooveShot, 2, 60), kPlotBack));
    EXPECT_TRUE(close(r.pixel(grooveShot, 2, 150), kDown));
    bool hintDiffers = false;
    // The hint band, y 28 to 39, lies between the buttons and the plot.
    for (int y = 28; y < 40 && !hintDiffers; ++y)
        for (int x = 14; x < 414 && !hintDiffers; ++x)
            hintDiffers = energyShot.getPixelAt(x, y) != grooveShot.getPixelAt(x, y);
    EXPECT_TRUE(hintDiffers) << "the hint names the groove's meaning";
    EXPECT_EQ(r.energy()[2], 100);
    EXPECT_EQ(r.groove()[2], 0);

    // With GROOVE shown, a click at the top edge writes 100 into the groove curve only.
    r.click(EditorRig::at(4, 44));
    EXPECT_EQ(r.groove()[4], 100) << "drawing on GROOVE";
    EXPECT_EQ(r.energy()[4], 50);
    r.editor->energyTab.triggerClick();
    tv8test::pump(5);
    EXPECT_FALSE(r.editor->showGroove);
    EXPECT_TRUE(r.editor->energyTab.getToggleState());
}

TEST(EnergyEditor, BarsGrowFromTheMiddleLineAndOutOfRangeOnesAreFaint)
{
    // Point 5 is the motif, points 6 to 8 are in range, and all other points are drawn faint.
    EditorRig r(5, 8);
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().sets().putDevelopEnergy(0, 100); // out of range
        r.hub().sets().putDevelopEnergy(4, 100); // the motif: shown at 50 whatever it holds
        r.hub().sets().putDevelopEnergy(5, 100);
        r.hub().sets().putDevelopEnergy(6, 0);
        r.hub().sets().putDevelopEnergy(12, 0);  // out of range
    }
    r.feed();
    const auto img = tv8test::snapshot(*r.editor);
    struct Probe {
        const char* name;
        int column, y;
        juce::Colour want;
    };
    // The 50 line lies at y 108, halfway down the 128 px plot. A bar at 100 fills up toward y 44
    // and a bar at 0 fills down toward y 172.
    const Probe probes[] = {
        {"point 6 at 100 reaches the top", 5, 46, kUp},
        {"point 6 stops at the line", 5, 112, kPlotBack},
        {"point 7 at 0 reaches the bottom", 6, 170, kDown},
        {"point 7 above the line", 6, 104, kPlotBack},
        {"point 8 at 50: a 2 px grey bar", 7, 109, kLevel},
        {"point 8 at 50: nothing above", 7, 105, kPlotBack},
        {"point 8 at 50: nothing below", 7, 112, kPlotBack},
        {"the motif on the line", 4, 109, kMotif},
        {"the motif has no bar above", 4, 60, kPlotBack},
        {"the 50 line", 4, 108, kLevel},
        {"point 1 faint with its value", 0, 60, faint(kUp)},
        {"point 13 faint with its value", 12, 150, faint(kDown)},
        {"point 10 faint at 50", 9, 109, faint(kLevel)},
    };
    for (const auto& p : probes) {
        const juce::Colour got = r.pixel(img, p.column, p.y);
        EXPECT_TRUE(close(got, p.want)) << p.name << ": " << got.toDisplayString(true) << " for "
                                        << p.want.toDisplayString(true);
    }
    // The labels under the plot: ink in every column's label box.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(tv8test::anyInk(img, {14 + static_cast<int>(i * 27.625) + 4, 174, 19, 12}, juce::Colours::white))
            << "label " << i + 1;
}

TEST(EnergyEditor, ShowRepaintsOnlyOnAChangeAndLimitsRestoredValues)
{
    EditorRig r;
    r.editor->setVisible(true);
    int repaints = 0;
    // The counter, installed as the cached image, counts repaints. It is reset after installing,
    // so only the feeds below are counted.
    r.editor->setCachedComponentImage(new tv8test::RepaintCounter(*r.editor, repaints));
    repaints = 0;
    // The values are the same as those read when the editor was built, so no repaint happens.
    r.feed();
    EXPECT_EQ(repaints, 0) << "unchanged";
    r.range(2, 6);
    r.feed();
    EXPECT_EQ(repaints, 1) << "a new range";
    EXPECT_EQ(r.editor->lo, 2);
    EXPECT_EQ(r.editor->hi, 6);
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().sets().putDevelopGroove(3, 80);
    }
    r.feed();
    // The groove changed while ENERGY is shown, yet it still repaints.
    EXPECT_EQ(repaints, 2) << "a curve changed elsewhere, even the hidden one";
    EXPECT_EQ(r.editor->groove[3], 80);

    // A restored session's values: drawn limited, not a number as 50; the hub keeps its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().sets().putDevelopEnergy(2, 140);
        r.hub().sets().putDevelopEnergy(3, -20);
        r.hub().sets().putDevelopEnergy(4, nan);
        r.hub().sets().putDevelopEnergy(5, -inf);
    }
    r.feed();
    // NaN never equals itself, so a second feed checks that the same NaN is not taken as a new
    // change.
    r.feed();
    EXPECT_EQ(repaints, 3) << "a value that is not a number repaints only once";
    // 140 is limited to 100, -20 to 0, and NaN and -inf both become 50.
    const double want[] = {100, 0, 50, 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.editor->energy[static_cast<std::size_t>(i + 2)], want[i]) << "point " << i + 3;
    const auto img = tv8test::snapshot(*r.editor);
    EXPECT_TRUE(close(r.pixel(img, 2, 46), kUp));
    EXPECT_TRUE(close(r.pixel(img, 3, 170), kDown));
    EXPECT_TRUE(close(r.pixel(img, 4, 109), kLevel));
    const auto e = r.energy();
    // Only the editor's copy is limited; the hub keeps 140 and NaN.
    EXPECT_EQ(e[2], 140) << "nothing written back";
    EXPECT_TRUE(std::isnan(e[4]));

    // A range out of order or out of bounds as the section might pass it.
    r.editor->show(e, r.groove(), 12, 4);
    EXPECT_EQ(r.editor->lo, 12);
    EXPECT_EQ(r.editor->hi, 12);
    // Bounds outside 1..16 are limited to 1 and 16.
    r.editor->show(e, r.groove(), -3, 40);
    EXPECT_EQ(r.editor->lo, 1);
    EXPECT_EQ(r.editor->hi, 16);
    // repaints is declared after r, so it is destroyed first; detaching the counter keeps it from
    // outliving the int it counts into.
    r.editor->setCachedComponentImage(nullptr);
}
