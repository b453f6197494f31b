// The stepper, the labelled slider, the row layout and the REC-locked bubble.
#include <gtest/gtest.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLook.h"
#include "gui/widgets/HSlider.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/Stepper.h"

using namespace tv8::gui;
using tv8test::colourNear;

// The stepper reports -1 and +1 through its callback and leaves its text alone; setting the text
// is the owner's job.
TEST(Stepper, ButtonsReportMinusAndPlusOnceAndTheTextIsTheOwners)
{
    std::vector<int> steps;
    // The callback records each step, and the test expects one entry per button click, in click
    // order.
    Stepper s("NOTE OFFSET", [&](int d) { steps.push_back(d); });
    s.text = "0";
    s.setBounds(0, 0, 100, 36);
    s.setVisible(true);
    // x 90 lies in the plus button (78..100) and x 10 in minus. The middle x 50 hits neither, so
    // clickAt reports false and nothing is recorded.
    EXPECT_TRUE(tv8test::clickAt(s, {90, 25}));
    EXPECT_TRUE(tv8test::clickAt(s, {10, 25}));
    EXPECT_FALSE(tv8test::clickAt(s, {50, 25}));
    EXPECT_EQ(steps, (std::vector<int>{+1, -1}));
    EXPECT_EQ(s.text, "0");
    // At 100 × 36 the top 14 px are the caption row, and each button is a 22 px square at one end.
    EXPECT_EQ(s.minus.getBounds(), juce::Rectangle<int>(0, 14, 22, 22));
    EXPECT_EQ(s.plus.getBounds(), juce::Rectangle<int>(78, 14, 22, 22));
    // At width 30 minus keeps its 22 px and plus gets the 8 px left over. At 10 × 8 minus takes
    // the whole width, and plus collapses to zero in both directions.
    s.setBounds(0, 0, 30, 36);
    EXPECT_EQ(s.minus.getWidth(), 22);
    EXPECT_EQ(s.plus.getWidth(), 8);
    s.setBounds(0, 0, 10, 8);
    EXPECT_EQ(s.minus.getWidth(), 10);
    EXPECT_EQ(s.plus.getWidth(), 0);
    EXPECT_EQ(s.plus.getHeight(), 0);
}

TEST(Stepper, BakedPaintsOnlyTheTextAndSignsAndItsHitAreasStillClick)
{
    tv8test::LookRig look;
    std::vector<int> steps;
    Stepper s("NOTE OFFSET", [&](int d) { steps.push_back(d); });
    s.text = "+3";
    s.setBounds(0, 0, 120, 30);
    // setFigma bakes fixed areas for minus, plus and text. In that mode the buttons become bare
    // hit areas, and a later setBounds does not move them.
    s.setFigma({0, 0, 30, 30}, {90, 0, 30, 30}, {30, 0, 60, 30});
    s.setBounds(0, 0, 120, 31); // a later layout keeps the baked areas
    s.setVisible(true);
    EXPECT_EQ(s.minus.getBounds(), juce::Rectangle<int>(0, 0, 30, 30));
    EXPECT_EQ(s.plus.getBounds(), juce::Rectangle<int>(90, 0, 30, 30));
    EXPECT_EQ(buttonKind(s.minus), ButtonKind::Hit);
    EXPECT_TRUE(tv8test::clickAt(s, {15, 15}));
    EXPECT_TRUE(tv8test::clickAt(s, {105, 15}));
    EXPECT_FALSE(tv8test::clickAt(s, {60, 15}));
    EXPECT_EQ(steps, (std::vector<int>{-1, +1}));

    // Baked, neither the screen fill nor the dim caption colour appears; only the signs and the
    // text are painted.
    const auto img = tv8test::snapshot(s);
    EXPECT_FALSE(tv8test::hasColour(img, col::screen, 2));
    EXPECT_FALSE(tv8test::hasColour(img, col::dim, 2));
    // White signs in both button areas, the text in the palette's label colour.
    EXPECT_TRUE(tv8test::hasColour(img.getClippedImage({0, 0, 30, 30}), juce::Colours::white, 10));
    EXPECT_TRUE(tv8test::hasColour(img.getClippedImage({90, 0, 30, 30}), juce::Colours::white, 10));
    // Small glyphs leave few fully covered pixels: compare the colour, not the coverage.
    bool labelInk = false;
    // A pixel counts as label ink when it has some coverage (alpha over 60) and, made opaque, is
    // within 3 of the palette's label colour.
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 90; ++x) {
            const auto c = img.getPixelAt(x, y);
            labelInk = labelInk || (c.getAlpha() > 60 && colourNear(c.withAlpha(1.0f), pal().label, 3));
        }
    EXPECT_TRUE(labelInk);
    // The minus sign is a flat bar: wider than tall.
    int top = 99, bottom = -1, left = 99, right = -1;
    // Finds the bounding box of strongly covered pixels in the minus area; the start values 99 and
    // -1 sit outside any real box.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (img.getPixelAt(x, y).getAlpha() > 128) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // If no pixel was found, bottom is still -1, and the width check below would read meaningless
    // numbers, so the test stops here.
    ASSERT_GE(bottom, 0);
    EXPECT_GT(right - left, 2 * (bottom - top));
}

