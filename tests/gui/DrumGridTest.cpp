// The drum step grid and the pattern row on the GUI rig, driven by the self-test's harness:
// step clicks, velocity and ECHO SEND drags, M and S, the window shading and the playhead,
// the refresh's copies, and the row's clicks and copy drags; painted cells by pixel probes.
#include <gtest/gtest.h>

#include "GuiRig.h"
#include "app/drums/Drums.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/sections/drums/DrumGrid.h"
#include "gui/sections/drums/DrumPatternRow.h"
#include "selftest/Harness.h"

using namespace tv8::gui;
using tv8::selftest::drag;
using tv8::selftest::mouse;
using tv8test::GuiRig;

namespace {

// Pattern numbers here start at 1: the drum array is indexed kPattern - 1, and the rig picks the
// pattern with bankClick(kPattern).
constexpr int kPattern = 16; // a pattern the tests empty first

// A shown DrumGrid on a fresh GuiRig, set to kPattern with its drums emptied, so each test starts
// with every step off. Members are built in declaration order, so rig and voice exist before the
// grid is built from them.
struct GridRig {
    GuiRig rig;
    // The grid sees later changes to this field: setting it to 4 makes the next refresh(false)
    // repaint in RefreshCopiesTheStepsOnlyOnDirtyTicks.
    int voice = 0;
    DrumGrid grid{rig.ctx, voice};

    GridRig()
    {
        // The tests' geometry comes from this size: steps begin near x 125 and lanes at y 8, 25 px
        // apart, and the tests take the column pitch as (830 - 174) / 15, about 43.73 px.
        grid.setSize(830, 290);
        grid.setVisible(true);
        auto& hub = rig.hub();
        // Hub calls here are made under its mutex, as in each helper below.
        std::lock_guard lock(hub.mutex);
        hub.bankClick(kPattern, false);
        hub.tv8DrumArr()[kPattern - 1]->drums = {};
        // A dirty refresh copies the emptied pattern into the grid's cells; without the flag the
        // steps are not copied.
        refresh(true);
    }

    tv8::app::Tavrin& hub() { return rig.hub(); }
    // With dirty false the grid keeps the steps it copied but still follows the selected voice,
    // the sends and the playhead, as RefreshCopiesTheStepsOnlyOnDirtyTicks and the playhead test
    // show.
    void refresh(bool dirty)
    {
        std::lock_guard lock(hub().mutex);
        grid.refresh(hub(), dirty);
    }
    // The (on, velocity) pair of a step of kPattern as the hub holds it; the tests read a cleared
    // or never-set step as velocity 1.0.
    std::pair<bool, double> state(int lane, int step)
    {
        std::lock_guard lock(hub().mutex);
        return hub().drums().drumStepState(kPattern, lane, step);
    }
    // A point inside the cell of a lane and step: 19 px into the step's column and 12 px into the
    // lane. Lane 2, step 5 gives (144 + 5 * pitch, 70).
    juce::Point<float> stepPoint(int lane, int step) const
    {
        return {125 + grid.columnPitch() * static_cast<float>(step) + 19, 8 + 25.0f * static_cast<float>(lane) + 12};
    }
    // A press with the given modifiers, moves by the offsets, and the release.
    void gesture(juce::Point<float> at, juce::ModifierKeys mods, const std::vector<juce::Point<float>>& moves)
    {
        // Each event carries the press point beside its own position; the fifth argument is true
        // for the drags, and for the release only after moves.
        grid.mouseDown(tv8test::mouseEvent(grid, at, at, 1, false, mods));
        // Every offset counts from the press, not from the previous move: {40, 0} then {8, 0} ends
        // 8 px right of the press.
        for (auto m : moves)
            grid.mouseDrag(tv8test::mouseEvent(grid, at + m, at, 1, true, mods));
        const auto end = moves.empty() ? at : at + moves.back();
        // The release lands where the last move ended, or at the press when there were none, and
        // carries no modifiers.
        grid.mouseUp(tv8test::mouseEvent(grid, end, at, 1, !moves.empty(), juce::ModifierKeys()));
    }
};

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

} // namespace

