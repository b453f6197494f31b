// The velocity strip: folding and opening, the step and value at a point, VEL gestures
// checked on the hub, the double click's full velocity and its hint, and the bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

// Builds a roll view and a velocity strip on one GUI rig: the roll fills the top 188 px, and the
// strip takes the 57 px below it, both 816 px wide. Notes go into the hub's roll pattern under the
// hub's mutex. The roll is then refreshed so the strip can see them. The tests send mouse events
// straight into the strip and check its open state, hint, hover step, cursor, the notes'
// velocities and the pattern's undo list. xOf turns a step into an x position using a 34 px left
// margin and the roll's step width.
struct VelRig {
    tv8test::GuiRig rig;
    RollView roll{rig.ctx};
    // The strip is built from the roll, which is declared first and so is constructed first;
    // members initialise in declaration order.
    VelView vel{rig.ctx, roll};
    // Counts calls to onToggle, which the constructor hooks up.
    int toggles = 0;

    VelRig()
    {
        roll.setBounds(0, 0, 816, 188);
        vel.setBounds(0, 188, 816, 57);
        vel.onToggle = [this] { ++toggles; };
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    tv8::model::Pattern& shown() { return hub().rollSeq(); }
    void refresh()
    {
        // The roll reads the hub, so the refresh holds the hub's mutex.
        std::lock_guard lock(hub().mutex);
        roll.refresh(hub(), true);
    }
    std::shared_ptr<Note> add(double s, double l, double p, double v)
    {
        std::lock_guard lock(hub().mutex);
        // The fourth value is the velocity that tests read back as n->v; returning the shared
        // pointer lets a test see the velocity the strip writes later.
        auto n = std::make_shared<Note>(Note{s, l, p, v, 0, false, false});
        tv8::app::tv8PutNote(shown(), n);
        return n;
    }
    // The step width is (816 - 34) / 16 = 48.875, so step 2.5 lands at 34 + 122.19 = 156.19.
    float xOf(double step) const { return static_cast<float>(34 + step * roll.stepWidth()); }
    void press(float x, float y)
    {
        vel.mouseDown(tv8test::mouseEvent(vel, {x, y}, {x, y}, 1, false));
    }
};

} // namespace

TEST(VelView, APressOnTheFoldedStripOnlyOpensItAndTheLabelToggles)
{
    VelRig v;
    const auto n = v.add(2, 1, 60, 0.5);
    v.refresh();
    // This press falls inside the note's step while the strip is folded.
    v.press(v.xOf(2.5), 30);
    EXPECT_TRUE(v.vel.open);
    EXPECT_EQ(v.toggles, 1);
    EXPECT_FALSE(v.vel.dragging);
    EXPECT_EQ(n->v, 0.5) << "the opening press changes no velocity";
    // Once open, the strip shows the up-down cursor used for dragging velocities.
    EXPECT_EQ(v.vel.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));

    v.press(v.xOf(2.5), 30);
    EXPECT_TRUE(v.vel.dragging) << "a second press starts a drag";
    v.vel.mouseUp(tv8test::mouseEvent(v.vel, {v.xOf(2.5), 30}, {v.xOf(2.5), 30}, 1, false, {}));

    // x = 10 lies in the 34 px margin left of step 0, and a press there folds the strip again.
    v.press(10, 30);
    EXPECT_FALSE(v.vel.open);
    EXPECT_EQ(v.vel.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    v.press(10, 30);
    EXPECT_TRUE(v.vel.open);
    // Three toggles: open, fold, open. The press that started a drag did not toggle.
    EXPECT_EQ(v.toggles, 3);
}

TEST(VelView, StepAndValueAtAPoint)
{
    VelRig v;
    struct Case {
        double x;
        int step;
    };
    // 34 + 48.875 * 3.99 falls just short of step 4's edge, so it is step 3. x = 0 clamps to step
    // 0 and x = 900 clamps to the last step, 15.
    for (const Case& c : {Case{0, 0}, Case{34 + 48.875 * 3.99, 3}, Case{34 + 48.875 * 4, 4}, Case{900, 15}})
        EXPECT_EQ(v.vel.stepAt(c.x), c.step) << c.x;
    struct Value {
        double y;
        double value;
    };
    // h = 57: 1 - (y - 1) / 55.
    for (const Value& c : {Value{-20, 1}, Value{1, 1}, Value{56, 0}, Value{200, 0}, Value{28.5, 0.5}})
        EXPECT_EQ(v.vel.valueAt(c.y), c.value) << c.y;
}