// Unbaked, the stepper paints a dim caption in the top 14 px, a screen-coloured body, and the text
// in accent colour between the buttons (x 24..76).
TEST(Stepper, PlainPaintsCaptionScreenAndText)
{
    tv8test::LookRig look;
    Stepper s("NOTE OFFSET", {});
    s.text = "-2";
    s.setBounds(0, 0, 100, 36);
    const auto img = tv8test::snapshot(s);
    EXPECT_TRUE(colourNear(img.getPixelAt(30, 33), col::screen));
    EXPECT_TRUE(tv8test::hasColour(img.getClippedImage({0, 0, 100, 14}), col::dim, 12));
    EXPECT_TRUE(tv8test::hasColour(img.getClippedImage({24, 14, 52, 22}), col::accentText, 12));
}

TEST(LayoutRow, FixedAndSharedWidthsGapsAndSpacers)
{
    juce::Component a, b, c;
    struct Case {
        const char* name;
        int width, wa, wb, wc, gap;
        juce::Rectangle<int> ra, rb, rc;
    };
    // Zero widths share what is left: 300 − 100 − 2 × 10 = 180, so 90 each. A fixed width past the
    // area's end is cut there, and later entries sit at the end with width 0. A negative gap
    // counts as 0.
    const Case cases[] = {
        {"shared", 300, 100, 0, 0, 10, {0, 5, 100, 20}, {110, 5, 90, 20}, {210, 5, 90, 20}},
        {"fixed beyond the area", 150, 100, 80, 0, 10, {0, 5, 100, 20}, {110, 5, 40, 20}, {150, 5, 0, 20}},
        {"negative gap is none", 300, 100, 0, 0, -7, {0, 5, 100, 20}, {100, 5, 100, 20}, {200, 5, 100, 20}},
        {"nothing left to share", 100, 60, 60, -1, 0, {0, 5, 60, 20}, {60, 5, 40, 20}, {100, 5, 0, 20}},
    };
    for (const auto& k : cases) {
        layoutRow({0, 5, k.width, 20}, {{&a, k.wa}, {&b, k.wb}, {&c, k.wc}}, k.gap);
        EXPECT_EQ(a.getBounds(), k.ra) << k.name;
        EXPECT_EQ(b.getBounds(), k.rb) << k.name;
        EXPECT_EQ(c.getBounds(), k.rc) << k.name;
    }
    // A null component keeps its place as a spacer.
    layoutRow({10, 0, 300, 20}, {{&a, 50}, {nullptr, 0}, {&c, 0}}, 10);
    // The null entry keeps its share without placing anything: 300 − 50 − 2 × 10 = 230, split 115
    // and 115, so c starts at 10 + 50 + 10 + 115 + 10 = 195.
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(10, 0, 50, 20));
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(195, 0, 115, 20));
}

TEST(HSlider, LayoutAndValueTextRoundHalvesToEven)
{
    // Without a label, the slider takes the width less 44 px for the value text (200 → 156). A
    // label also takes the first 70 px (x 70..156), and at width 100 nothing is left for the
    // slider.
    HSlider plain("", 0, 10, 0, {}, {});
    plain.setBounds(0, 0, 200, 20);
    EXPECT_EQ(plain.slider.getBounds(), juce::Rectangle<int>(0, 0, 156, 20));
    EXPECT_TRUE(props::boolean(plain.slider, "fill"));
    EXPECT_EQ(plain.slider.getValue(), 0);
    HSlider named("MOOD", 0, 10, 0, {}, {});
    named.setBounds(0, 0, 200, 20);
    EXPECT_EQ(named.slider.getBounds(), juce::Rectangle<int>(70, 0, 86, 20));
    named.setBounds(0, 0, 100, 20);
    EXPECT_EQ(named.slider.getBounds(), juce::Rectangle<int>(70, 0, 0, 20));

    // With no formatter, the value text rounds halves to even: 2.5 → 2, 3.5 → 4, 0.5 → 0.
    for (const auto& [v, want] : std::vector<std::pair<double, const char*>>{
             {0.6, "1"}, {0.4, "0"}, {2.5, "2"}, {3.5, "4"}, {0.5, "0"}, {9.49, "9"}}) {
        plain.slider.setValue(v, juce::dontSendNotification);
        EXPECT_EQ(plain.valueText(), want) << v;
    }
    // A formatter passed in replaces the default rounding, so 0.42 shows as 42%.
    HSlider pct("MOOD", 0, 1, 0.01, {}, [](double v) { return juce::String(juce::roundToInt(v * 100)) + "%"; });
    pct.slider.setValue(0.42, juce::dontSendNotification);
    EXPECT_EQ(pct.valueText(), "42%");
}