// A single click on an off step sets it at velocity 1.0 and raises the dirty flag, and a second
// single click leaves it set. After the double click the step is off and reads velocity 1.0 again,
// although 0.4 was set before it.
TEST(DrumGrid, AClickSetsAStepASecondKeepsItADoubleClickClearsIt)
{
    GridRig r;
    const auto p = r.stepPoint(2, 5);
    mouse(r.grid, p, false, false);
    EXPECT_EQ(r.state(2, 5), std::make_pair(true, 1.0));
    EXPECT_TRUE(r.rig.takeDirty());
    mouse(r.grid, p, false, false);
    EXPECT_EQ(r.state(2, 5), std::make_pair(true, 1.0));
    {
        std::lock_guard lock(r.hub().mutex);
        // A velocity other than 1.0, so the check after the double click shows that clearing puts
        // the velocity back as well.
        r.hub().drums().drumSetVelocity(kPattern, 2, 5, 0.4);
    }
    // This call differs from the two before it only in its last argument, true, and is the double
    // click that clears the step.
    mouse(r.grid, p, false, true);
    EXPECT_EQ(r.state(2, 5), std::make_pair(false, 1.0));
    // Nothing else of the lane moved.
    for (int s = 0; s < 16; ++s)
        EXPECT_FALSE(r.state(2, s).first) << s;
}

// Each case runs on a fresh rig and each gesture also drags, so neither the press nor the drag
// with these buttons or modifiers may turn the step on.
TEST(DrumGrid, RightCtrlAndAltClicksNeverSetAStep)
{
    const std::pair<const char*, int> cases[] = {
        {"right", juce::ModifierKeys::rightButtonModifier},
        {"ctrl", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier},
        {"alt", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier},
    };
    for (const auto& [name, mods] : cases) {
        SCOPED_TRACE(name);
        GridRig r;
        r.gesture(r.stepPoint(1, 3), juce::ModifierKeys(mods), {{10, 0}, {40, -30}});
        EXPECT_EQ(r.state(1, 3), std::make_pair(false, 1.0));
    }
}

// Each drag event sets the velocity to its value at the press plus (dx - dy) / 80, so right and up
// raise it, and the result is held between 0.05 and 1. Events within 2 px of the press in x and y
// start no drag, but once a drag has started any later event counts.
TEST(DrumGrid, VelocityDragsCountFromThePress)
{
    struct Case {
        const char* name;
        double start;
        std::vector<juce::Point<float>> moves;
        double velocity;
    };
    // Worked: left and down, -30 gives 0.5 - 0.375 = 0.125, then (-200, 100) gives 0.5 - 300 / 80,
    // held at 0.05; 8 px right of the press after a move of 40 gives 0.5 + 0.1 = 0.6.
    const Case cases[] = {
        {"2 px is no drag", 0.5, {{2, 0}, {0, -2}, {-2, 2}}, 0.5},
        {"3 px right", 0.5, {{3, 0}}, 0.5 + 3.0 / 80},
        {"3 px up", 0.5, {{0, -3}}, 0.5 + 3.0 / 80},
        {"left and down stop at 0.05", 0.5, {{-30, 0}, {-200, 100}}, 0.05},
        {"right and up stop at 1", 0.5, {{100, -200}}, 1.0},
        {"each event from the press, not the last", 0.5, {{40, 0}, {8, 0}}, 0.6},
        {"a 2 px move after the drag started counts", 0.5, {{10, 0}, {2, 0}}, 0.5 + 2.0 / 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridRig r;
        {
            std::lock_guard lock(r.hub().mutex);
            // The step is set beforehand at the case's start velocity, so the gesture only changes
            // its velocity.
            r.hub().drums().drumSetStep(kPattern, 4, 7, true);
            r.hub().drums().drumSetVelocity(kPattern, 4, 7, c.start);
        }
        r.gesture(r.stepPoint(4, 7), kLeft, c.moves);
        EXPECT_TRUE(r.state(4, 7).first);
        EXPECT_DOUBLE_EQ(r.state(4, 7).second, c.velocity);
    }

    // A step set by the same press takes the drag at once.
    GridRig r;
    // The press sets step (0, 0) at 1.0, and the same gesture's 8 px left drag takes 8 / 80 = 0.1
    // off, giving 0.9.
    r.gesture(r.stepPoint(0, 0), kLeft, {{-8, 0}});
    EXPECT_EQ(r.state(0, 0), std::make_pair(true, 0.9));
}

// The drag stays on the pattern it was pressed on, even when a refresh moves the view to another
// pattern in the middle of the gesture.
TEST(DrumGrid, AGestureKeepsThePatternOfItsPress)
{
    GridRig r;
    const auto p = r.stepPoint(3, 3);
    // The press sets step (3, 3) of kPattern at velocity 1.0.
    r.grid.mouseDown(tv8test::mouseEvent(r.grid, p, p, 1, false, kLeft));
    // Playback moves the shown pattern on in the middle of the drag.
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().bankClick(2, false);
    }
    // A dirty refresh after bankClick(2) moves the shown pattern, which the assertion below
    // confirms.
    r.refresh(true);
    ASSERT_EQ(r.grid.viewNum, 2);
    r.grid.mouseDrag(tv8test::mouseEvent(r.grid, p + juce::Point<float>(-16, 0), p, 1, true, kLeft));
    r.grid.mouseUp(tv8test::mouseEvent(r.grid, p, p, 1, true, juce::ModifierKeys()));
    // The -16 px drag gives 1.0 - 16 / 80 = 0.8 on kPattern, and pattern 2's step keeps velocity
    // 1.0.
    EXPECT_EQ(r.state(3, 3), std::make_pair(true, 0.8));
    std::lock_guard lock(r.hub().mutex);
    EXPECT_EQ(r.hub().drums().drumStepState(2, 3, 3).second, 1.0);
}

