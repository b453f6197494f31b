// KnobView on the hub's knob registry (drags through Ctx::act, refresh that never moves a
// held knob, the automation touch, double click, tooltips) and PlainKnob (skew, show,
// layouts).
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "gui/look/Styling.h"
#include "gui/widgets/Knobs.h"

using namespace tv8::gui;

namespace {

// Rounds to a whole number, so 120.2 and 120 give the same text "120"; the repaint test relies on
// that.
juce::String wholeText(double v)
{
    return juce::String(juce::roundToInt(v));
}

// Each test gets its own GuiRig with a fresh hub, and a 60x80 KnobView with the label TEMPO; the
// constructor refreshes once so the view has read the knob's range, step and default before any
// check.
struct KnobRig {
    tv8test::GuiRig rig;
    KnobView view;
    explicit KnobRig(const std::string& id = "knobTempo", double interval = 0)
        : view(rig.ctx, id, "TEMPO", wholeText)
    {
        // Set before the first refresh: with 1 the slider reports an interval of 1, and with the
        // default 0 it reports 0.
        view.interval = interval;
        view.setBounds(0, 0, 60, 80);
        refresh();
    }
    void refresh()
    {
        // view.refresh reads the hub's knobs, so it runs under the hub mutex.
        std::lock_guard lock(rig.hub().mutex);
        view.refresh(rig.hub());
    }
    // Always knobTempo's stored value, whichever id the view was built on.
    double stored() { return rig.hub().knobs().knob("knobTempo")->value; }
};

} // namespace

TEST(KnobView, ReadsRangeStepAndDefaultOnceAndShowsTheValue)
{
    KnobRig k;
    EXPECT_EQ(k.view.slider.getMinimum(), 40);
    EXPECT_EQ(k.view.slider.getMaximum(), 220);
    EXPECT_EQ(k.view.slider.getInterval(), 0);
    EXPECT_EQ(k.view.slider.getDoubleClickReturnValue(), 120);
    EXPECT_EQ(k.view.slider.getValue(), 120);
    EXPECT_EQ(k.view.text, "120");
    EXPECT_EQ(k.view.slider.getVelocityBasedMode(), false);
    EXPECT_TRUE(k.view.slider.isScrollWheelEnabled());
    // The 180 px sensitivity spans the 180 units of 40..220, so one pixel is one unit: +10 px from
    // 120 gives 130, and -40 px gives 80.
    EXPECT_EQ(k.view.slider.getMouseDragSensitivity(), 180);
    // Later changes of the knob's range are not read again.
    {
        std::lock_guard lock(k.rig.hub().mutex);
        // Widening the range after the constructor's refresh must not widen the slider.
        k.rig.hub().knobs().knob("knobTempo")->max = 300;
    }
    k.refresh();
    EXPECT_EQ(k.view.slider.getMaximum(), 220);
}

TEST(KnobView, ADragSetsTheKnobOnEveryStepAndRefreshWaitsForTheRelease)
{
    KnobRig k;
    auto& hub = k.rig.hub();
    tv8test::Gesture g{k.view.slider};
    k.rig.takeDirty();
    g.press({30, 30});
    // Pressing the knob marks it touched in the automation, and releasing clears the mark.
    EXPECT_EQ(hub.automation().touched().count("knobTempo"), 1u);
    // Each drag is measured from the press point, not from the previous drag: +25 px gives 145,
    // and +200 px would give 320, which clamps to 220.
    for (const auto& [dx, want] : std::vector<std::pair<float, double>>{{10, 130}, {25, 145}, {-40, 80}, {200, 220}}) {
        SCOPED_TRACE(dx);
        k.rig.takeDirty();
        g.drag({30 + dx, 30});
        EXPECT_NEAR(k.stored(), want, 1e-9);
        EXPECT_TRUE(k.rig.takeDirty());
    }
    // The model moves while the knob is held: the slider stays where the hand put it.
    {
        std::lock_guard lock(hub.mutex);
        hub.knobs().setKnobById("knobTempo", 90);
    }
    k.refresh();
    EXPECT_EQ(k.view.slider.getValue(), 220);
    // After the release the next refresh takes the model's 90, both as the slider value and as the
    // text.
    g.release({230, 30});
    EXPECT_EQ(hub.automation().touched().count("knobTempo"), 0u);
    k.refresh();
    EXPECT_EQ(k.view.slider.getValue(), 90);
    EXPECT_EQ(k.view.text, "90");
}

TEST(KnobView, DoubleClickReturnsToTheDefaultThroughTheSamePath)
{
    KnobRig k;
    {
        std::lock_guard lock(k.rig.hub().mutex);
        k.rig.hub().knobs().setKnobById("knobTempo", 150);
    }
    k.refresh();
    k.rig.takeDirty();
    // The double click stores the default 120 and sets the dirty flag, and leaves no touch behind.
    tv8test::doubleClick(k.view.slider, {30, 30});
    EXPECT_EQ(k.stored(), 120);
    EXPECT_TRUE(k.rig.takeDirty());
    EXPECT_EQ(k.rig.hub().automation().touched().count("knobTempo"), 0u);
}

