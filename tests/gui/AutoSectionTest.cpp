// The Automation panel on the rig: the strip and its armed text, the rows per LOOP-range
// pattern and how they share the viewport, folding and removing lanes, painting values
// with the readout, the default on a double click, the row menu, presses that outlive a
// rebuild, the accessors the self-test reads, and pixel probes of heads, bars, dots and
// the playhead.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "app/automation/Automation.h"
#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "gui/sections/automation/AutoSection.h"

using namespace tv8::gui;
using tv8test::Gesture;

namespace {

// Counts the layouts a lane-count change asks of the panel's parent.
struct Parent : juce::Component {
    // Bumped on every resized call, so a test can count the layouts the panel asks of its parent.
    int layouts = 0;
    void resized() override { ++layouts; }
};

// Puts an AutoSection inside a Parent on a fresh GuiRig and records the lanes view's menus instead
// of opening them. Each test builds its own rig, so no state carries between tests.
struct AutoRig {
    tv8test::GuiRig rig;
    Parent parent;
    AutoSection panel{rig.ctx};
    // Each menu the lanes view asked to present, with its result callback, in the order asked.
    // Calling the callback with an item id acts as if that item were picked, and 0 acts as a
    // dismissal.
    std::vector<std::pair<juce::PopupMenu, std::function<void(int)>>> menus;

    AutoRig()
    {
        // The parent is sized before the panel is added, so the panel's own layout runs inside a
        // parent that already has its final size.
        parent.setBounds(0, 0, 600, 1700);
        parent.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 502, 1669); // the viewport is 448 x 1577 at (41, 82)
        // Replacing the presenter keeps popups off screen, so menus can be read and answered in
        // the test.
        panel.lanes->presentMenu = [this](const juce::PopupMenu& m, std::function<void(int)> f) {
            menus.push_back({m, std::move(f)});
        };
        // Copies the hub's state into the panel once, so every test starts from a built panel with
        // no lanes.
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    LanesView& lanes() { return *panel.lanes; }
    // Runs f with the hub's mutex held and returns what f returns. The tests' hub reads and writes
    // all go through this or through refresh, so none of them touch the hub unlocked.
    template <typename F>
    auto locked(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        return f(hub());
    }
    // The dirty flag is passed straight to the panel. The playhead probe passes false to refresh
    // after changing only the engine state.
    void refresh(bool dirty = true)
    {
        locked([&](auto& h) { panel.refresh(h, dirty); });
    }
    // All ids are added under one lock, then the panel is rebuilt once.
    void addLanes(std::initializer_list<const char*> ids)
    {
        locked([&](auto& h) {
            for (const char* id : ids)
                h.automation().addAutomationLane(id);
        });
        refresh();
    }
    // The loop range decides which patterns get a row in each lane, for example 2..4 gives rows
    // P2, P3 and P4.
    void loop(int a, int b)
    {
        locked([&](auto& h) { h.selection().setLoopRange(a, b); });
        refresh();
    }
    // The point of pattern n, step s of a lane, if set.
    std::optional<double> point(const char* id, int n, int s)
    {
        // A missing lane-data block for pattern n gives nullopt, the same as an unset step inside
        // an existing block.
        return locked([&](auto& h) -> std::optional<double> {
            const auto* d = h.automation().laneData(n, id);
            return d ? d->points[static_cast<std::size_t>(s)] : std::nullopt;
        });
    }
    // The centre of step s in the lanes view, at height fraction v of row r.
    juce::Point<float> at(juce::Rectangle<int> row, int s, double v)
    {
        // Steps start at x 170 and each is stepWidth wide. The row is inset 4 px at the top and
        // bottom, so v = 1 lands at y + 4 and v = 0 at y + rowHeight - 4. For a 54 px row, v =
        // 0.75 gives y + 4 + 0.25 * 46 = y + 15.5.
        const float c = lanes().stepWidth();
        return {170 + (s + 0.5f) * c, static_cast<float>(row.getY() + 4 + (1 - v) * (lanes().rowHeight - 8))};
    }
};

// Colours equal within the renderer's rounding.
bool near(juce::Colour a, juce::Colour b)
{
    // Allows 2 per channel, alpha included, for antialiasing and alpha blending.
    auto d = [](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= 2; };
    return d(a.getAlpha(), b.getAlpha()) && d(a.getRed(), b.getRed()) && d(a.getGreen(), b.getGreen())
           && d(a.getBlue(), b.getBlue());
}

} // namespace