// From the cases: lane 6's ECHO SEND knob moves 0.01 per pixel up (50 px raise 0.2 to 0.7) and is
// held between 0 and 1. It still answers a press 10 px from its centre but not one 15 px away. M
// and S of lane 0 split between x 28.2 and 28.6.
TEST(DrumGrid, EchoSendKnobsMAndS)
{
    GridRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().drums().drumSetParam(6, "send", 0.2);
    }
    // A refresh without the flag copies the hub's sends into the grid, as it does again before
    // each later gesture.
    r.refresh(false);
    // Lane 6's knob centre: lanes are 25 px apart, hence 19.75 + 25 * 6.
    const juce::Point<float> knob(64.75f, 19.75f + 25 * 6);
    r.gesture(knob, kLeft, {{0, -50}});
    EXPECT_DOUBLE_EQ(r.hub().drums().params()[6].send, 0.7);
    r.refresh(false);
    r.gesture(knob + juce::Point<float>(10, 0), kLeft, {{0, -200}});
    EXPECT_DOUBLE_EQ(r.hub().drums().params()[6].send, 1.0);
    r.refresh(false);
    // Both moves count from the press: 40 px down takes 0.4 off 1.0, then 500 px down holds it at
    // 0.
    r.gesture(knob, kLeft, {{0, 40}, {0, 500}});
    EXPECT_DOUBLE_EQ(r.hub().drums().params()[6].send, 0.0);
    // 15 px from the centre is no knob press.
    r.gesture(knob + juce::Point<float>(15, 0), kLeft, {{0, -50}});
    // Had the press taken the knob, 50 px up would have raised the send to 0.5.
    EXPECT_DOUBLE_EQ(r.hub().drums().params()[6].send, 0.0);

    struct Case {
        float x, y;
        bool mute, solo;
    };
    // Each case runs on a fresh rig, so a toggle from one press does not carry into the next; (18,
    // 9.5) and (50, 20) hit neither button.
    const Case cases[] = {
        {8, 20, true, false}, {28.2f, 20, true, false}, {28.6f, 20, false, true}, {48, 30.5f, false, true},
        {18, 9.5f, false, false}, {50, 20, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(juce::String(c.x) + ", " + juce::String(c.y));
        GridRig m;
        mouse(m.grid, {c.x, c.y}, false, false);
        EXPECT_EQ(m.hub().drums().mutes()[0], c.mute);
        EXPECT_EQ(m.hub().drums().solos()[0], c.solo);
    }
}

