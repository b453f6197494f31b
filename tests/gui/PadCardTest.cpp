// The character pads on the rig: where a press, a drag and a double click put the two pad
// knobs, the touches around a press, how refresh follows the knobs, and the faded pad of a
// sound that the pad does not reach.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/input/Input.h"
#include "app/transport/Transport.h"
#include "gui/sections/player/PadCard.h"
#include "sounds/SlotSound.h"

using namespace tv8::gui;
using tv8test::Gesture;

namespace {

struct PadRig {
    tv8test::GuiRig rig;
    PadCard card{rig.ctx};
    PadRig()
    {
        // The card is sized to 341 x 246, the size whose pad rectangles the layout test expects.
        // Without the refresh, the pads would not yet show the hub's knob values when a test
        // starts.
        card.setBounds(0, 0, 341, 246);
        card.setVisible(true);
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void refresh()
    {
        // The card reads hub state, so each refresh takes the hub mutex for the whole call.
        std::lock_guard lock(hub().mutex);
        card.refresh(hub(), true);
    }
    // The pads are indexed in card order. The layout test shows that order as TONE, SPACE, MOTION,
    // SHAPE, so pad 0 drives the knobPadTone ids and pad 2 the knobPadMotion ids.
    PadCard::Pad& pad(int i) { return *card.pads[static_cast<std::size_t>(i)]; }
    // The X and Y knob values of pad i.
    std::pair<double, double> knobs(int i)
    {
        std::lock_guard lock(hub().mutex);
        // padKnobId(i, false) is the X knob and padKnobId(i, true) the Y knob. Both are read under
        // one lock, so the pair comes from the same moment.
        return {hub().knobs().knob(tv8::synths::padKnobId(i, false))->value, hub().knobs().knob(tv8::synths::padKnobId(i, true))->value};
    }
    void setKnobs(int i, double x, double y)
    {
        std::lock_guard lock(hub().mutex);
        // Writes the knobs directly, without a gesture or a touch, as automation or a preset
        // would. The pad only sees the change on the next refresh.
        hub().knobs().setKnobById(tv8::synths::padKnobId(i, false), x);
        hub().knobs().setKnobById(tv8::synths::padKnobId(i, true), y);
    }
    bool touched(const std::string& id)
    {
        std::lock_guard lock(hub().mutex);
        // An id is in the touched set only while a gesture holds that knob. A non-zero count means
        // the touch is still open.
        return hub().automation().touched().count(id) > 0;
    }
};

// The field of a 151 x 98 pad is (1, 14, 149, 83): centre (75.5, 55.5), travel 67.5 x 34.5.
constexpr float kCx = 75.5f, kCy = 55.5f;

// Colours equal within the renderer's rounding.
bool near(juce::Colour a, juce::Colour b)
{
    // Each channel may differ by up to 2, enough to absorb the rounding of alpha blending in the
    // snapshots.
    auto d = [](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= 2; };
    return d(a.getAlpha(), b.getAlpha()) && d(a.getRed(), b.getRed()) && d(a.getGreen(), b.getGreen())
           && d(a.getBlue(), b.getBlue());
}

} // namespace

TEST(PadCard, LaysOutFourPadsWithTheirTitlesIdsAndTooltips)
{
    PadRig r;
    // The height does not depend on the width: both 100 and 877 give 246.
    EXPECT_EQ(r.card.heightFor(100), 246);
    EXPECT_EQ(r.card.heightFor(877), 246);
    const juce::Rectangle<int> bounds[] = {{14, 30, 151, 98}, {175, 30, 151, 98}, {14, 136, 151, 98}, {175, 136, 151, 98}};
    const char* ids[][2] = {{"knobPadToneX", "knobPadToneY"}, {"knobPadSpaceX", "knobPadSpaceY"},
                            {"knobPadMotionX", "knobPadMotionY"}, {"knobPadShapeX", "knobPadShapeY"}};
    const char* titles[] = {"TONE", "SPACE", "MOTION", "SHAPE"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        auto& p = r.pad(i);
        EXPECT_EQ(p.getBounds(), bounds[i]);
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(p.getProperties()["autoId"].toString(), ids[i][0]);
        EXPECT_EQ(p.getProperties()["autoId2"].toString(), ids[i][1]);
        EXPECT_EQ(p.getTooltip(),
                  juce::String(titles[i]) + ": drag the dot to move the sound from its preset; double click: back to the preset");
        // square() is relative to the pad. The field starts 14 pixels down, below the title strip,
        // and leaves a 1-pixel border on each side.
        EXPECT_EQ(p.square(), juce::Rectangle<float>(1, 14, 149, 83));
    }
}

TEST(PadCard, APressSendsThePointHeldToTheField)
{
    struct Case {
        const char* name;
        juce::Point<float> at;
        double x, y;
    };
    // Each expected value is the offset from the centre divided by the travel, clamped to -1..1,
    // with Y rising upward. The top-left corner gives (1 - 75.5) / 67.5 = -1.10, clamped to -1,
    // and (55.5 - 14) / 34.5 = 1.20, clamped to 1. The title strip at y 5 likewise clamps Y to 1.
    // Half way gives 33.75 / 67.5 = 0.5 and -17.25 / 34.5 = -0.5.
    const Case cases[] = {
        {"the centre", {kCx, kCy}, 0, 0},
        {"the field's top-left corner", {1, 14}, -1, 1},
        {"the field's bottom-right corner", {150, 97}, 1, -1},
        {"the title strip", {kCx, 5}, 0, 1},
        {"half way right and down", {kCx + 33.75f, kCy + 17.25f}, 0.5, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so knob values and touches from the previous case cannot
        // carry over.
        PadRig r;
        Gesture g(r.pad(2));
        g.press(c.at);
        const auto [x, y] = r.knobs(2);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(r.pad(2).padX, c.x);
        EXPECT_DOUBLE_EQ(r.pad(2).padY, c.y);
        // The press must have marked the rig dirty.
        EXPECT_TRUE(r.rig.takeDirty());
        // The release closes the touch before the rig is destroyed at the end of the iteration.
        g.release(c.at);
    }
}

TEST(PadCard, ADragOutsideKeepsSendingHeldValuesAndTheReleaseEndsTheTouch)
{
    PadRig r;
    auto& pad = r.pad(0);
    Gesture g(pad);
    g.press({kCx, kCy});
    EXPECT_TRUE(pad.held);
    EXPECT_TRUE(r.touched("knobPadToneX"));
    EXPECT_TRUE(r.touched("knobPadToneY"));

    // A point far to the left and below the pad clamps both knobs to -1. The next drag, far right
    // and above, clamps both to +1.
    g.drag({-200, 400});
    EXPECT_EQ(r.knobs(0), std::make_pair(-1.0, -1.0));
    g.drag({500, -300});
    EXPECT_EQ(r.knobs(0), std::make_pair(1.0, 1.0));
    // Every drag event sends, however small the move.
    g.drag({kCx + 0.5f, kCy});
    // Half a pixel right of centre sends 0.5 / 67.5, about 0.0074. There is no threshold below
    // which a move is dropped.
    EXPECT_NEAR(r.knobs(0).first, 0.5 / 67.5, 1e-12);

    g.release({kCx + 0.5f, kCy});
    EXPECT_FALSE(pad.held);
    EXPECT_FALSE(r.touched("knobPadToneX"));
    EXPECT_FALSE(r.touched("knobPadToneY"));
    // After the release a drag sends nothing.
    g.drag({1, 14});
    EXPECT_NEAR(r.knobs(0).first, 0.5 / 67.5, 1e-12);
}

TEST(PadCard, ADoubleClickReturnsBothKnobsAndTheDotToTheCentre)
{
    PadRig r;
    r.setKnobs(2, 0.7, -0.4);
    r.refresh();
    // The click lands well off centre at (20, 20), yet both knobs still return to 0. The reset
    // does not depend on where the double click lands.
    tv8test::doubleClick(r.pad(2), {20, 20});
    EXPECT_EQ(r.knobs(2), std::make_pair(0.0, 0.0));
    EXPECT_EQ(r.pad(2).padX, 0.0);
    EXPECT_EQ(r.pad(2).padY, 0.0);
    // The double click leaves no touch open afterwards.
    EXPECT_FALSE(r.touched("knobPadMotionX"));
}

TEST(PadCard, RefreshFollowsTheKnobsExceptOnAHeldPad)
{
    PadRig r;
    r.setKnobs(3, 0.25, -0.75);
    r.refresh();
    EXPECT_DOUBLE_EQ(r.pad(3).padX, 0.25);
    EXPECT_DOUBLE_EQ(r.pad(3).padY, -0.75);

    Gesture g(r.pad(3));
    g.press({kCx, kCy});
    // While the dot is held, refresh leaves padX and padY at the pressed centre (0, 0) rather than
    // taking the new knob values.
    r.setKnobs(3, 0.9, 0.9); // automation or a preset while the dot is held
    r.refresh();
    EXPECT_EQ(r.pad(3).padX, 0.0);
    EXPECT_EQ(r.pad(3).padY, 0.0);
    g.release({kCx, kCy});
    // Once released, the next refresh picks up the knob values written during the hold.
    r.refresh();
    EXPECT_DOUBLE_EQ(r.pad(3).padX, 0.9);
    EXPECT_DOUBLE_EQ(r.pad(3).padY, 0.9);

    // A clean tick that finds nothing changed repaints nothing.
    int repaints = 0;
    r.pad(3).setCachedComponentImage(new tv8test::RepaintCounter(r.pad(3), repaints));
    // Zeroed after the counter is installed, so only repaints caused by the refreshes below are
    // counted.
    repaints = 0;
    r.refresh();
    EXPECT_EQ(repaints, 0);
    r.setKnobs(3, 0.5, 0.9);
    r.refresh();
    // Changing only X gives exactly one repaint.
    EXPECT_EQ(repaints, 1);
    // Removing the cached image deletes the counter, which refers to the local repaints variable,
    // before that variable goes out of scope.
    r.pad(3).setCachedComponentImage(nullptr);
}

TEST(PadCard, ASoundThePadDoesNotReachFadesItAndItIgnoresPresses)
{
    PadRig r;
    const juce::Colour field(0xffe4e2dd);
    const auto before = tv8test::snapshot(r.pad(0));
    EXPECT_EQ(before.getPixelAt(30, 30), field);
    // Before the fade, the field shows its colour away from the dot, and the dot's colour at the
    // centre.
    EXPECT_EQ(before.getPixelAt(static_cast<int>(kCx), static_cast<int>(kCy)), juce::Colour(0xffcb471d));
    {
        // An engine with no pad map reaches nothing.
        std::lock_guard lock(r.hub().mutex);
        // Only the active slot's engine is changed, and under the hub lock.
        r.hub().slots[static_cast<std::size_t>(r.hub().activeSlot)].sound.engine = "none";
    }
    r.refresh();
    // After the refresh, every one of the four pads is inactive, not just pad 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(r.pad(i).active);
    const auto after = tv8test::snapshot(r.pad(0));
    EXPECT_PRED2(near, after.getPixelAt(30, 30), field.withMultipliedAlpha(0.6f));
    // The grey dot at 0.6 over the field at 0.6, off the cross.
    EXPECT_PRED2(near, after.getPixelAt(static_cast<int>(kCx) + 2, static_cast<int>(kCy) + 2),
                 field.withMultipliedAlpha(0.6f).overlaidWith(juce::Colour(0xff8a857e).withMultipliedAlpha(0.6f)));

    // Clears the dirty flag, so the check below sees only what the gestures on the faded pad did.
    r.rig.takeDirty();
    Gesture g(r.pad(0));
    g.press({1, 14});
    g.drag({150, 97});
    g.release({150, 97});
    tv8test::doubleClick(r.pad(0), {1, 14});
    EXPECT_FALSE(r.pad(0).held);
    EXPECT_FALSE(r.touched("knobPadToneX"));
    EXPECT_FALSE(r.rig.takeDirty());
    // The knobs keep the (0, 0) they had at the start, even after a press and drag across the
    // field and a double click.
    EXPECT_EQ(r.knobs(0), std::make_pair(0.0, 0.0));
}

TEST(PadCard, KnobValuesBeyondThePadShowTheDotAtTheEdge)
{
    PadRig r;
    auto& pad = r.pad(0);
    // Writes the pad's own fields without a refresh, so the snapshot paints these out-of-range
    // values directly.
    pad.padX = 3.0;
    pad.padY = -7.0;
    const auto pic = tv8test::snapshot(pad);
    // The dot's centre at the right and bottom ends of its travel: (143, 90).
    EXPECT_EQ(pic.getPixelAt(143, 90), juce::Colour(0xffcb471d));
    EXPECT_NE(pic.getPixelAt(static_cast<int>(kCx), static_cast<int>(kCy)), juce::Colour(0xffcb471d));
}

TEST(PadCard, APadMovedWhileRecordingWritesItsLanes)
{
    PadRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        // Recording is armed and the sequencer started under one lock, so a pad move writes
        // automation.
        r.hub().input().setRecArmed(true);
        r.hub().conductor().seqPlayClick();
        ASSERT_TRUE(r.hub().transport().seqRunning());
    }
    Gesture g(r.pad(0));
    // The press at the field's top-left corner sends X -1 and Y +1, as in the press cases above.
    g.press({1, 14});
    g.release({1, 14});
    std::lock_guard lock(r.hub().mutex);
    auto& hub = r.hub();
    ASSERT_NE(hub.automation().findLane("knobPadToneX"), nullptr);
    ASSERT_NE(hub.automation().findLane("knobPadToneY"), nullptr);
    const double n = hub.transport().engineState()->playback.currentSequenceNumber;
    // The points are read at one step before the current step index.
    const auto step = static_cast<std::size_t>(hub.transport().engineState()->playback.currentStepIndex) - 1;
    const auto* x = hub.automation().laneData(n, "knobPadToneX");
    const auto* y = hub.automation().laneData(n, "knobPadToneY");
    ASSERT_TRUE(x && y);
    ASSERT_TRUE(x->points[step] && y->points[step]);
    EXPECT_DOUBLE_EQ(*x->points[step], 0.0); // -1 on a -1..1 knob
    // The top of the Y knob's range is stored as 1.0.
    EXPECT_DOUBLE_EQ(*y->points[step], 1.0);
}