// ------ Strip and layout

TEST(AutoSection, TheStripShowsTheArmedModeAndCallsTheHooks)
{
    AutoRig r;
    int arms = 0, closes = 0;
    r.panel.onArm = [&] { ++arms; };
    r.panel.onClose = [&] { ++closes; };
    // heightFor(10) returns the panel's full 1669 px height, which the rig's panel bounds use.
    EXPECT_EQ(r.panel.heightFor(10), 1669);
    EXPECT_EQ(r.panel.addStrip.getBounds(), juce::Rectangle<int>(1, 1, 28, 1667));
    EXPECT_EQ(r.panel.closeBtn.getBounds(), juce::Rectangle<int>(467, 11, 22, 21));
    EXPECT_EQ(r.panel.hint.getBounds(), juce::Rectangle<int>(41, 47, 448, 27));
    EXPECT_EQ(r.panel.viewport.getBounds(), juce::Rectangle<int>(41, 82, 448, 1577));
    EXPECT_EQ(r.panel.addStrip.getButtonText(), "+ ADD");
    EXPECT_EQ(r.panel.closeBtn.getTooltip(), "Close the Automation panel");
    EXPECT_FALSE(r.panel.addStrip.getWantsKeyboardFocus());

    // triggerClick delivers its click through the message loop, so the pump has to run before the
    // hooks are counted.
    r.panel.addStrip.triggerClick();
    tv8test::pump(5);
    r.panel.closeBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(arms, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(r.panel.addStrip.getToggleState()); // the main view sets the armed state

    // setArmed switches the toggle and the strip's text together. Turning it off restores "+ ADD".
    r.panel.setArmed(true);
    EXPECT_TRUE(r.panel.armed);
    EXPECT_TRUE(r.panel.addStrip.getToggleState());
    EXPECT_EQ(r.panel.addStrip.getButtonText(), juce::String(juce::CharPointer_UTF8("drag a knob here \xc2\xb7 click to cancel")));
    r.panel.setArmed(false);
    EXPECT_FALSE(r.panel.addStrip.getToggleState());
    EXPECT_EQ(r.panel.addStrip.getButtonText(), "+ ADD");
}

TEST(AutoSection, WithoutLanesTheViewIsEmptyAndFillsTheViewport)
{
    // With no lanes, the view has no rows and no content height, yet it is sized to the whole 448
    // x 1577 viewport. The accessors return empty rectangles and an empty tag for a lane that does
    // not exist.
    AutoRig r;
    EXPECT_TRUE(r.lanes().rows.empty());
    EXPECT_EQ(r.lanes().contentHeight, 0);
    EXPECT_EQ(r.lanes().getBounds(), juce::Rectangle<int>(0, 0, 448, 1577));
    EXPECT_EQ(r.lanes().getName(), "lanes");
    EXPECT_TRUE(r.panel.laneHead(0).isEmpty());
    EXPECT_TRUE(r.panel.laneRow(0, 0).isEmpty());
    EXPECT_EQ(r.panel.lanesTag(), "");
}

TEST(AutoSection, ALoopRangeGivesEachLaneOneRowPerPattern)
{
    AutoRig r;
    // Patterns 2 to 4 give each lane three rows. Rows are ordered lane by lane, then pattern by
    // pattern, and `first` marks the first row of each lane.
    r.loop(2, 4);
    r.addLanes({"knobPitchBend", "knobModWheel"});
    ASSERT_EQ(r.lanes().rows.size(), 6u);
    const int patterns[] = {2, 3, 4, 2, 3, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.lanes().rows[i].pattern, patterns[i]);
        EXPECT_EQ(r.lanes().rows[i].first, i % 3 == 0);
        EXPECT_EQ(r.lanes().rows[i].paramId, i < 3 ? "knobPitchBend" : "knobModWheel");
    }
    EXPECT_EQ(r.lanes().rows[0].label, "BEND");
    EXPECT_EQ(r.lanes().rows[0].group, "PERF");
    // With two heads taking 24 px each, (1577 - 48) / 6 = 254 px, which is held at 54.
    EXPECT_EQ(r.lanes().rowHeight, 54);
    // Lane 0's rows sit at y 20, 74 and 128 and end at 182. Lane 1's head starts 4 px lower, at
    // 186, and its last row ends at 368, which is the content height.
    EXPECT_EQ(r.panel.laneHead(0), juce::Rectangle<int>(0, 0, 448, 20));
    EXPECT_EQ(r.panel.laneRow(0, 0), juce::Rectangle<int>(0, 20, 448, 54));
    EXPECT_EQ(r.panel.laneRow(0, 2), juce::Rectangle<int>(0, 128, 448, 54));
    EXPECT_EQ(r.panel.laneHead(1), juce::Rectangle<int>(0, 186, 448, 20));
    EXPECT_EQ(r.panel.laneRow(1, 0), juce::Rectangle<int>(0, 206, 448, 54));
    // A lane past the last one, a pattern past the lane's rows and a negative pattern each give an
    // empty rectangle.
    EXPECT_TRUE(r.panel.laneHead(2).isEmpty());
    EXPECT_TRUE(r.panel.laneRow(1, 3).isEmpty());
    EXPECT_TRUE(r.panel.laneRow(0, -1).isEmpty());
    EXPECT_EQ(r.lanes().contentHeight, 368);

    // A drag on the P3 row writes pattern 3 only.
    const auto p3 = r.panel.laneRow(0, 1);
    // Row index 1 of lane 0 is pattern 3, so the press and drag write only into pattern 3's data.
    Gesture g(r.lanes());
    g.press(r.at(p3, 5, 0.75));
    g.drag(r.at(p3, 6, 0.25));
    g.release(r.at(p3, 6, 0.25));
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 3, 5), 0.75);
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 3, 6), 0.25);
    // Patterns 2 and 4 of the same lane must get no data at all.
    for (int n : {2, 4})
        for (int s = 0; s < 16; ++s)
            EXPECT_FALSE(r.point("knobPitchBend", n, s)) << n << " " << s;
    // The row's points are copied from the hub only on refresh. rows[1] is the bend lane's P3.
    r.refresh();
    EXPECT_TRUE(r.lanes().rows[1].points[5].set);
    EXPECT_DOUBLE_EQ(r.lanes().rows[1].points[5].value, 0.75);
}