// A press above y 8 or left of the step area sets nothing, and a press below the last lane falls
// to lane 10. The last step accepts presses up to 40 px past its column start.
TEST(DrumGrid, LanesAndTheStepAreaByPosition)
{
    struct Case {
        const char* name;
        float x, y;
        int lane, step; // lane -1: the press sets nothing
    };
    // The column pitch at the 830 px width, 656 / 15 ≈ 43.73 px; a press at x 123.5, left of 125,
    // still lands on step 0.
    const float c = (830.0f - 174) / 15;
    const Case cases[] = {
        {"below the last lane is RD", 130, 285, 10, 0},
        {"above the lanes", 130, 7.4f, -1, 0},
        {"left of the steps", 122.9f, 20, -1, 0},
        {"the steps' left edge", 123.5f, 20, 0, 0},
        {"the last step's slack", 125 + 15 * c + 39.9f, 20, 0, 15},
        {"right of the slack", 125 + 15 * c + 40.5f, 20, -1, 0},
        {"lane 1, step 6", 125 + 5 * c + 0.1f, 40, 1, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GridRig r;
        mouse(r.grid, {k.x, k.y}, false, false);
        // Every set step of all 11 lanes and 16 steps is collected, so a press that set a second
        // step or the wrong one fails as well.
        std::vector<std::pair<int, int>> set;
        for (int lane = 0; lane < 11; ++lane)
            for (int step = 0; step < 16; ++step)
                if (r.state(lane, step).first)
                    set.emplace_back(lane, step);
        if (k.lane < 0)
            EXPECT_TRUE(set.empty());
        else
            EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{k.lane, k.step}}));
    }
}

// Without the dirty flag a refresh leaves the copied steps as they were and repaints nothing that
// did not change; with it the new step is copied and the grid repaints once.
TEST(DrumGrid, RefreshCopiesTheStepsOnlyOnDirtyTicks)
{
    GridRig r;
    int repaints = 0;
    // The counter becomes the grid's cached image and counts each repaint asked of it.
    r.grid.setCachedComponentImage(new tv8test::RepaintCounter(r.grid, repaints));
    repaints = 0; // installing it repaints once
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().drums().drumSetStep(kPattern, 1, 1, true);
    }
    r.refresh(false);
    EXPECT_FALSE(r.grid.cells[1][1].on);
    EXPECT_EQ(repaints, 0);
    r.refresh(true);
    EXPECT_TRUE(r.grid.cells[1][1].on);
    EXPECT_EQ(repaints, 1);

    // Without the flag: the selected voice and the sends repaint, nothing else does.
    r.refresh(false);
    EXPECT_EQ(repaints, 1);
    // The grid reads this field on each refresh, so a new selected voice repaints without the
    // flag.
    r.voice = 4;
    r.refresh(false);
    EXPECT_EQ(repaints, 2);
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().drums().drumSetParam(9, "send", 0.5);
    }
    r.refresh(false);
    EXPECT_EQ(repaints, 3);
    // The send is copied on that same flagless tick.
    EXPECT_EQ(r.grid.sends[9], 0.5);
    // The grid owns the counter; removing it here drops it while repaints, declared after r and so
    // destroyed before it, still exists.
    r.grid.setCachedComponentImage(nullptr);
}

