// The LOOP bar: which end a press grabs, the drag's pattern and limits with every step sent
// to the hub, the double click, refresh with its tooltip and bad ranges, and paint probes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/transport/Selection.h"
#include "gui/look/Palette.h"
#include "gui/sections/sets/LoopBar.h"

using namespace tv8::gui;

namespace {

// Owns a GUI rig and a LoopBar on its context. down keeps the press point so drag and release
// events carry it as the mouse-down position.
struct BarRig {
    tv8test::GuiRig rig;
    LoopBar bar{rig.ctx};
    juce::Point<float> down;

    // 513 wide: columns exactly 32 px apart from 16.5, so halfway points are exact.
    explicit BarRig(int width = 513) { bar.setBounds(0, 0, width, 26); }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void setRange(double lo, double hi, bool chain = false)
    {
        // The range and chain flag are written under the hub's mutex, then the bar is refreshed
        // from the hub.
        std::lock_guard lock(hub().mutex);
        hub().selection().putLoop(lo, hi);
        hub().selection().putChain(chain);
        bar.refresh(hub());
    }
    void press(float x)
    {
        down = {x, 15};
        bar.mouseDown(tv8test::mouseEvent(bar, down, down, 1, false));
    }
    void drag(float x) { bar.mouseDrag(tv8test::mouseEvent(bar, {x, 15}, down, 1, true)); }
    void release(float x) { bar.mouseUp(tv8test::mouseEvent(bar, {x, 15}, down, 1, true, {})); }
    std::pair<double, double> hubRange()
    {
        std::lock_guard lock(hub().mutex);
        return {hub().selection().loopLo(), hub().selection().loopHi()};
    }
    juce::Image picture()
    {
        juce::Image img(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        // The white backdrop lets the paint probes predict translucent colours as white overlaid
        // with the fill.
        g.fillAll(juce::Colours::white);
        bar.paintEntireComponent(g, true);
        return img;
    }
};

// Within 2 per channel: the software renderer rounds blends.
bool near(juce::Colour a, juce::Colour b)
{
    // Colour channels may differ by up to 2, but alpha must match exactly.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
           && std::abs(a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
}

float colAt(int n)
{
    // This is the centre of pattern n's column at width 513: n 1 gives 16.5 and n 16 gives 496.5.
    return 16.5f + 32.0f * static_cast<float>(n - 1);
}

} // namespace

TEST(LoopBar, APressGrabsTheNearerEnd)
{
    const struct {
        const char* name;
        int lo, hi;
        float x;
        int grab;
    } cases[] = {
        {"nearer lo", 3, 9, colAt(4), 1},
        {"nearer hi", 3, 9, colAt(8), 2},
        {"a tie between the ends grabs hi (right of lo)", 3, 9, colAt(6), 2},
        {"left of lo", 3, 9, 0, 1},
        {"lo = hi, left of it", 5, 5, colAt(5) - 0.5f, 1},
        {"lo = hi, on it", 5, 5, colAt(5), 2},
        {"lo = hi, right of it", 5, 5, colAt(5) + 10, 2},
    };
    for (const auto& c : cases) {
        BarRig r;
        r.setRange(c.lo, c.hi);
        r.press(c.x);
        EXPECT_EQ(r.bar.grab, c.grab) << c.name;
        r.release(c.x);
        EXPECT_EQ(r.bar.grab, 0);
    }
}

TEST(LoopBar, ThePatternAtX)
{
    BarRig r;
    const struct {
        float x;
        int n;
    } cases[] = {
        {-100, 1}, {0, 1}, {colAt(1), 1}, {colAt(1) + 16, 1}, // halfway to 2 rounds to even: 0 -> pattern 1
        {colAt(2) + 16, 3}, // 1.5 -> 2
        {colAt(3) + 16, 3}, // 2.5 -> 2
        {colAt(3) + 16.5f, 4}, {colAt(16), 16}, {colAt(16) + 20, 16}, {5000, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.bar.patternAt(c.x), c.n) << c.x;
    BarRig wide(591);
    // Width 591 gives (591 - 33) / 15 = 37.2 between columns, just as 513 gives 32.
    EXPECT_EQ(wide.bar.patternAt(16.5f + 37.2f * 3), 4);
    EXPECT_NEAR(wide.bar.colX(2) - wide.bar.colX(1), 37.2, 1e-4);
}

TEST(LoopBar, EveryDragStepSetsTheRangeAndNoEndPassesTheOther)
{
    BarRig r;
    r.setRange(3, 9);
    r.press(colAt(9));
    EXPECT_EQ(r.hubRange(), std::make_pair(3.0, 9.0)) << "the press is a drag step at once";
    r.drag(colAt(12));
    EXPECT_EQ(r.hubRange(), std::make_pair(3.0, 12.0));
    r.drag(colAt(1));
    // Dragging hi left of lo pins it at lo instead of swapping the ends.
    EXPECT_EQ(r.hubRange(), std::make_pair(3.0, 3.0)) << "hi stops at lo";
    r.drag(5000);
    EXPECT_EQ(r.hubRange(), std::make_pair(3.0, 16.0));
    r.release(5000);

    r.press(colAt(2));
    EXPECT_EQ(r.bar.grab, 1);
    r.drag(colAt(20));
    // Dragging lo past hi pins it at hi.
    EXPECT_EQ(r.hubRange(), std::make_pair(16.0, 16.0)) << "lo stops at hi";
    r.drag(-50);
    EXPECT_EQ(r.hubRange(), std::make_pair(1.0, 16.0));
    r.release(-50);
}

TEST(LoopBar, DoubleClickSendsAllSixteenAtOnce)
{
    BarRig r;
    r.setRange(4, 7);
    // A click count of 2 marks this event as the double click.
    r.bar.mouseDoubleClick(tv8test::mouseEvent(r.bar, {colAt(6), 15}, {colAt(6), 15}, 2, false));
    EXPECT_EQ(r.hubRange(), std::make_pair(1.0, 16.0));
    EXPECT_EQ(r.bar.lo, 1);
    EXPECT_EQ(r.bar.hi, 16);
    EXPECT_EQ(r.bar.grab, 0);
}

TEST(LoopBar, RefreshMirrorsTheHubExceptWhileGrabbed)
{
    BarRig r;
    EXPECT_EQ(r.bar.getTooltip(), "LOOP: drag the ends to loop a range of patterns (NEXT plays them in turn, then back to "
                                  "the first). Double click: all 16.");
    r.setRange(3.7, 9.2, true);
    EXPECT_EQ(r.bar.lo, 3);
    EXPECT_EQ(r.bar.hi, 9);
    EXPECT_TRUE(r.bar.chain);
    EXPECT_EQ(r.bar.getTooltip(), "LOOP 3-9: drag the ends to loop a range of patterns (NEXT plays them in turn, then "
                                  "back to the first). Double click: all 16.");

    r.press(colAt(9));
    r.drag(colAt(11));
    r.setRange(2, 5);
    // While an end is grabbed, refresh leaves the pointer's value in place instead of taking the
    // hub's.
    EXPECT_EQ(r.bar.hi, 11) << "a grabbed bar keeps the pointer's value";
    r.release(colAt(11));
    r.setRange(2, 5);
    EXPECT_EQ(r.bar.lo, 2);
    EXPECT_EQ(r.bar.hi, 5);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double lo, hi;
        int wantLo, wantHi;
    } bad[] = {{nan, nan, 1, 16}, {-inf, inf, 1, 16}, {-3, 40, 1, 16}, {inf, -inf, 16, 1}, {0, 0.5, 1, 1}};
    for (const auto& c : bad) {
        r.setRange(c.lo, c.hi);
        EXPECT_EQ(r.bar.lo, c.wantLo) << c.lo;
        EXPECT_EQ(r.bar.hi, c.wantHi) << c.hi;
    }
}

TEST(LoopBar, PaintProbes)
{
    BarRig r(591);
    const auto& p = pal();
    const juce::Colour white = juce::Colours::white;
    // Converts a column centre to the pixel column that contains it.
    auto x = [&r](int n) { return static_cast<int>(r.bar.colX(n)); };
    const int trackY = 15;

    // 1..16, chaining off: no range fill, handles at 0.8.
    r.setRange(1, 16);
    juce::Image img = r.picture();
    EXPECT_EQ(img.getPixelAt(x(8) + 10, trackY), p.stoneLine);
    EXPECT_EQ(img.getPixelAt(x(1), trackY), p.knobFace) << "handle centre";
    // The ring above the track, 4.2 to 5.2 px over the centre.
    EXPECT_TRUE(near(img.getPixelAt(x(1), 10), white.overlaidWith(p.accent.withAlpha(0.8f))));
    EXPECT_TRUE(near(img.getPixelAt(x(16), 10), white.overlaidWith(p.accent.withAlpha(0.8f))));
    EXPECT_EQ(img.getPixelAt(x(5), 3), p.inkSoft) << "a tick";
    EXPECT_EQ(img.getPixelAt(x(5) + 4, 3), white);

    // 3..9 with chaining on: the range fill at 0.55 over the track, handles at full alpha.
    r.setRange(3, 9, true);
    img = r.picture();
    EXPECT_TRUE(near(img.getPixelAt(x(6), trackY), p.stoneLine.overlaidWith(p.accent.withAlpha(0.55f))));
    EXPECT_EQ(img.getPixelAt(x(12), trackY), p.stoneLine);
    EXPECT_TRUE(near(img.getPixelAt(x(3), 10), p.accent));
    // 13 px across, 15 while grabbed: 6.2 to 7.2 px over the centre is covered only then.
    EXPECT_FALSE(near(img.getPixelAt(x(9), 8), p.accent));
    r.press(r.bar.colX(9));
    img = r.picture();
    EXPECT_TRUE(near(img.getPixelAt(x(9), 8), p.accent));
    EXPECT_FALSE(near(img.getPixelAt(x(3), 8), p.accent)) << "the other end stays 13 px";
    r.release(r.bar.colX(9));
}