TEST(AutoSection, RowsShareTheViewportThenTheContentGrowsWithAScrollBar)
{
    // Each case gives the lanes and the last pattern of a loop that starts at 1, then the row
    // height and the view size expected after the refresh.
    struct Case {
        const char* name;
        std::vector<const char*> ids;
        int loopTo;
        int rowHeight, width, height;
    };
    const Case cases[] = {
        // (1577 - 24 x 2) / 32 = 47 px rows in 1548 px of content
        {"two lanes over 16 patterns share the height", {"knobPitchBend", "knobModWheel"}, 16, 47, 448, 1577},
        // (1577 - 96) / 64 = 23, held at 26: 80 + 12 + 64 x 26 = 1756 px
        {"four lanes over 16 patterns grow past the viewport",
         {"knobPitchBend", "knobModWheel", "knobPadToneX", "knobPadToneY"}, 16, 26, 440, 1756},
        {"one lane over one pattern keeps 54 px rows", {"knobPitchBend"}, 1, 54, 448, 1577},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoRig r;
        r.loop(1, c.loopTo);
        // The lanes are added without an in-between rebuild, so one refresh lays out the whole
        // case.
        r.locked([&](auto& h) {
            for (const char* id : c.ids)
                h.automation().addAutomationLane(id);
        });
        r.refresh();
        EXPECT_EQ(r.lanes().rowHeight, c.rowHeight);
        EXPECT_EQ(r.lanes().getWidth(), c.width);
        EXPECT_EQ(r.lanes().getHeight(), c.height);
        // Laying out again changes nothing: the view and the viewport do not chase each other.
        r.lanes().layoutRows();
        // The panel's resized lays out the viewport again. Sizes that differ here would mean the
        // scroll bar's width feeds back into the layout.
        r.panel.resized();
        EXPECT_EQ(r.lanes().getWidth(), c.width);
        EXPECT_EQ(r.lanes().getHeight(), c.height);
    }
}

TEST(AutoSection, ALaneCountChangeLaysTheParentOutAgain)
{
    AutoRig r;
    // The count after construction is the baseline, because adding the panel and sizing it may
    // already have laid the parent out.
    const int before = r.parent.layouts;
    // A refresh that leaves the lane count unchanged must not lay the parent out.
    r.refresh();
    EXPECT_EQ(r.parent.layouts, before);
    // Going from zero lanes to one triggers exactly one parent layout, and laneCount follows.
    r.addLanes({"knobPitchBend"});
    EXPECT_EQ(r.parent.layouts, before + 1);
    EXPECT_EQ(r.panel.laneCount, 1);
    r.refresh();
    EXPECT_EQ(r.parent.layouts, before + 1);
}