// The playhead column is the engine's step within the pattern's window. It is -1 when stopped,
// when the window has no step, or when another pattern plays and the view does not follow it.
TEST(DrumGrid, ThePlayheadShowsOnlyOnTheShownPatternWhilePlaying)
{
    GridRig r;
    EXPECT_EQ(r.grid.playColumn, -1);
    auto& hub = r.hub();
    {
        std::lock_guard lock(hub.mutex);
        hub.startSequencer();
        {
            // The engine state is copied, changed and put back as a whole.
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.currentSequenceNumber = kPattern;
            es.playback.n = 5;
            hub.transport().putEngineState(es);
        }
        hub.renderAll();
    }
    r.refresh(true);
    EXPECT_EQ(r.grid.playColumn, 5);
    {
        std::lock_guard lock(hub.mutex);
        hub.tv8DrumArr()[kPattern - 1]->start = 13;
        hub.tv8DrumArr()[kPattern - 1]->length = 8;
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.n = 5; // the sixth step of the window: 13 14 15 16 1 2
            hub.transport().putEngineState(es);
        }
    }
    // A refresh without the flag is enough: the playhead is followed on every tick.
    r.refresh(false);
    // The sixth step of the window is step 2, so column 1.
    EXPECT_EQ(r.grid.playColumn, 1);
    {
        std::lock_guard lock(hub.mutex);
        hub.tv8DrumArr()[kPattern - 1]->length = 0; // a window with no step
    }
    r.refresh(false);
    EXPECT_EQ(r.grid.playColumn, -1);
    {
        std::lock_guard lock(hub.mutex);
        hub.tv8DrumArr()[kPattern - 1]->length = 16;
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.currentSequenceNumber = 3; // the view follows it there
            hub.transport().putEngineState(es);
        }
    }
    r.refresh(false);
    // With drum sync on, as it is at start, the view follows the playing pattern 3, and n = 5
    // there is column 5.
    EXPECT_EQ(r.grid.viewNum, 3);
    EXPECT_EQ(r.grid.playColumn, 5);
    {
        std::lock_guard lock(hub.mutex);
        hub.transport().putDrumSync(false); // the picked pattern stays in view while another plays
    }
    r.refresh(false);
    EXPECT_EQ(r.grid.viewNum, kPattern);
    // Pattern 3 plays while 16 is shown, so no column is lit.
    EXPECT_EQ(r.grid.playColumn, -1);
    {
        std::lock_guard lock(hub.mutex);
        // Stopped under the lock before the rig goes.
        hub.stopSequencer();
    }
}

// Records the areas the grid asks to repaint, offscreen too.
struct AreaLog : juce::CachedComponentImage {
    std::vector<juce::Rectangle<int>>& areas;
    explicit AreaLog(std::vector<juce::Rectangle<int>>& a) : areas(a) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({0, 0, 1 << 20, 1 << 20});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& r) override
    {
        areas.push_back(r);
        return true;
    }
    void releaseResources() override {}
};

// A playhead step from column 2 to 3 asks for exactly two repaints, the old column first and then
// the new. Each covers its column's strip, from 2 px left of it, 42 wide and 275 tall from y 8,
// and is under 50 px wide.
TEST(DrumGrid, AMovingPlayheadRepaintsOnlyItsTwoColumns)
{
    GridRig r;
    auto& hub = r.hub();
    {
        std::lock_guard lock(hub.mutex);
        hub.startSequencer();
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.currentSequenceNumber = kPattern;
            es.playback.n = 2;
            hub.transport().putEngineState(es);
        }
        hub.renderAll();
    }
    r.refresh(true);
    std::vector<juce::Rectangle<int>> areas;
    r.grid.setCachedComponentImage(new AreaLog(areas));
    // Installing the log may itself invalidate; only the areas from the playhead's move are kept.
    areas.clear();
    {
        std::lock_guard lock(hub.mutex);
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.n = 3;
            hub.transport().putEngineState(es);
        }
    }
    r.refresh(false);
    const float c = r.grid.columnPitch();
    ASSERT_EQ(areas.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const float x = 125 + c * static_cast<float>(2 + k) - 2;
        // The strip is rounded outward to whole pixels before the containment check.
        EXPECT_TRUE(areas[static_cast<size_t>(k)].contains(juce::Rectangle<float>(x, 8, 42, 275).getSmallestIntegerContainer()))
            << areas[static_cast<size_t>(k)].toString();
        EXPECT_LT(areas[static_cast<size_t>(k)].getWidth(), 50);
    }
    // Removed while areas still exists, as the grid owns the log and areas is destroyed before r.
    r.grid.setCachedComponentImage(nullptr);
    // The cached picture follows the model: a step set while playing is painted amber.
    {
        std::lock_guard lock(hub.mutex);
        hub.drums().drumSetStep(kPattern, 4, 9, true);
        hub.stopSequencer();
    }
    r.refresh(true);
    const auto at = r.stepPoint(4, 9).toInt();
    // 4 px above the probe point shows the on colour checked at 441.
    EXPECT_EQ(tv8test::snapshot(r.grid).getPixelAt(at.x, at.y - 4), juce::Colour(0xffe7a23a));
}