TEST(KnobView, AnIntervalOfOneStepsInWholeUnits)
{
    KnobRig k("knobTempo", 1);
    EXPECT_EQ(k.view.slider.getInterval(), 1);
    tv8test::Gesture g{k.view.slider};
    g.press({30, 30});
    // A 5.5 px drag would be 5.5 units, but with an interval of 1 the stored value is a whole
    // number other than 120.
    g.drag({35.5f, 30});
    g.release({35.5f, 30});
    EXPECT_EQ(k.stored(), std::round(k.stored()));
    EXPECT_NE(k.stored(), 120);
}

TEST(KnobView, AnUnknownIdIsDisabledForGood)
{
    // The id has no knob in the registry, so the view is disabled; making the knob afterwards does
    // not enable it.
    KnobRig k("knobNothing");
    EXPECT_FALSE(k.view.isEnabled());
    {
        std::lock_guard lock(k.rig.hub().mutex);
        k.rig.hub().knobs().makeKnob("knobNothing", 0, 1, 0.5, 0, {}, {});
    }
    k.refresh();
    EXPECT_FALSE(k.view.isEnabled());
}

TEST(KnobView, BipolarOnlyForARangeSymmetricAboutZero)
{
    struct Case {
        double min, max;
        bool bipolar;
    };
    // Only -1..1 is symmetric about zero; -1..2 and 0..1 are not bipolar.
    for (const auto& c : {Case{-1, 1, true}, Case{-1, 2, false}, Case{0, 1, false}}) {
        tv8test::GuiRig rig;
        {
            std::lock_guard lock(rig.hub().mutex);
            rig.hub().knobs().makeKnob("knobTest", c.min, c.max, 0, 0, {}, {});
        }
        KnobView view(rig.ctx, "knobTest", "T", {});
        {
            std::lock_guard lock(rig.hub().mutex);
            view.refresh(rig.hub());
        }
        EXPECT_EQ(props::boolean(view.slider, "bipolar"), c.bipolar) << c.min << ".." << c.max;
    }
    // With the same -1..2 range as the second case, a PlainKnob is still expected to be bipolar,
    // so the symmetry rule belongs to KnobView only.
    PlainKnob plain("P", -1, 2, 0, {}, {}, false);
    EXPECT_TRUE(props::boolean(plain.slider, "bipolar"));
}

TEST(KnobView, CapTooltipIsLabelTwoSpacesValueAndADragClearsIt)
{
    KnobRig k;
    EXPECT_EQ(k.view.slider.getTooltip(), "TEMPO");
    // A 14 px value strip pushes the slider down 14 px and leaves 80 - 14 = 66 px of height.
    k.view.valueHeight = 14;
    k.view.setCap(30, 30, Cap::Mid);
    EXPECT_EQ(k.view.slider.getBounds(), juce::Rectangle<int>(0, 14, 60, 66));
    // The text is cleared so that the next refresh builds it again and sets the tooltip as label,
    // two spaces, value.
    k.view.text = {};
    k.refresh();
    EXPECT_EQ(k.view.slider.getTooltip(), "TEMPO  120");
    tv8test::Gesture g{k.view.slider};
    g.press({30, 30});
    // The press clears the tooltip, and it stays clear after the release until the value changes
    // to 121.
    EXPECT_EQ(k.view.slider.getTooltip(), "");
    g.release({30, 30});
    k.refresh();
    EXPECT_EQ(k.view.slider.getTooltip(), "");
    {
        std::lock_guard lock(k.rig.hub().mutex);
        k.rig.hub().knobs().setKnobById("knobTempo", 121);
    }
    k.refresh();
    EXPECT_EQ(k.view.slider.getTooltip(), "TEMPO  121");
}

TEST(KnobView, RefreshRepaintsOnlyWhenTheTextChangesAndTheTextIsShown)
{
    KnobRig k;
    int repaints = 0;
    k.view.setVisible(true);
    k.view.setCachedComponentImage(new tv8test::RepaintCounter(k.view, repaints));
    // Reset after installing, so that only the refreshes below are counted.
    repaints = 0;
    auto setTempo = [&](double v) {
        std::lock_guard lock(k.rig.hub().mutex);
        k.rig.hub().knobs().setKnobById("knobTempo", v);
    };
    k.refresh();
    EXPECT_EQ(repaints, 0);
    // 120.2 still reads "120", so no repaint is requested; 125 changes the text and requests
    // exactly one.
    setTempo(120.2); // same whole-number text
    k.refresh();
    EXPECT_EQ(repaints, 0);
    setTempo(125);
    k.refresh();
    EXPECT_EQ(repaints, 1);
    // Capped without a value strip only the tooltip shows the text.
    k.view.setCap(30, 30, Cap::Mid);
    setTempo(126);
    k.refresh();
    EXPECT_EQ(k.view.text, "126");
    EXPECT_EQ(k.view.slider.getTooltip(), "TEMPO  126");
    // The counter holds a reference to the local repaints, so it is removed before the test ends.
    k.view.setCachedComponentImage(nullptr);
}