// ------ Heads

TEST(AutoSection, AHeadClickFoldsTheLaneAndTheFoldOutlivesRebuildsAndRemoval)
{
    AutoRig r;
    r.loop(1, 4);
    r.addLanes({"knobPitchBend", "knobModWheel"});
    Gesture g(r.lanes());
    const auto head = r.panel.laneHead(0);
    // x 60 is inside the head, left of the remove box at x 426. A click there toggles the lane's
    // id in `folded`.
    g.press({60, head.getCentreY() + 0.0f});
    g.release({60, head.getCentreY() + 0.0f});
    EXPECT_TRUE(r.lanes().folded.count("knobPitchBend"));
    // A folded lane keeps its head but loses every row rectangle.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(r.panel.laneRow(0, k).isEmpty());
    EXPECT_EQ(r.panel.laneHead(0), head);
    // Head 1 moves up to 24, just under head 0's 20 px and the 4 px gap.
    EXPECT_EQ(r.panel.laneHead(1), juce::Rectangle<int>(0, 24, 448, 20));
    // The other lane's four rows take the height: (1577 - 48) / 4 = 382, held at 54.
    EXPECT_EQ(r.panel.laneRow(1, 0), juce::Rectangle<int>(0, 44, 448, 54));

    // The fold is kept in the view by parameter id, so neither a rebuild nor removing the lane
    // clears it.
    r.refresh();
    EXPECT_TRUE(r.panel.laneRow(0, 0).isEmpty());
    r.locked([](auto& h) { h.automation().removeAutomationLane("knobPitchBend"); });
    r.refresh();
    // The re-added bend lane now comes after the wheel, whose four rows are 0 to 3. It is still
    // folded because its id is still in `folded`.
    r.addLanes({"knobPitchBend"});
    EXPECT_EQ(r.lanes().rows[4].paramId, "knobPitchBend");
    EXPECT_TRUE(r.panel.laneRow(1, 0).isEmpty());

    const auto head1 = r.panel.laneHead(1);
    // A second click on the same head unfolds the lane.
    g.press({60, head1.getCentreY() + 0.0f});
    g.release({60, head1.getCentreY() + 0.0f});
    EXPECT_FALSE(r.panel.laneRow(1, 0).isEmpty());
}

TEST(AutoSection, TheHeadCrossRemovesTheLaneAndItsData)
{
    AutoRig r;
    r.addLanes({"knobModWheel"});
    // Stores a value at pattern 1, step 3, so the removal can be checked against data as well as
    // against the lane list.
    r.locked([](auto& h) { h.automation().paintLanePointIn("knobModWheel", 1, 3, 0.5); });
    const auto box = LanesView::removeBox(r.panel.laneHead(0));
    // The box is 14 px square at the head's right end, 22 px in from the 448 px width and 3 px
    // down.
    EXPECT_EQ(box, juce::Rectangle<int>(426, 3, 14, 14));
    // Hovering the box marks head 0 as hovered.
    r.lanes().mouseMove(tv8test::mouseEvent(r.lanes(), box.getCentre().toFloat(), box.getCentre().toFloat(), 0, false));
    EXPECT_EQ(r.lanes().hoverHead, 0);
    Gesture g(r.lanes());
    g.press(box.getCentre().toFloat());
    g.release(box.getCentre().toFloat());
    // Removing the lane resets the hover, so no index points at a head that has gone.
    EXPECT_EQ(r.lanes().hoverHead, -1);
    EXPECT_TRUE(r.locked([](auto& h) { return h.automation().lanes().empty(); }));
    EXPECT_FALSE(r.point("knobModWheel", 1, 3));
    // The removal marks the rig dirty. The rows stay until the next refresh rebuilds them.
    EXPECT_TRUE(r.rig.takeDirty());
    r.refresh();
    EXPECT_TRUE(r.lanes().rows.empty());
}

// ------ Painting values