// Two set steps, one at velocity 0.5 and one at NaN, a muted lane 2, a soloed lane 3, and a window
// from step 13 for 8 steps, probed by pixels before and during playback.
TEST(DrumGrid, PaintsCellsShadingButtonsAndThePlayhead)
{
    GridRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        auto& hub = r.hub();
        hub.drums().drumSetStep(kPattern, 0, 0, true);
        hub.drums().drumSetVelocity(kPattern, 0, 0, 0.5);
        hub.drums().drumSetStep(kPattern, 1, 13, true);
        hub.drums().drumSetVelocity(kPattern, 1, 13, std::nan(""));
        hub.drums().drumToggleMute(2);
        hub.drums().drumToggleSolo(3);
        hub.tv8DrumArr()[kPattern - 1]->start = 13;
        hub.tv8DrumArr()[kPattern - 1]->length = 8;
    }
    r.refresh(true);
    const auto img = tv8test::snapshot(r.grid);
    const float c = r.grid.columnPitch();
    // Rows count from y 11, 3 px below stepPoint's lane top of 8, so dy is taken from there.
    auto cellAt = [&](int lane, int step, float dx, float dy) {
        return img.getPixelAt(static_cast<int>(125 + c * static_cast<float>(step) + dx), static_cast<int>(11 + 25 * lane + dy));
    };
    // Step 1 of lane 0: amber, its bar 16 px of 32 at velocity 0.5.
    EXPECT_EQ(cellAt(0, 0, 19, 6), juce::Colour(0xffe7a23a));
    // At 15 px down, the 16 px bar shows its darker colour 10 px into the cell, and the on colour
    // shows 25 px in.
    EXPECT_EQ(cellAt(0, 0, 10, 15), juce::Colour(0xffe0902a));
    EXPECT_EQ(cellAt(0, 0, 25, 15), juce::Colour(0xffe7a23a));
    // A velocity that is not a number draws the shortest bar.
    EXPECT_EQ(cellAt(1, 13, 4.5f, 15), juce::Colour(0xffe0902a));
    EXPECT_EQ(cellAt(1, 13, 8, 15), juce::Colour(0xffe7a23a));
    // Off cells: light on steps 1-4 and 9-12, darker on 5-8 and 13-16; steps 5-12 shaded.
    const auto shade = [](juce::Colour under) { return under.overlaidWith(juce::Colour(0xffd3cec4).withAlpha(0.65f)); };
    // Start 13 and length 8 make the window steps 13-16 and 1-4, so indices 4-11 are shaded: 1 and
    // 13 are plain, 4, 8 and 11 are shaded over their light or dark ground, and 12 is plain dark.
    const std::pair<int, juce::Colour> off[] = {
        {1, juce::Colour(0xfffbfaf7)},        {13, juce::Colour(0xfff1eee8)},
        {4, shade(juce::Colour(0xfff1eee8))}, {8, shade(juce::Colour(0xfffbfaf7))},
        {11, shade(juce::Colour(0xfffbfaf7))}, {12, juce::Colour(0xfff1eee8)},
    };
    for (const auto& [step, colour] : off) {
        const auto got = cellAt(5, step, 19, 9);
        // Blends are compared within 3 in the summed channel differences, allowing for rounding.
        EXPECT_LE(std::abs(got.getRed() - colour.getRed()) + std::abs(got.getGreen() - colour.getGreen())
                      + std::abs(got.getBlue() - colour.getBlue()),
                  3)
            << "step " << step + 1 << " " << got.toDisplayString(true);
    }
    // Lit M and S.
    EXPECT_EQ(img.getPixelAt(11, 8 + 25 * 2 + 6), juce::Colour(0xff65635f));
    EXPECT_EQ(img.getPixelAt(32, 8 + 25 * 3 + 6), juce::Colour(0xff65635f));
    EXPECT_NE(img.getPixelAt(11, 8 + 25 * 3 + 6), juce::Colour(0xff65635f));

    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().startSequencer();
        {
            tv8::seq::EngineState es = *r.hub().transport().engineState();
            es.playback.currentSequenceNumber = kPattern;
            es.playback.n = 0;
            r.hub().transport().putEngineState(es);
        }
    }
    r.refresh(false);
    // n = 0 is the window's first step, step 13, so column 12.
    ASSERT_EQ(r.grid.playColumn, 12);
    const auto lit = tv8test::snapshot(r.grid);
    // The playhead's tint is 30 % of the on colour over the dark ground of step 13.
    const auto want = juce::Colour(0xfff1eee8).overlaidWith(juce::Colour(0xffe7a23a).withAlpha(0.3f));
    const auto got = lit.getPixelAt(static_cast<int>(125 + c * 12 + 19), 11 + 25 * 5 + 9);
    EXPECT_LE(std::abs(got.getRed() - want.getRed()) + std::abs(got.getGreen() - want.getGreen())
                  + std::abs(got.getBlue() - want.getBlue()),
              3)
        << got.toDisplayString(true);
    std::lock_guard lock(r.hub().mutex);
    r.hub().stopSequencer();
}