TEST(KnobView, ANonFiniteModelValueLeavesTheKnobWhereItIs)
{
    KnobRig k;
    {
        std::lock_guard lock(k.rig.hub().mutex);
        // A NaN value is ignored: the slider and the text keep 120.
        k.rig.hub().knobs().knob("knobTempo")->value = std::nan("");
    }
    k.refresh();
    EXPECT_EQ(k.view.slider.getValue(), 120);
    EXPECT_EQ(k.view.text, "120");
}

TEST(PlainKnob, LogSkewPutsTheGeometricMeanAtTheMiddle)
{
    PlainKnob freq("FREQ", 20, 20000, 1000, {}, {}, true);
    // The log skew puts the geometric mean at half the travel: sqrt(20 * 20000) = 632.4555.
    EXPECT_NEAR(freq.slider.proportionOfLengthToValue(0.5), 632.4555, 1e-3);
    EXPECT_EQ(freq.slider.getValue(), 1000);
    EXPECT_EQ(freq.slider.getDoubleClickReturnValue(), 1000);
    // With a minimum of 0 the skew factor stays 1.0.
    PlainKnob zero("AMT", 0, 100, 10, {}, {}, true);
    EXPECT_EQ(zero.slider.getSkewFactor(), 1.0);
    EXPECT_FALSE(props::boolean(zero.slider, "bipolar"));
}

TEST(PlainKnob, ShowNeverNotifiesNorMovesAHeldKnob)
{
    std::vector<double> changes;
    PlainKnob knob("GAIN", 0, 1, 0.5, [&](double v) { changes.push_back(v); }, {}, false);
    knob.setBounds(0, 0, 60, 80);
    int repaints = 0;
    knob.setVisible(true);
    knob.setCachedComponentImage(new tv8test::RepaintCounter(knob, repaints));
    repaints = 0;
    // Showing the current value requests no repaint, and show never calls the change callback.
    knob.show(0.5);
    EXPECT_EQ(repaints, 0);
    knob.show(0.25);
    EXPECT_EQ(repaints, 1);
    knob.setCachedComponentImage(nullptr);
    EXPECT_EQ(knob.slider.getValue(), 0.25);
    knob.show(std::nan(""));
    knob.show(INFINITY);
    EXPECT_EQ(knob.slider.getValue(), 0.25);
    EXPECT_TRUE(changes.empty());

    tv8test::Gesture g{knob.slider};
    g.press({30, 30});
    g.drag({48, 30}); // 18 px of 180: +0.1
    ASSERT_EQ(changes.size(), 1u);
    // The drag starts from the 0.25 set by show: 0.25 + 0.1 = 0.35.
    EXPECT_NEAR(changes[0], 0.35, 1e-9);
    // While the knob is held, show does not move it.
    knob.show(0.9);
    EXPECT_NEAR(knob.slider.getValue(), 0.35, 1e-9);
    g.release({48, 30});
    knob.show(0.9);
    EXPECT_EQ(knob.slider.getValue(), 0.9);
    EXPECT_EQ(changes.size(), 1u);
}

TEST(PlainKnob, CapCaptionedAndStripLayouts)
{
    PlainKnob knob("GAIN", 0, 1, 0.5, {}, [](double v) { return juce::String(v, 1); }, false);
    knob.setBounds(0, 0, 70, 80);
    // A 70x80 knob leaves the slider 58 px tall, starting 11 px down.
    EXPECT_EQ(knob.slider.getBounds(), juce::Rectangle<int>(0, 11, 70, 58));
    knob.size = 40;
    knob.resized();
    // With size 40 the slider is centred across the width: (70 - 40) / 2 = 15.
    EXPECT_EQ(knob.slider.getBounds(), juce::Rectangle<int>(15, 0, 40, 40));
    knob.setCap(Cap::DrumMid);
    EXPECT_EQ(knob.slider.getBounds(), juce::Rectangle<int>(3, 15, 65, 65));
    EXPECT_EQ(props::integer(knob.slider, "cap").value_or(-1), static_cast<int>(Cap::DrumMid));
    knob.slider.setValue(0.7, juce::sendNotificationSync);
    // The tooltip value uses the given formatter, which prints one decimal.
    EXPECT_EQ(knob.slider.getTooltip(), "GAIN  0.7");
}