TEST(AutoSection, ADragWritesTheStepUnderEachEventAndShowsTheKnobText)
{
    AutoRig r;
    r.addLanes({"knobPitchBend"});
    const auto row = r.panel.laneRow(0, 0);
    Gesture g(r.lanes());
    // The press writes the step under it straight away and shows the knob's text for the value,
    // 1.0 showing as "200 ct".
    g.press(r.at(row, 2, 1.0));
    EXPECT_EQ(r.panel.lanesTag(), "200 ct");
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 1, 2), 1.0);
    // A fast move skips steps: only the steps under events are written.
    g.drag(r.at(row, 9, 0.5));
    // Step 9 now holds 0.5, shown as "0 ct". The steps between the two events stay unset.
    EXPECT_EQ(r.panel.lanesTag(), "0 ct");
    for (int s : {3, 4, 5, 6, 7, 8})
        EXPECT_FALSE(r.point("knobPitchBend", 1, s)) << s;
    // Below the row writes 0, above it 1, into the pressed row wherever the pointer goes.
    g.drag({r.at(row, 11, 0).x, static_cast<float>(row.getBottom() + 300)});
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 1, 11), 0.0);
    // A value of 0 reads "-200 ct", so the bend's range maps 0..1 onto -200..200 ct.
    EXPECT_EQ(r.panel.lanesTag(), "-200 ct");
    g.drag({r.at(row, 12, 0).x, -50.0f});
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 1, 12), 1.0);
    // Left of the steps is step 0, right of them step 15.
    g.drag({-40.0f, static_cast<float>(row.getCentreY())});
    EXPECT_TRUE(r.point("knobPitchBend", 1, 0));
    g.drag({5000.0f, static_cast<float>(row.getCentreY())});
    EXPECT_TRUE(r.point("knobPitchBend", 1, 15));
    // Release clears the readout and ends the press, whatever the pointer's position.
    g.release({5000.0f, 0});
    EXPECT_EQ(r.panel.lanesTag(), "");
    EXPECT_EQ(r.lanes().pressRow, -1);
}

TEST(AutoSection, ADoubleClickWritesTheDefaultAndShowsItFor900Ms)
{
    AutoRig r;
    r.addLanes({"knobPitchBend", "knobModWheel"});
    const auto row = r.panel.laneRow(0, 0);
    const double clicked = juce::Time::getMillisecondCounterHiRes();
    // The double click is at height 0.9, but the step gets the default 0.5 rather than the clicked
    // height.
    tv8test::doubleClick(r.lanes(), r.at(row, 4, 0.9));
    EXPECT_DOUBLE_EQ(*r.point("knobPitchBend", 1, 4), 0.5);
    EXPECT_EQ(r.panel.lanesTag(), "0 ct");
    // Watched in short pumps until it goes: never before the 900 ms, and it does go. A loaded
    // machine can stretch one long pump past the end of the hold, or the hold's end past a
    // fixed pump.
    double goneAt = -1;
    // 500 pumps of 10 ms give the readout about 5 s to clear before the assert fails.
    for (int i = 0; i < 500 && goneAt < 0; ++i) {
        tv8test::pump(10);
        if (r.panel.lanesTag() != "0 ct")
            goneAt = juce::Time::getMillisecondCounterHiRes();
    }
    ASSERT_GE(goneAt, 0) << "the readout stays";
    EXPECT_EQ(r.panel.lanesTag(), "");
    // The time is measured from just before the double click.
    EXPECT_GE(goneAt - clicked, 900.0);

    // In the name area a double click writes nothing.
    const auto wheel = r.panel.laneRow(1, 0);
    // x 100 is in the name area left of the steps at 170, where a double click must not write.
    tv8test::doubleClick(r.lanes(), {100, static_cast<float>(wheel.getCentreY())});
    for (int s = 0; s < 16; ++s)
        EXPECT_FALSE(r.point("knobModWheel", 1, s));
}

TEST(AutoSection, AParameterWithoutAKnobIsShownByItsIdAndNeverWritten)
{
    AutoRig r;
    r.locked([](auto& h) {
        // The lanes are put in directly, not through addAutomationLane. knobNowhere has no
        // registered parameter, and knobLost is registered with a null last field.
        h.automation().putLane({"knobNowhere", "step", 0, 120, "hsl(120, 72%, 62%)"});
        h.automation().addParam(tv8::model::AutoParam{"knobLost", "LOST", "X", "X LOST", "L", nullptr});
        h.automation().putLane({"knobLost", "step", 0, 200, "hsl(200, 72%, 62%)"});
    });
    r.refresh();
    // Two lanes over the rig's default loop range give 32 rows, so the range covers 16 patterns.
    ASSERT_EQ(r.lanes().rows.size(), 32u);
    // With nothing registered for the id, the label falls back to the id and the group is empty.
    EXPECT_EQ(r.lanes().rows[0].label, "knobNowhere");
    EXPECT_EQ(r.lanes().rows[0].group, "");
    for (int lane : {0, 1}) {
        const auto row = r.panel.laneRow(lane, 0);
        // Clears the dirty flag first, so the check after the gestures sees only what they did.
        r.rig.takeDirty();
        Gesture g(r.lanes());
        g.press(r.at(row, 3, 0.5));
        EXPECT_EQ(r.panel.lanesTag(), "");
        g.release(r.at(row, 3, 0.5));
        tv8test::doubleClick(r.lanes(), r.at(row, 3, 0.5));
        EXPECT_EQ(r.panel.lanesTag(), "");
        // Neither a press nor a double click shows a readout or marks the rig dirty on these rows.
        EXPECT_FALSE(r.rig.takeDirty());
    }
    EXPECT_FALSE(r.point("knobNowhere", 1, 3));
    EXPECT_FALSE(r.point("knobLost", 1, 3));
}