// ------ Pattern row

namespace {

// A shown pattern row on a fresh GuiRig, refreshed once under the lock.
struct RowRig {
    GuiRig rig;
    DrumPatternRow row{rig.ctx};
    RowRig()
    {
        row.setSize(431, 26);
        row.setVisible(true);
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void refresh()
    {
        std::lock_guard lock(hub().mutex);
        row.refresh(hub());
    }
    // The cell index is 0-based: cell(n) is pattern n + 1.
    juce::Point<float> cell(int n) const { return row.cellCentre(n); }
    // Each lane's 16 steps as x or ., each lane closed by |; a null lane adds only |, and a
    // pattern with no lanes gives an empty string.
    std::string drumsOf(int pattern)
    {
        std::lock_guard lock(hub().mutex);
        std::string s;
        for (const auto& lane : hub().tv8DrumArr()[static_cast<size_t>(pattern - 1)]->drums) {
            for (int j = 0; lane && j < 16; ++j)
                s += lane->pattern[static_cast<size_t>(j)] ? 'x' : '.';
            s += '|';
        }
        return s;
    }
};

} // namespace

TEST(DrumPatternRow, DraggingACellCopiesItsDrumsOntoAnother)
{
    RowRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        // Pattern 7 is emptied and pattern 3 gets a step, so the two differ until a copy.
        r.hub().tv8DrumArr()[6]->drums = {};
        r.hub().drums().drumSetStep(3, 5, 9, true);
    }
    const auto three = r.drumsOf(3);
    ASSERT_NE(r.drumsOf(7), three);
    struct Case {
        const char* name;
        juce::Point<float> to;
        bool copies;
    };
    // All cases run on one rig, and only the last copies, so each earlier drag must leave pattern
    // 7 as it was: onto the source, off the row, or within 5 px of the press, nothing is copied.
    const Case cases[] = {
        {"onto the source", r.cell(2) + juce::Point<float>(8, 0), false},
        {"13 px below the row", r.cell(6) + juce::Point<float>(0, 13 + 13), false},
        {"13 px above the row", r.cell(6) + juce::Point<float>(0, -13 - 13), false},
        {"5 px is a click", r.cell(2) + juce::Point<float>(5, 0), false},
        {"onto pattern 7", r.cell(6) + juce::Point<float>(0, 11), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drag(r.row, r.cell(2), c.to);
        // Pattern 7 equals pattern 3 only after the last case.
        EXPECT_EQ(r.drumsOf(7) == three, c.copies);
        // The row leaves its dragging state after every release, whether or not a copy was made.
        EXPECT_FALSE(r.row.dragging);
    }
}

// A click sets the editing pattern from the cell (cell 4 is pattern 5), and it also shows the set
// that plays.
TEST(DrumPatternRow, AClickPicksThePatternOfThePlayingSet)
{
    RowRig r;
    mouse(r.row, r.cell(4), false, false);
    EXPECT_EQ(r.hub().editingSeq, 5);

    // While CAPTURED plays, the click goes to the set row of CAPTURED.
    {
        std::lock_guard lock(r.hub().mutex);
        // Only src changes, so CAPTURED plays while the view stays where it was.
        auto& sets = r.hub().sets().tv8Sets(r.hub().slots[0]);
        sets.src = "cap";
    }
    r.refresh();
    // The refresh reads the playing set into the row: index 1 for "cap".
    EXPECT_EQ(r.row.setIndex, 1);
    mouse(r.row, r.cell(8), false, false);
    EXPECT_EQ(r.hub().editingSeq, 9);
    EXPECT_EQ(r.hub().slots[0].sets->src, "cap");
    EXPECT_EQ(r.hub().slots[0].sets->view, "cap");

    // Back on ORIGINAL through a click while ORIGINAL plays.
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().slots[0].sets->src = "orig";
    }
    r.refresh();
    mouse(r.row, r.cell(1), false, false);
    EXPECT_EQ(r.hub().editingSeq, 2);
    EXPECT_EQ(r.hub().slots[0].sets->src, "orig");
    EXPECT_EQ(r.hub().slots[0].sets->view, "orig");
}