TEST(VelView, ADragIsOneVelGestureAndAChordMovesTogether)
{
    VelRig v;
    const auto a = v.add(3, 1, 60, 0.5);
    // a starts at 3 and b at 3.5, so both lie in step 3 and move as one chord. c at step 7 stays
    // at 0.5.
    const auto b = v.add(3.5, 1, 64, 0.5);
    const auto c = v.add(7, 1, 67, 0.5);
    v.refresh();
    v.vel.open = true;
    tv8test::Gesture g(v.vel);
    g.press({v.xOf(3.2), 30});
    // At y = 30 the value is 1 - 29 / 55 ≈ 0.4727, and 0.4727 * 127 ≈ 60.03 rounds to "vel 60".
    EXPECT_EQ(v.vel.hint, "vel " + juce::String(static_cast<int>(std::nearbyint((1 - 29 / 55.0) * 127))));
    // Dragging to the top row sets the chord at step 3 to full velocity.
    g.drag({v.xOf(3.4), 1});
    EXPECT_EQ(v.vel.hint, "vel 127");
    g.drag({v.xOf(10.5), 1}); // no note starts at step 10
    // Over a step where no note starts, the hint clears but hoverStep still follows the pointer.
    EXPECT_TRUE(v.vel.hint.isEmpty());
    EXPECT_EQ(v.vel.hoverStep, 10);
    g.release({v.xOf(10.5), 1});
    EXPECT_FALSE(v.vel.dragging);
    EXPECT_TRUE(v.vel.hint.isEmpty());
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, 1);
    EXPECT_EQ(c->v, 0.5);
    auto& p = v.shown();
    ASSERT_TRUE(p.xf);
    // The whole press, drag and release leaves a single entry on the pattern's undo list.
    EXPECT_EQ(p.xf->undo.size(), 1u) << "one step for the drag";
    // After release the hub's edit holds no open VEL gesture.
    EXPECT_FALSE(v.hub().edit().velGesture());
}

TEST(VelView, ADoubleClickSetsFullVelocityAndShowsItsHintFor900ms)
{
    VelRig v;
    const auto a = v.add(5, 1, 60, 0.2);
    // Two notes start at step 5, so the double click reaches both.
    const auto b = v.add(5, 1, 64, 0.3);
    v.refresh();
    v.vel.open = true;
    // A loaded machine may pump late but never fires the timer early: time how long the
    // hint stays rather than probing it at fixed moments, from before the click, since the
    // click and the checks after it can take a while on a loaded machine.
    const auto shown = juce::Time::getMillisecondCounterHiRes();
    tv8test::doubleClick(v.vel, {v.xOf(5.5), 50});
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, 1);
    EXPECT_EQ(v.vel.hint, "vel 127");
    // Pump in 10 ms slices until the hint clears, giving up after 5 s.
    while (v.vel.hint.isNotEmpty() && juce::Time::getMillisecondCounterHiRes() - shown < 5000)
        tv8test::pump(10);
    const double stayed = juce::Time::getMillisecondCounterHiRes() - shown;
    EXPECT_TRUE(v.vel.hint.isEmpty());
    // 850 ms leaves some slack under the 900 ms hint.
    EXPECT_GE(stayed, 850.0);
}

TEST(VelView, BarsHintBoxAndBadVelocities)
{
    VelRig v;
    v.add(0, 4, 60, 1);                                  // a long note: one step wide
    v.add(15, 1, 62, std::numeric_limits<double>::quiet_NaN()); // skipped
    v.refresh();
    v.vel.open = true;
    const auto img = tv8test::snapshot(v.vel);
    // The strip's background colour; anything else counts as ink in the probes.
    const juce::Colour back(0xffe9eaec);
    const double sw = v.roll.stepWidth();
    // 2×2 probe at y = 40 in the middle of step 0.
    EXPECT_TRUE(tv8test::anyInk(img, {static_cast<int>(34 + 0.5 * sw), 40, 2, 2}, back)) << "the bar";
    // The note is four steps long, yet its bar covers only step 0.
    EXPECT_FALSE(tv8test::anyInk(img, {static_cast<int>(34 + 1.5 * sw), 40, 2, 2}, back)) << "at most one step";
    EXPECT_FALSE(tv8test::anyInk(img, {static_cast<int>(34 + 15.5 * sw), 40, 2, 2}, back)) << "no bar for NaN";

    // Near the right edge the hint box goes left of the step.
    v.vel.hoverStep = 15;
    v.vel.hint = "vel 64";
    const auto hinted = tv8test::snapshot(v.vel);
    // With hoverStep 15 the white box sits 10 px left of step 15's left edge.
    EXPECT_EQ(hinted.getPixelAt(static_cast<int>(34 + 15 * sw - 10), 5), juce::Colours::white);
    v.vel.hoverStep = 2;
    const auto right = tv8test::snapshot(v.vel);
    // With hoverStep 2 the box sits right of the step, 10 px past step 3's left edge.
    EXPECT_EQ(right.getPixelAt(static_cast<int>(34 + 3 * sw + 10), 5), juce::Colours::white);
}