TEST(AutoSection, APressKeepsItsLaneAndPatternAcrossRebuildsAndEndsWithThem)
{
    AutoRig r;
    r.loop(1, 2);
    r.addLanes({"knobPitchBend", "knobModWheel"});
    const auto row = r.panel.laneRow(1, 1); // the wheel's P2
    Gesture g(r.lanes());
    g.press(r.at(row, 1, 0.5));
    // Row indices run bend P1, bend P2, wheel P1, wheel P2, so the wheel's P2 is index 3.
    EXPECT_EQ(r.lanes().pressRow, 3);
    // The bend lane goes while the wheel row is held: the wheel's P2 is now element 1.
    r.locked([](auto& h) { h.automation().removeAutomationLane("knobPitchBend"); });
    r.refresh();
    EXPECT_EQ(r.lanes().pressRow, 1);
    // The drag lands on the wheel's P2 and writes pattern 2, step 2. Pattern 1 stays untouched, so
    // the press followed its lane and pattern rather than its old index.
    g.drag(r.at(r.panel.laneRow(0, 1), 2, 1.0));
    EXPECT_DOUBLE_EQ(*r.point("knobModWheel", 2, 2), 1.0);
    EXPECT_FALSE(r.point("knobModWheel", 1, 2));
    // Its lane goes too: the press ends and a drag writes nothing more.
    r.locked([](auto& h) { h.automation().removeAutomationLane("knobModWheel"); });
    r.refresh();
    // With its lane gone, the press is dropped by the rebuild.
    EXPECT_EQ(r.lanes().pressRow, -1);
    // Re-adding the lane does not restore the press, so the drag writes nothing.
    r.addLanes({"knobModWheel"});
    g.drag(r.at(r.panel.laneRow(0, 1), 4, 1.0));
    EXPECT_FALSE(r.point("knobModWheel", 2, 4));
    // The release at (0, 0) ends the gesture's bookkeeping.
    g.release({0, 0});
}

TEST(AutoSection, AStoredPointThatIsNotFiniteIsNotShown)
{
    AutoRig r;
    r.addLanes({"knobModWheel"});
    r.locked([](auto& h) {
        // ensureLaneData creates pattern 1's block if it is missing, then the stored values are
        // written into it directly.
        auto* d = h.automation().ensureLaneData(1, "knobModWheel");
        d->points[2] = std::numeric_limits<double>::quiet_NaN();
        d->points[3] = std::numeric_limits<double>::infinity();
        d->points[4] = 0.25;
    });
    r.refresh();
    // NaN and infinity come out as unset steps. The finite 0.25 beside them is shown.
    EXPECT_FALSE(r.lanes().rows[0].points[2].set);
    EXPECT_FALSE(r.lanes().rows[0].points[3].set);
    EXPECT_TRUE(r.lanes().rows[0].points[4].set);
}

// ------ The row menu