// A refresh repaints the row only when a cell's selected or playing mark changes.
TEST(DrumPatternRow, MarksRepaintTheRowOnlyWhenOneChanges)
{
    RowRig r;
    int repaints = 0;
    r.row.setCachedComponentImage(new tv8test::RepaintCounter(r.row, repaints));
    repaints = 0; // installing it repaints once
    r.refresh();
    EXPECT_EQ(repaints, 0);
    // At start pattern 1 is both the selected and the playing cell.
    EXPECT_TRUE(r.row.cells[0].selected);
    EXPECT_TRUE(r.row.cells[0].playing);
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().bankClick(4, false);
    }
    r.refresh();
    // Picking pattern 4 moves the selected mark from cell 0 to cell 3: one repaint.
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(r.row.cells[3].selected);
    EXPECT_FALSE(r.row.cells[0].selected);
    r.refresh();
    // The same state again asks for no repaint.
    EXPECT_EQ(repaints, 1);
    // Removed while repaints, declared after r, is still alive, as the row owns the counter.
    r.row.setCachedComponentImage(nullptr);
}

TEST(DrumPatternRow, PaintsTheSetColourTheSelectedCellAndThePlayingDot)
{
    RowRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().bankClick(3, false);
    }
    r.refresh();
    const auto img = tv8test::snapshot(r.row);
    // Selected cell 3: solid ORIGINAL colour with a white number; the playing dot at its corner.
    const auto c3 = r.cell(2);
    // 7 px left of cell 3's centre lies in its solid fill of the ORIGINAL colour.
    EXPECT_EQ(img.getPixelAt(static_cast<int>(c3.x) - 7, static_cast<int>(c3.y)), juce::Colour(0xffcb471d));
    // The number is ink of another colour in the 10 × 14 box around the centre.
    EXPECT_TRUE(tv8test::anyInk(img, juce::Rectangle<int>(static_cast<int>(c3.x) - 5, 6, 10, 14), juce::Colour(0xffcb471d)));
    const auto dot = c3 + juce::Point<float>(8.75f, -8.75f);
    // The playing dot, sampled 1 px below the point 8.75 px right of and above the centre.
    EXPECT_EQ(img.getPixelAt(static_cast<int>(dot.x), static_cast<int>(dot.y) + 1), juce::Colour(0xffff8c00));
    // An unselected cell: a faint wash inside its ring.
    const auto c9 = r.cell(8);
    const auto wash = img.getPixelAt(static_cast<int>(c9.x) - 7, static_cast<int>(c9.y));
    EXPECT_NE(wash, juce::Colour(0xffcb471d));
    // An unselected cell is neither the solid set colour nor fully transparent.
    EXPECT_GT(wash.getAlpha(), 0);

    // BUILD's colour while BUILD plays.
    {
        std::lock_guard lock(r.hub().mutex);
        auto& sets = r.hub().sets().tv8Sets(r.hub().slots[0]);
        sets.src = "build";
        // Both src and view are set, so BUILD both plays and is shown.
        sets.view = "build";
    }
    r.refresh();
    const auto build = tv8test::snapshot(r.row);
    EXPECT_EQ(build.getPixelAt(static_cast<int>(c3.x) - 7, static_cast<int>(c3.y)), juce::Colour(0xff6986cf));
}