TEST(HSlider, ChangesReachTheOwnerAndNonFiniteValuesAreIgnored)
{
    std::vector<double> got;
    // The slider has interval 1 and an owner callback that records each change it receives.
    HSlider s("MOOD", 0, 10, 1, [&](double v) { got.push_back(v); }, {});
    s.slider.setValue(3, juce::sendNotificationSync);
    EXPECT_EQ(got, std::vector<double>{3});
    // show() moves the slider without calling the owner. NaN and −inf are dropped, so the slider
    // keeps 3; the finite 7 is shown, and the owner still has only the first change.
    s.show(std::nan(""));
    s.show(-INFINITY);
    EXPECT_EQ(s.slider.getValue(), 3);
    s.show(7);
    EXPECT_EQ(s.slider.getValue(), 7);
    EXPECT_EQ(got.size(), 1u);
}

namespace {

// Collects every BubbleMessageComponent that is currently on the desktop, since the bubbles are
// desktop windows of their own and not children of the target.
std::vector<juce::BubbleMessageComponent*> bubbles()
{
    std::vector<juce::BubbleMessageComponent*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* b = dynamic_cast<juce::BubbleMessageComponent*>(desktop.getComponent(i)))
            found.push_back(b);
    return found;
}

} // namespace

TEST(RecLockedBubble, TwoRefusalsShowTwoBubblesThatGoOnTheirOwn)
{
    // The bubbles go onto the desktop, so this test needs a display.
    TV8_NEEDS_DISPLAY("the bubbles");
    tv8test::LookRig look;
    juce::Component target;
    target.setBounds(100, 100, 40, 20);
    target.addToDesktop(0);
    target.setVisible(true);
    const auto t0 = juce::Time::getMillisecondCounter();
    showRecLockedBubble(target);
    // Pumping 300 ms between the two refusals gives the bubbles different end times, so the test
    // can see them leave one at a time.
    tv8test::pump(300);
    const auto t1 = juce::Time::getMillisecondCounter();
    showRecLockedBubble(target);
    auto shown = bubbles();
    // A second refusal adds a second bubble rather than replacing the first.
    ASSERT_EQ(shown.size(), 2u);
    for (auto* b : shown) {
        EXPECT_EQ(b->getTitle(), "REC records into ORIGINAL: click Original first");
        EXPECT_TRUE(b->isOnDesktop());
        EXPECT_TRUE(b->isAlwaysOnTop());
    }
    // Each leaves after its 2600 ms (its 300 ms fade runs on a picture of it), on its own:
    // the count goes 2, 1, 0. Times are read while pumping in small steps, with room for a
    // loaded machine, rather than checked at fixed instants.
    juce::uint32 firstGone = 0, secondGone = 0;
    // Both bubbles must be gone within 8 s of the second one.
    const auto deadline = t1 + 8000;
    while (secondGone == 0 && juce::Time::getMillisecondCounter() < deadline) {
        tv8test::pump(10);
        const auto n = bubbles().size();
        const auto now = juce::Time::getMillisecondCounter();
        // Testing n <= 1 instead of n == 1 still catches both bubbles vanishing within one 10 ms
        // pump. firstGone and secondGone would then be equal, and the EXPECT_LT below fails.
        if (n <= 1 && firstGone == 0)
            firstGone = now;
        if (n == 0)
            secondGone = now;
    }
    ASSERT_NE(secondGone, 0u) << "the bubbles never left";
    EXPECT_GE(firstGone, t0 + 2600);
    EXPECT_GE(secondGone, t1 + 2600);
    EXPECT_LT(firstGone, secondGone) << "both left together";
    // Their fades end about 300 ms later; then nothing of them is left.
    while (juce::Desktop::getInstance().getAnimator().isAnimating() && juce::Time::getMillisecondCounter() < deadline + 2000)
        tv8test::pump(10);
    // This is checked again after the loop, because the wait may have ended at its time limit
    // rather than when the animator went idle.
    EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating());
    target.removeFromDesktop();
}