TEST(AutoSection, TheRowMenuNamesTheRowAndEachItemDoesItsHubCall)
{
    AutoRig r;
    // Patterns 3 to 5 give rows P3, P4 and P5. Row index 1 is P4.
    r.loop(3, 5);
    r.addLanes({"knobModWheel"});
    r.locked([](auto& h) {
        // P3 and P4 each get a point at step 0, so Clear can be shown to touch P4 only.
        for (int n : {3, 4})
            h.automation().paintLanePointIn("knobModWheel", n, 0, 0.5);
    });
    const auto p4 = r.panel.laneRow(0, 1);
    Gesture g(r.lanes());
    // A left click on the name opens the menu; so does a right click on the steps.
    g.press({40, static_cast<float>(p4.getCentreY())});
    g.release({40, static_cast<float>(p4.getCentreY())});
    // The left click on the name opens a menu without starting a press.
    EXPECT_EQ(r.lanes().pressRow, -1);
    // A right-button press on step 8 opens a menu. It starts no press and writes no point.
    r.lanes().mouseDown(tv8test::mouseEvent(r.lanes(), r.at(p4, 8, 0.5), r.at(p4, 8, 0.5), 1, false,
                                            juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(r.lanes().pressRow, -1);
    EXPECT_FALSE(r.point("knobModWheel", 4, 8));
    ASSERT_EQ(r.menus.size(), 2u);

    auto texts = [](const juce::PopupMenu& m) {
        std::vector<std::string> out;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            out.push_back(it.getItem().text.toStdString());
        return out;
    };
    // The title is the lane's label, two spaces and the pattern. The mode item offers the mode the
    // lane does not have, so a step lane offers smooth.
    const std::vector<std::string> stepMenu = {"MOD WHEEL  P4", "Mode: smooth", "Clear (P4)", "Remove lane"};
    EXPECT_EQ(texts(r.menus[0].first), stepMenu);

    r.menus[0].second(0); // dismissed
    EXPECT_EQ(r.locked([](auto& h) { return h.automation().lanes()[0].mode; }), "step");
    // Item 1 toggles the mode on the hub.
    r.menus[0].second(1);
    EXPECT_EQ(r.locked([](auto& h) { return h.automation().lanes()[0].mode; }), "smooth");
    r.refresh();
    const std::vector<std::string> smoothMenu = {"MOD WHEEL  P4", "Mode: step", "Clear (P4)", "Remove lane"};
    // rowMenu builds a fresh menu from the current rows, so after the refresh it offers step.
    EXPECT_EQ(texts(r.lanes().rowMenu(1)), smoothMenu);

    // Item 2 clears only the row's pattern, so P3's point survives.
    r.menus[0].second(2);
    EXPECT_FALSE(r.point("knobModWheel", 4, 0));
    EXPECT_TRUE(r.point("knobModWheel", 3, 0));
    // The second recorded menu is for the same row. Its item 3 removes the whole lane.
    r.menus[1].second(3);
    EXPECT_TRUE(r.locked([](auto& h) { return h.automation().lanes().empty(); }));
}

// ------ Pixels

TEST(AutoSection, PixelsOfHeadsBarsDotsAndThePlayhead)
{
    AutoRig r;
    r.loop(1, 2);
    r.addLanes({"knobPitchBend", "knobModWheel"});
    r.locked([](auto& h) {
        // The hues and colour strings are set by hand, so the expected colours in the probes are
        // known.
        h.automation().findLane("knobPitchBend")->hue = 0;
        h.automation().findLane("knobPitchBend")->color = "hsl(0, 72%, 62%)";
        h.automation().findLane("knobModWheel")->color = "hsl(240, 72%, 62%)";
        h.automation().paintLanePointIn("knobPitchBend", 1, 4, 1.0);
        h.automation().paintLanePointIn("knobModWheel", 1, 2, 0.5);
        h.automation().paintLanePointIn("knobModWheel", 1, 6, 0.5);
        h.automation().toggleLaneMode("knobModWheel");
    });
    r.refresh();
    const juce::Colour red = juce::Colour::fromHSV(0.0f, 0.6f, 0.78f, 1.0f);
    const juce::Colour blue = juce::Colour::fromHSV(240.0f / 360.0f, 0.6f, 0.78f, 1.0f);
    // Each row carries its lane's colour. rows[2] is the wheel's P1, because each lane has two
    // rows.
    EXPECT_EQ(r.lanes().rows[0].colour, red);
    EXPECT_EQ(r.lanes().rows[2].colour, blue);

    auto pic = tv8test::snapshot(r.lanes());
    const auto head = r.panel.laneHead(0);
    // 200 px into the head near its top is the head's fixed background. At x 5 on the centre line
    // is the lane's colour.
    EXPECT_EQ(pic.getPixelAt(head.getX() + 200, head.getY() + 2), juce::Colour(0xff65635f));
    EXPECT_EQ(pic.getPixelAt(head.getX() + 5, head.getCentreY()), red);

    const float c = r.lanes().stepWidth();
    const auto bend = r.panel.laneRow(0, 0);
    // Step 4's bar runs from the top of the value range to the baseline.
    auto mix = [](juce::Colour over, juce::Colour under) { return under.overlaidWith(over); };
    const juce::Colour field(0xfffbfaf7);
    // Step 4 holds 1.0, so its bar fills the row's centre with the red at 0.8 alpha over the
    // field. The empty step 5 shows bare field.
    EXPECT_PRED2(near, pic.getPixelAt(static_cast<int>(170 + 4.5f * c), bend.getCentreY()), mix(red.withAlpha(0.8f), field));
    EXPECT_EQ(pic.getPixelAt(static_cast<int>(170 + 5.5f * c), bend.getCentreY()), field);

    // Smooth mode: dots at the points and the line between them, none on an empty step.
    const auto wheel = r.panel.laneRow(1, 0);
    // The vertical middle of the value range, which is where 0.5 lands by the same inset used in
    // `at`.
    const int mid = wheel.getY() + 4 + (r.lanes().rowHeight - 8) / 2;
    // Inside the dot of step 2, below the line; the line itself between the dots.
    EXPECT_PRED2(near, pic.getPixelAt(static_cast<int>(170 + 2.5f * c), mid + 2), mix(blue.withAlpha(0.8f), field));
    // Step 4 lies between the points at 2 and 6, on the line joining them. Its colour must be
    // clearly blue, not red.
    const auto onLine = pic.getPixelAt(static_cast<int>(170 + 4.5f * c), mid);
    EXPECT_GT(onLine.getBlue(), onLine.getRed() + 40);
    // 10 px above the line at step 4 is bare field, so a smooth lane draws no bar on a step
    // without a point.
    EXPECT_EQ(pic.getPixelAt(static_cast<int>(170 + 4.5f * c), mid - 10), field);

    // The playhead column on the playing pattern's rows only.
    r.locked([](auto& h) {
        // Starts playback, then overwrites the engine's playback position with step index 10 in
        // sequence 2.
        h.conductor().seqPlayClick();
        {
            tv8::seq::EngineState es = *h.transport().engineState();
            es.playback.currentStepIndex = 10;
            es.playback.currentSequenceNumber = 2;
            h.transport().putEngineState(es);
        }
    });
    // refresh(false) passes a not-dirty flag, yet the view still picks up the playhead position.
    r.refresh(false);
    // The engine's step index 10 is shown as playStep 9.
    EXPECT_EQ(r.lanes().playStep, 9);
    EXPECT_EQ(r.lanes().playPattern, 2);
    pic = tv8test::snapshot(r.lanes());
    const auto bend2 = r.panel.laneRow(0, 1);
    const int px = static_cast<int>(170 + 9.5f * c);
    // The playhead column tints P2's row with the accent at 0.12 alpha. The same column on P1
    // stays bare field.
    EXPECT_PRED2(near, pic.getPixelAt(px, bend2.getCentreY()), mix(juce::Colour(0xffcb471d).withAlpha(0.12f), field));
    EXPECT_EQ(pic.getPixelAt(px, bend.getCentreY()), field);
}

TEST(AutoSection, RowsBelow44PxLeaveOutTheLabelLine)
{
    // One pattern keeps 54 px rows. Sixteen patterns over three lanes give (1577 - 72) / 48 = 31
    // px rows, under 44.
    for (int loopTo : {1, 16}) {
        SCOPED_TRACE(loopTo);
        AutoRig r;
        r.loop(1, loopTo);
        r.addLanes({"knobPitchBend", "knobModWheel", "knobPadToneX"});
        // The third lane's label "DARK / BRIGHT" runs past the row's short "P1".
        const auto row = r.panel.laneRow(2, 0);
        // k is the row height less 12 and never negative. For 54 px rows, k = 42 and the box spans
        // y + 32 to y + 48.
        const int k = std::max(0, r.lanes().rowHeight - 12);
        // The label line's box ends at y + 6 + k and is up to 16 high.
        const juce::Rectangle<int> labelBox(40, row.getY() + 6 + k - std::min(k, 16), 100, std::min(k, 16));
        const auto pic = tv8test::snapshot(r.lanes());
        // Any pixel other than the row background in the box counts as label ink. Ink is required
        // exactly when the rows are at least 44 px tall.
        EXPECT_EQ(tv8test::anyInk(pic, labelBox, juce::Colour(0xfffbf9f5)), r.lanes().rowHeight >= 44)
            << r.lanes().rowHeight;
    }
}
