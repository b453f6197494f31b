// The sets grid: positions, refresh and its repaints, paint probes, the mouse checked on the
// hub (clicks, the Alt press, swaps, copies, drops into BUILD and the flash), the FORM menu's
// entries, results and look, and the sets host's caption and highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/Display.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/sets/SetsGrid.h"
#include "gui/sections/sets/SetsHost.h"

using namespace tv8::gui;
using tv8::model::Note;
using tv8::seq::Segment;

namespace {

// Couples a GUI rig with a SetsGrid under test, plus helpers that fill and read slot 0's patterns,
// refresh the grid under the hub mutex and feed it synthetic mouse events; each case builds a
// fresh one so no state carries over.
struct GridRig {
    tv8test::GuiRig rig;
    SetsGrid grid{rig.ctx};

    GridRig()
    {
        // At width 591 the columns are expected at 16.5 plus 37.2 per step, so column 15 lands at
        // 16.5 + 15 × 37.2 = 574.5. The lock guards the song while every ORIGINAL pattern is
        // emptied and marked unfilled.
        grid.setBounds(0, 0, 591, 84);
        std::lock_guard lock(hub().mutex);
        for (auto& p : slot().song) {
            p->part.notes.clear();
            p->tv8Filled = false;
        }
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    tv8::app::TavrinSlot& slot() { return hub().slots[0]; }
    // Maps a grid row index 0..2 to its set name through kSetNames and returns that pattern row of
    // slot 0. Any other index reads past the name table.
    tv8::model::PatternRow& row(int r) { return hub().tv8SetArr(slot(), SetsGrid::kSetNames[static_cast<std::size_t>(r)]); }
    void fill(int r, int n, double pitch = 60)
    {
        std::lock_guard lock(hub().mutex);
        // CAPTURED and BUILD rows are only touched after tv8Sets has been called on the slot;
        // ORIGINAL needs no such call.
        if (r > 0)
            hub().sets().tv8Sets(slot());
        // The cell number n is 1-based, as on screen, so n - 1 indexes the row.
        auto& p = *row(r)[static_cast<std::size_t>(n - 1)];
        p.part.notes.push_back(std::make_shared<Note>(Note{0, 1, pitch, 0.8, 0, false, false}));
    }
    double firstPitch(int r, int n)
    {
        std::lock_guard lock(hub().mutex);
        const auto& notes = row(r)[static_cast<std::size_t>(n - 1)]->part.notes;
        // The value -1 stands for an empty pattern, which the drag cases use to show nothing was
        // copied there.
        return notes.empty() ? -1 : notes.front()->p;
    }
    void refresh(bool dirty = true)
    {
        std::lock_guard lock(hub().mutex);
        // The grid reads the hub while refreshing, so the hub mutex is held around it. The dirty
        // flag defaults to true because segment marks only update on dirty refreshes.
        grid.refresh(hub(), dirty);
    }
    // The centre of cell n in row r: its x from colX(n - 1), its y from the row's kCy entry.
    juce::Point<float> at(int r, int n) { return {grid.colX(n - 1), SetsGrid::kCy[static_cast<std::size_t>(r)]}; }
    void press(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press point is kept so later drag and release events report it as their mouse-down
        // position.
        down = p;
        grid.mouseDown(tv8test::mouseEvent(grid, p, p, 1, false, mods));
    }
    void drag(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Every drag event is flagged as dragged, whatever its distance; the grid's own 5 px
        // threshold decides when a drag really starts.
        grid.mouseDrag(tv8test::mouseEvent(grid, p, down, 1, true, mods));
    }
    void release(juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // No button is held by default, as on a real release. The dragged flag is set only when
        // the release point differs from the press point.
        grid.mouseUp(tv8test::mouseEvent(grid, p, down, 1, p != down, mods));
    }
    // The grid painted over white.
    juce::Image picture()
    {
        // Cleared ARGB image, then white, so the expected colours can be built as overlays on
        // white with over().
        juce::Image img(juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        grid.paintEntireComponent(g, true);
        return img;
    }
    juce::Point<float> down;
};

// The left button is included so the press counts as a primary Alt press. Releases pass
// altModifier alone, since the button is already up.
const juce::ModifierKeys kAlt{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier};
const juce::ModifierKeys kRight{juce::ModifierKeys::rightButtonModifier};

juce::Colour rowColour(int r)
{
    // Row 0 (ORIGINAL) uses the accent, row 1 (CAPTURED) setCaptured, and row 2 (BUILD) setBuild.
    return r == 0 ? pal().accent : r == 1 ? pal().setCaptured : pal().setBuild;
}

// Within 4 per channel: the software renderer rounds blends.
testing::AssertionResult near(juce::Colour got, juce::Colour want)
{
    // Takes the largest absolute difference over the red, green, blue and alpha channels.
    const int d = std::max({std::abs(got.getRed() - want.getRed()), std::abs(got.getGreen() - want.getGreen()),
                            std::abs(got.getBlue() - want.getBlue()), std::abs(got.getAlpha() - want.getAlpha())});
    if (d <= 4)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << got.toDisplayString(true) << " against " << want.toDisplayString(true);
}

juce::Colour over(juce::Colour under, juce::Colour top)
{
    // Composites top over under, the same way a translucent fill lands on what is below it, e.g. a
    // 0.07 row wash over white.
    return under.overlaidWith(top);
}

} // namespace

TEST(SetsGrid, ColumnsAndRowsOfAPoint)
{
    GridRig r;
    // colX places cell centres. colAt clamps to 0..15, and the split between columns 0 and 1 falls
    // near their midpoint 16.5 + 18.6 = 35.1, which is why 35.0 and 35.2 fall on opposite sides.
    EXPECT_FLOAT_EQ(r.grid.colX(0), 16.5f);
    EXPECT_NEAR(r.grid.colX(1) - r.grid.colX(0), 37.2, 1e-4);
    EXPECT_NEAR(r.grid.colX(15), 574.5, 1e-3);
    const struct {
        float x;
        int col;
    } cols[] = {{-40, 0}, {0, 0}, {35.0f, 0}, {35.2f, 1}, {53.7f, 1}, {574.5f, 15}, {590, 15}, {5000, 15}};
    for (const auto& c : cols)
        EXPECT_EQ(r.grid.colAt(c.x), c.col) << c.x;
    const struct {
        float y;
        int row;
    } rows[] = {{0, 0}, {32.9f, 0}, {33, 1}, {60.9f, 1}, {61, 2}, {83, 2}};
    for (const auto& c : rows)
        EXPECT_EQ(SetsGrid::rowAt(c.y), c.row) << c.y;
}

TEST(SetsGrid, RefreshReadsTheCellsAndRepaintsOnlyOnChange)
{
    GridRig r;
    r.fill(0, 2);
    r.grid.setVisible(true);
    int repaints = 0;
    r.grid.setCachedComponentImage(new tv8test::RepaintCounter(r.grid, repaints));

    r.refresh();
    EXPECT_TRUE(r.grid.cells[0][1].filled);
    EXPECT_FALSE(r.grid.cells[0][0].filled);
    // editingSeq starts at 1 and the ORIGINAL row is the one shown, so ORIGINAL 1 is marked shown
    // even though it is empty.
    EXPECT_TRUE(r.grid.cells[0][0].shown) << "editingSeq 1 of the shown ORIGINAL";
    EXPECT_TRUE(r.grid.cells[0][0].playing) << "before a playhead the edited pattern plays";
    for (int row = 1; row < 3; ++row)
        for (const auto& c : r.grid.cells[static_cast<std::size_t>(row)])
            EXPECT_EQ(c, SetsGrid::Cell{}) << "no sets: CAPTURED and BUILD are empty";
    // Without sets there are no FORM segments, so every position has state -1.
    EXPECT_EQ(r.grid.formState, (std::array<int, 16>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    const int first = repaints;
    EXPECT_GE(first, 1);
    r.refresh(false);
    r.refresh(true);
    // Neither a plain nor a dirty refresh repaints when no cell has changed.
    EXPECT_EQ(repaints, first) << "nothing changed";

    // The sets, a CAPTURED pattern shown and a FORM segment; marks wait for a dirty refresh.
    r.fill(1, 3);
    {
        std::lock_guard lock(r.hub().mutex);
        // A click on CAPTURED 3 moves both the viewed row and the source row to CAPTURED (index
        // 1), and ORIGINAL 1 stops being shown.
        r.hub().sets().setRowClick("cap", 3, false);
    }
    // A plain refresh still picks up the new view and repaints.
    r.refresh(false);
    EXPECT_EQ(r.grid.viewRow, 1);
    EXPECT_EQ(r.grid.srcRow, 1);
    EXPECT_TRUE(r.grid.cells[1][2].shown);
    EXPECT_TRUE(r.grid.cells[1][2].filled);
    EXPECT_FALSE(r.grid.cells[0][0].shown);
    EXPECT_GT(repaints, first);
    {
        std::lock_guard lock(r.hub().mutex);
        Segment s;
        s.at = 3;
        s.kind = "playback";
        // A playback segment at position 3 should give column index 2 the mark value 2.
        // PaintProbes below shows value 2 drawn in dark grey.
        r.hub().sets().formSetSegment(s);
    }
    r.refresh(false);
    EXPECT_EQ(r.grid.segMarks[2], 0) << "marks only on dirty refreshes";
    r.refresh(true);
    EXPECT_EQ(r.grid.segMarks[2], 2);

    // With a playhead the engine's pattern plays, whatever is edited.
    {
        std::lock_guard lock(r.hub().mutex);
        // Starting and stopping the sequencer leaves an engine state behind. The test copies it,
        // sets sequence 9 as current and stores it back.
        r.hub().startSequencer();
        r.hub().stopSequencer();
        {
            tv8::seq::EngineState es = *r.hub().transport().engineState();
            es.playback.currentSequenceNumber = 9;
            r.hub().transport().putEngineState(es);
        }
    }
    r.refresh(false);
    // With an engine position, the playing flag follows the engine (CAPTURED 9, index 8) and no
    // longer the edited pattern 3.
    EXPECT_TRUE(r.grid.cells[1][8].playing);
    EXPECT_FALSE(r.grid.cells[1][2].playing);
}

TEST(SetsGrid, PaintProbes)
{
    GridRig r;
    r.fill(0, 1);
    r.fill(1, 6);
    {
        std::lock_guard lock(r.hub().mutex);
        auto& cap = r.slot().sets->captured;
        cap[0]->part.notes.push_back(std::make_shared<Note>(Note{0, 1, 62, 0.8, 0, false, false}));
        // Gives CAPTURED 1 a note as well before the bank click; this prepares the grid for the
        // paint checks below.
        r.hub().bankClick(1, false);
    }
    r.refresh();
    // Marks and states as the refresh stores them; the hub's own are tested with the FORM.
    r.grid.segMarks[0] = 3;
    r.grid.segMarks[1] = 2;
    r.grid.segMarks[2] = 1;
    r.grid.formState[5] = 2;
    r.grid.formState[6] = 1;
    const juce::Image img = r.picture();
    const juce::Colour white = juce::Colours::white;

    // ORIGINAL 1 is shown: filled, with a white number.
    EXPECT_TRUE(near(img.getPixelAt(7, 17), rowColour(0)));
    bool light = false;
    for (int y = 12; y < 24; ++y)
        for (int x = 12; x < 22; ++x)
            light = light || img.getPixelAt(x, y).getBrightness() > 0.9f;
    EXPECT_TRUE(light) << "the number in onAccent";
    // Other cells: the 0.07 wash, and the outline at 1.0 when filled, 0.7 when empty.
    for (int row = 0; row < 3; ++row) {
        const juce::Colour c = rowColour(row);
        // The centre of column 5 is 16.5 + 5 × 37.2 = 202.5, so x 202 and x 194 (8 px left) both
        // lie inside the cell.
        const int cx = 202; // column 5's centre is 202.5
        const int cy = static_cast<int>(SetsGrid::kCy[static_cast<std::size_t>(row)]);
        EXPECT_TRUE(near(img.getPixelAt(cx - 8, cy), over(white, c.withAlpha(0.07f)))) << row;
        // Half-heights: ORIGINAL cells reach 13.75 above their centre, CAPTURED and BUILD cells
        // 10. Adding 0.5 rounds to the pixel row of the outline.
        const float top = SetsGrid::kCy[static_cast<std::size_t>(row)] - (row == 0 ? 13.75f : 10.0f);
        const float alpha = row == 1 ? 1.0f : 0.7f; // CAPTURED 6 is filled
        // The outline is drawn over the wash, so the expected colour stacks both overlays on
        // white.
        EXPECT_TRUE(near(img.getPixelAt(cx, static_cast<int>(top + 0.5f)), over(over(white, c.withAlpha(0.07f)), c.withAlpha(alpha))))
            << row;
    }
    // Segment bars on CAPTURED 1..3 at (left + 3.5, top + 5).
    const juce::Colour marks[] = {juce::Colour(0xffff9f1c), juce::Colour(0xff555555), juce::Colour(0xff9a9a9a)};
    for (int col = 0; col < 3; ++col) {
        // A cell's left edge is its centre minus 16.5. The bar pixel sits at left + 4, y 46.
        const int left = static_cast<int>(r.grid.colX(col) - 16.5f);
        EXPECT_EQ(img.getPixelAt(left + 4, 46), marks[col]) << col;
    }
    // The FORM ring of state 2 above CAPTURED 6, the dot of state 1 on CAPTURED 7.
    EXPECT_EQ(img.getPixelAt(202, 36), juce::Colour(0xffe6a800));
    const float left7 = r.grid.colX(6) - 16.5f;
    // State 1 draws a dot of the same amber on CAPTURED 7, at 8.5 px from its left edge and y 41.
    EXPECT_EQ(img.getPixelAt(static_cast<int>(left7 + 8.5f), 41), juce::Colour(0xffe6a800));
    // The playing marker on ORIGINAL 1: orange inside, white rim.
    const juce::Point<float> dot(16.5f + 9.7226f, 8.0274f);
    EXPECT_EQ(img.getPixelAt(static_cast<int>(dot.x), static_cast<int>(dot.y)), juce::Colour(0xffff8c00));
    // The orange disc has radius 5 and the white one 6.25, so 5.9 px above the centre falls on the
    // white rim.
    EXPECT_EQ(img.getPixelAt(static_cast<int>(dot.x), static_cast<int>(dot.y - 5.9f)), white);
}

TEST(SetsGrid, PlayingMarkersSitOnTheCornerArcOfEachRow)
{
    GridRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        // Sets are created so that all three rows can paint.
        r.hub().sets().tv8Sets(r.slot());
    }
    const struct {
        int row;
        float dx, y;
    } cases[] = {{0, 9.7226f, 8.0274f}, {1, 13.5711f, 40.8289f}, {2, 15.0355f, 65.3645f}};
    for (const auto& c : cases) {
        // All cells are cleared so only the one marker under test is drawn.
        r.grid.cells = {};
        r.grid.cells[static_cast<std::size_t>(c.row)][4].playing = true;
        const juce::Image img = r.picture();
        const float x = r.grid.colX(4) + c.dx;
        // The 10 px orange disc on its 12.5 px white one, both centred there.
        for (const auto& d : {juce::Point<float>(3.5f, 0), {-3.5f, 0}, {0, 3.5f}, {0, -3.5f}})
            EXPECT_TRUE(near(img.getPixelAt(static_cast<int>(x + d.x), static_cast<int>(c.y + d.y)), juce::Colour(0xffff8c00)))
                << c.row;
        // 9 px below the centre lies outside both discs, so orange there would mean the marker is
        // misplaced.
        EXPECT_FALSE(near(img.getPixelAt(static_cast<int>(x), static_cast<int>(c.y + 9)), juce::Colour(0xffff8c00))) << c.row;
    }
}

// Each case runs on a fresh rig after one refresh. Every case must end with no press pending.
TEST(SetsGrid, MouseActsOnTheHub)
{
    struct Case {
        const char* name;
        std::function<void(GridRig&)> run;
    };
    const Case cases[] = {
        {"a press on an empty cell cannot drag, its release clicks it",
         [](GridRig& r) {
             r.press(r.at(0, 4));
             r.drag(r.at(0, 9));
             // An empty cell has nothing to drag, so moving across columns never starts a drag.
             EXPECT_FALSE(r.grid.dragging);
             r.release(r.at(0, 9));
             // The release lands on cell 9, yet the click goes to the pressed cell 4.
             EXPECT_EQ(r.hub().editingSeq, 4);
             EXPECT_EQ(r.grid.flashRow, -1);
         }},
        {"an Alt press on ORIGINAL shows it at once; its release is an ORIGINAL click",
         [](GridRig& r) {
             r.fill(1, 2);
             {
                 std::lock_guard lock(r.hub().mutex);
                 r.hub().sets().setRowClick("cap", 2, false);
             }
             r.refresh();
             r.press(r.at(0, 5), kAlt);
             // The Alt press switches the view to ORIGINAL immediately, while the source stays
             // CAPTURED until the release.
             EXPECT_EQ(r.slot().sets->view, "orig");
             EXPECT_EQ(r.slot().sets->src, "cap");
             r.release(r.at(0, 5), juce::ModifierKeys::altModifier);
             EXPECT_EQ(r.slot().sets->src, "orig");
             EXPECT_EQ(r.hub().editingSeq, 5);
         }},
        {"CAPTURED and BUILD clicks are row clicks",
         [](GridRig& r) {
             r.fill(1, 6);
             r.refresh();
             r.press(r.at(1, 6));
             r.release(r.at(1, 6));
             EXPECT_EQ(r.slot().sets->src, "cap");
             EXPECT_EQ(r.slot().sets->view, "cap");
             EXPECT_EQ(r.hub().editingSeq, 6);
             r.press(r.at(2, 11));
             r.release(r.at(2, 11));
             EXPECT_EQ(r.slot().sets->view, "build");
             // A BUILD click selects BUILD and pattern 11 even though BUILD 11 holds no notes.
             EXPECT_EQ(r.hub().editingSeq, 11);
         }},
        {"a right click off CAPTURED does nothing",
         [](GridRig& r) {
             r.fill(0, 3);
             r.refresh();
             r.press(r.at(0, 3), kRight);
             EXPECT_FALSE(r.grid.pressed);
             r.release(r.at(0, 3));
             // The right-click left editingSeq at its starting value 1.
             EXPECT_EQ(r.hub().editingSeq, 1);
             // Point (100, 70) lies in the BUILD row (y ≥ 61); a right press there is not taken
             // either.
             r.press({100, 70}, kRight);
             EXPECT_FALSE(r.grid.pressed);
         }},
        {"a drag starts after 5 px",
         [](GridRig& r) {
             r.fill(0, 3);
             r.refresh();
             const auto p = r.at(0, 3);
             r.press(p);
             r.drag(p + juce::Point<float>(5, 0));
             // A move of exactly 5 px is not a drag; 6 px is.
             EXPECT_FALSE(r.grid.dragging);
             r.drag(p + juce::Point<float>(6, 0));
             EXPECT_TRUE(r.grid.dragging);
             // While the pointer is over the source cell there is no drop target, so the release
             // neither changes anything nor flashes.
             EXPECT_EQ(r.grid.dropRow, -1) << "still over its own cell";
             r.release(p + juce::Point<float>(6, 0));
             EXPECT_EQ(r.grid.flashRow, -1);
         }},
        {"Alt-dragging ORIGINAL 3 onto 7 swaps them and flashes 7",
         [](GridRig& r) {
             r.fill(0, 3, 63);
             r.fill(0, 7, 67);
             r.refresh();
             r.press(r.at(0, 3), kAlt);
             r.drag(r.at(0, 7), kAlt);
             // The drop target is held as a 0-based row and column, so ORIGINAL 7 is (0, 6).
             EXPECT_EQ(r.grid.dropRow, 0);
             EXPECT_EQ(r.grid.dropCol, 6);
             r.release(r.at(0, 7), juce::ModifierKeys::altModifier);
             EXPECT_EQ(r.firstPitch(0, 3), 67);
             EXPECT_EQ(r.firstPitch(0, 7), 63);
             EXPECT_EQ(r.grid.flashRow, 0);
             EXPECT_EQ(r.grid.flashCol, 6);
             // A successful drop starts the timer that fades the flash on the target cell.
             EXPECT_TRUE(r.grid.isTimerRunning());
         }},
        {"without Alt the same drag copies",
         [](GridRig& r) {
             r.fill(0, 3, 63);
             r.refresh();
             r.press(r.at(0, 3));
             r.drag(r.at(0, 7));
             r.release(r.at(0, 7));
             EXPECT_EQ(r.firstPitch(0, 3), 63);
             // Without Alt the source keeps its notes and the target gets the same pitch.
             EXPECT_EQ(r.firstPitch(0, 7), 63);
             EXPECT_EQ(r.grid.flashCol, 6);
         }},
        {"CAPTURED 5 onto BUILD 2 drops a copy into BUILD",
         [](GridRig& r) {
             r.fill(1, 5, 65);
             r.refresh();
             r.press(r.at(1, 5));
             r.drag(r.at(2, 2));
             r.release(r.at(2, 2));
             EXPECT_EQ(r.firstPitch(2, 2), 65);
             EXPECT_EQ(r.firstPitch(1, 5), 65);
             EXPECT_EQ(r.grid.flashRow, 2);
             // A drop on BUILD 2 copies the notes, leaves CAPTURED 5 as it was, and flashes BUILD
             // at column index 1.
             EXPECT_EQ(r.grid.flashCol, 1);
         }},
        {"BUILD drags stay in BUILD",
         [](GridRig& r) {
             r.fill(2, 4, 64);
             r.refresh();
             r.press(r.at(2, 4));
             r.drag(r.at(1, 9));
             EXPECT_TRUE(r.grid.dragging);
             // Dragging from BUILD over CAPTURED gives no drop target, so the release copies
             // nothing.
             EXPECT_EQ(r.grid.dropRow, -1);
             r.release(r.at(1, 9));
             EXPECT_EQ(r.firstPitch(1, 9), -1);
             EXPECT_EQ(r.grid.flashRow, -1);
             r.press(r.at(2, 4));
             r.drag(r.at(2, 9));
             r.release(r.at(2, 9));
             EXPECT_EQ(r.firstPitch(2, 9), 64);
             EXPECT_EQ(r.grid.flashRow, 2);
         }},
        {"a release outside the grid changes nothing",
         [](GridRig& r) {
             r.fill(0, 3, 63);
             r.refresh();
             r.press(r.at(0, 3));
             r.drag(r.at(0, 7));
             r.drag({300, 120});
             // The point (300, 120) is below the 84 px grid, so the drop target is cleared. The
             // last mouse position is still tracked in whole pixels.
             EXPECT_EQ(r.grid.dropRow, -1);
             EXPECT_EQ(r.grid.lastMouse, juce::Point<int>(300, 120));
             r.release({300, 120});
             EXPECT_EQ(r.firstPitch(0, 7), -1);
             EXPECT_EQ(r.grid.flashRow, -1);
             // The press started a drag, so its release does not select the pressed cell.
             EXPECT_EQ(r.hub().editingSeq, 1) << "a drag is no click";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridRig r;
        r.refresh();
        c.run(r);
        EXPECT_FALSE(r.grid.pressed);
    }
}

TEST(SetsGrid, TheFlashLasts13TicksAndStopsItsTimer)
{
    GridRig r;
    r.fill(0, 1);
    r.refresh();
    r.press(r.at(0, 1));
    r.drag(r.at(0, 2));
    r.release(r.at(0, 2));
    ASSERT_TRUE(r.grid.isTimerRunning());
    // The flash timer ticks every 25 ms.
    EXPECT_EQ(r.grid.getTimerInterval(), 25);
    int ticks = 0;
    // Timer ticks are driven by hand, and the loop stops at 100 so a flash that never ends fails
    // the check instead of hanging.
    while (r.grid.flashRow >= 0 && ticks < 100) {
        r.grid.timerCallback();
        ++ticks;
    }
    // 13 ticks at 25 ms means the flash fades out in 325 ms. It ends with the strength at 0 and
    // the timer stopped.
    EXPECT_EQ(ticks, 13);
    EXPECT_EQ(r.grid.flash, 0.0f);
    EXPECT_FALSE(r.grid.isTimerRunning());
}

TEST(SetsGrid, DragGhostAndFlashPaint)
{
    GridRig r;
    r.fill(0, 3);
    r.refresh();
    r.press(r.at(0, 3));
    r.drag(r.at(0, 8));
    const juce::Image img = r.picture();
    // The source covered in black at 0.45 (over its own wash), the target filled.
    const juce::Point<float> src = r.at(0, 3);
    const juce::Colour wash = over(juce::Colours::white, rowColour(0).withAlpha(0.07f));
    // While dragging, the source is darkened with black at 0.45 over its wash; the sample point is
    // 8 px left of and 6 px below its centre.
    EXPECT_TRUE(near(img.getPixelAt(static_cast<int>(src.x) - 8, static_cast<int>(src.y) + 6),
                     over(wash, juce::Colours::black.withAlpha(0.45f))));
    // The target ORIGINAL 8 is previewed as a filled cell in the row colour.
    EXPECT_TRUE(near(img.getPixelAt(static_cast<int>(r.at(0, 8).x) - 8, 17), rowColour(0)));
    // The arrow runs along the row between them.
    EXPECT_TRUE(near(img.getPixelAt(static_cast<int>((src.x + r.at(0, 8).x) / 2), 17), over(juce::Colours::white, rowColour(0).withAlpha(0.9f))));
    r.release(r.at(0, 8));

    // A drop into BUILD flashes as a pill (corner 10): the corner a BUILD cell's radius of
    // 5 still covers stays as it was.
    const juce::Image before = r.picture();
    // Flash state is set by hand at full strength on BUILD 5 (row 2, column index 4), without
    // running the timer.
    r.grid.flash = 1.0f;
    r.grid.flashRow = 2;
    r.grid.flashCol = 4;
    const juce::Image flashed = r.picture();
    const juce::Rectangle<float> cell = r.grid.cellRect(2, 4);
    const juce::Point<int> corner(static_cast<int>(cell.getX()) + 1, static_cast<int>(cell.getY()) + 1);
    const juce::Point<int> inside(static_cast<int>(cell.getX()) + 4, static_cast<int>(cell.getCentreY()));
    // The pixel one in from the cell's top-left corner lies inside the cell's radius-5 shape but
    // outside the flash pill's radius-10 corner, so it must be unchanged.
    EXPECT_EQ(flashed.getPixelAt(corner.x, corner.y), before.getPixelAt(corner.x, corner.y));
    // Inside the cell the flash is the BUILD colour at 0.85 over what was there before.
    EXPECT_TRUE(near(flashed.getPixelAt(inside.x, inside.y),
                     over(before.getPixelAt(inside.x, inside.y), rowColour(2).withAlpha(0.85f))));
}

// ------ FORM menu

namespace {

// Ids in order: "[header]", "-" for a separator, "*" ticked, "~" greyed, sub-menus in braces.
std::string summary(const juce::PopupMenu& m)
{
    std::string out;
    // The iterator is not recursive here; sub-menus are summarised by the recursive call in
    // braces.
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
        const auto& i = it.getItem();
        if (!out.empty())
            out += " ";
        if (i.isSectionHeader)
            out += "[" + i.text.toStdString() + "]";
        else if (i.isSeparator)
            out += "-";
        else if (i.subMenu)
            out += i.text.toStdString() + "{" + summary(*i.subMenu) + "}";
        else
            out += std::to_string(i.itemID) + (i.isTicked ? "*" : "") + (i.isEnabled ? "" : "~");
    }
    return out;
}

const juce::PopupMenu::Item* findItem(const juce::PopupMenu& m, int id)
{
    // Searches recursively, so ids inside the RANDOM sub-menu are found. The returned pointer
    // refers into m and is only valid while m lives.
    for (juce::PopupMenu::MenuItemIterator it(m, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

Segment segment(const std::string& kind, int src, bool recipe = false)
{
    Segment s;
    s.at = 5;
    s.kind = kind;
    s.src = src;
    // The recipe is RHYTHM off, MELODY on, MOTIF off, 75%, seed 17 and walk off. These match the
    // ticked 41, 47 and 50 in the RANDOM sub-menu, and 55 is ticked as well.
    if (recipe) {
        s.vary.emplace();
        s.vary->set.groups = {false, true, false};
        s.vary->set.amount = 75;
        s.vary->seed = 17;
        s.vary->walk = false;
    }
    return s;
}

} // namespace

TEST(SetsGridForm, MenuEntriesOverSegmentStates)
{
    // Ids 40..42 toggle groups, 45..48 set the amount, 50 and 51 set walk, 55 sets listen, and 52
    // and 53 are actions.
    const std::string random = "RANDOM{40 41* 42 - 45 46 47* 48 - 50* 51 - 55* - 52 53}";
    const struct {
        const char* name;
        std::optional<Segment> seg;
        int e;
        bool undo;
        std::string want;
    } cases[] = {
        {"no segment", std::nullopt, 2, true, "1 2 6 7 3 - 5"},
        {"no segment, p edited, no undo", std::nullopt, 5, false, "1 6 7 3 - 5~"},
        {"PLAYBACK of itself", segment("playback", 0), 2, true, "1* 2 6 7 3 4 54 - 5"},
        {"PLAYBACK of itself by number", segment("playback", 5), 2, true, "1* 2 6 7 3 4 54 - 5"},
        {"PLAYBACK of the edited one", segment("playback", 2), 2, true, "1 2* 6 7 3 4 54 - 5"},
        {"RANDOM playback", segment("playback", 0, true), 2, true, "1* 2 6* 7 3 4 " + random + " - 5"},
        {"RANDOM plain", segment("plain", 0, true), 2, true, "1 2 6 7* 3 4 " + random + " - 5"},
        {"PLAIN", segment("plain", 0), 2, true, "1 2 6 7 3* 4 54 - 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(SetsGrid::buildFormMenu(5, c.seg, c.e, c.undo)), "[FORM  -  CAPTURED P5] " + c.want) << c.name;

    Segment walking = segment("playback", 0, true);
    walking.vary->walk = true;
    walking.vary->set.listen = false;
    walking.vary->set.groups = {true, false, true};
    walking.vary->set.amount = 100;
    const juce::PopupMenu m = SetsGrid::buildFormMenu(5, walking, 2, true);
    // The ticks follow the recipe: 40 and 42 from its groups, 48 from 100%, 51 from walk on, and
    // 55 cleared because listen is off.
    EXPECT_EQ(summary(m), "[FORM  -  CAPTURED P5] 1* 2 6* 7 3 4 RANDOM{40* 41 42* - 45 46 47 48* - 50 51* - 55 - 52 53} - 5");
    const struct {
        int id;
        const char* text;
    } texts[] = {
        {1, "PLAYBACK from P5: unroll ORIGINAL P5"},
        {2, "PLAYBACK from P5: unroll ORIGINAL P2 (the edited one)"},
        {6, "RANDOM from P5: unroll ORIGINAL P5, every pass a variation"},
        {7, "RANDOM from P5: each pattern its own material, varied"},
        {3, "PLAIN from P5: each pattern its own material (stops RANDOM / PLAYBACK)"},
        {4, "Remove the marker at P5"},
        {40, "change RHYTHM"},
        {47, "amount 75%"},
        {51, "walk: every pass from the one before"},
        {55, "listen to the other slots (key, chords, kick)"},
        {52, "new seed (now 17)"},
        {53, "RANDOM off (keep the segment)"},
        {5, "Undo"},
    };
    for (const auto& t : texts) {
        const auto* item = findItem(m, t.id);
        ASSERT_NE(item, nullptr) << t.id;
        EXPECT_EQ(item->text, t.text);
    }
    // Entry 54 only appears when the segment has no recipe.
    EXPECT_EQ(findItem(SetsGrid::buildFormMenu(5, segment("plain", 0), 2, true), 54)->text, "Add RANDOM to this segment");
}

TEST(SetsGridForm, ResultsGoToTheHub)
{
    struct Want {
        bool present = true;
        std::string kind;
        int src = 0;
        bool recipe = false;
        std::array<bool, 3> groups{false, true, false};
        double amount = 50;
        bool walk = false;
        bool listen = true;
        // The defaults describe a fresh recipe: only MELODY on, 50%, walk off and listen on.
        int seed = 0; // 0: fresh, drawn in 1..9999 and not 17
    };
    // base is a walking PLAYBACK of 9 with the standard recipe; plainBack is the same PLAYBACK of
    // 9 with no recipe.
    Segment base = segment("playback", 9, true);
    base.vary->walk = true;
    Segment plainBack = segment("playback", 9);
    const struct {
        const char* name;
        std::optional<Segment> start;
        int r;
        Want want;
    } cases[] = {
        {"1: PLAYBACK of itself", std::nullopt, 1, {true, "playback", 0}},
        {"2: PLAYBACK of the edited one", base, 2, {true, "playback", 2}},
        {"3: PLAIN", base, 3, {true, "plain", 0}},
        {"6: RANDOM playback of itself", plainBack, 6, {true, "playback", 0, true}},
        {"7: RANDOM plain", std::nullopt, 7, {true, "plain", 0, true}},
        {"54: a recipe kept with kind and source", plainBack, 54, {true, "playback", 9, true}},
        {"4: removed", base, 4, {false, ""}},
        {"5: undone", base, 5, {false, ""}},
        {"40: RHYTHM flips", base, 40, {true, "playback", 9, true, {true, true, false}, 75, true, true, 17}},
        {"41: MELODY flips", base, 41, {true, "playback", 9, true, {false, false, false}, 75, true, true, 17}},
        {"42: MOTIF flips", base, 42, {true, "playback", 9, true, {false, true, true}, 75, true, true, 17}},
        {"45: 25%", base, 45, {true, "playback", 9, true, {false, true, false}, 25, true, true, 17}},
        {"46: 50%", base, 46, {true, "playback", 9, true, {false, true, false}, 50, true, true, 17}},
        {"48: 100%", base, 48, {true, "playback", 9, true, {false, true, false}, 100, true, true, 17}},
        {"50: walk off", base, 50, {true, "playback", 9, true, {false, true, false}, 75, false, true, 17}},
        {"51: walk on", base, 51, {true, "playback", 9, true, {false, true, false}, 75, true, true, 17}},
        {"55: listen flips", base, 55, {true, "playback", 9, true, {false, true, false}, 75, true, false, 17}},
        {"52: a new seed", base, 52, {true, "playback", 9, true, {false, true, false}, 75, true, true, 0}},
        {"53: RANDOM off, segment kept", base, 53, {true, "playback", 9, false}},
        {"40 without a recipe changes nothing", plainBack, 40, {true, "playback", 9, false}},
        {"0: dismissed", base, 0, {true, "playback", 9, true, {false, true, false}, 75, true, true, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridRig r;
        for (int n = 1; n <= 16; ++n)
            r.fill(0, n, 48 + n);
        std::optional<Segment> seg;
        {
            std::lock_guard lock(r.hub().mutex);
            r.hub().sets().tv8Sets(r.slot());
            // A PLAYBACK stretch before 5, so that a PLAIN at 5 is not folded away.
            Segment before;
            before.at = 2;
            before.kind = "playback";
            r.hub().sets().formSetSegment(before);
            if (c.start) {
                r.hub().sets().formSetSegment(*c.start);
                // The segment is read back as the hub stored it, so formResult gets the same value
                // a real menu would.
                seg = r.hub().sets().formSegments().back();
            }
        }
        // Result id c.r at position 5, with pattern 2 as the edited one.
        r.grid.formResult(c.r, 5, seg, 2);
        std::lock_guard lock(r.hub().mutex);
        const auto& list = r.hub().sets().formSegments();
        const Segment* got = nullptr;
        // If several segments sit at 5, the last one in the list is checked.
        for (const auto& s : list)
            if (s.at == 5)
                got = &s;
        // Results 4 and 5 leave no segment at 5; every other result keeps one.
        ASSERT_EQ(got != nullptr, c.want.present);
        if (!got)
            continue;
        EXPECT_EQ(got->kind, c.want.kind);
        EXPECT_EQ(got->src, c.want.src);
        ASSERT_EQ(got->vary.has_value(), c.want.recipe);
        if (!got->vary)
            continue;
        const auto& v = *got->vary;
        EXPECT_EQ(v.set.groups, c.want.groups);
        // Every recipe, fresh or kept, has "auto" algorithms, no keep flags and empty energy and
        // groove.
        EXPECT_EQ(v.set.algo, (std::array<std::string, 3>{"auto", "auto", "auto"}));
        EXPECT_EQ(v.set.keep, (std::array<bool, 4>{}));
        EXPECT_EQ(v.set.listen, c.want.listen);
        EXPECT_EQ(v.walk, c.want.walk);
        EXPECT_TRUE(v.energy.empty() && v.groove.empty());
        const bool fresh = c.want.seed == 0;
        EXPECT_EQ(v.set.amount, c.want.amount);
        if (fresh) {
            EXPECT_GE(v.seed, 1);
            EXPECT_LE(v.seed, 9999);
            // A fresh seed must be a whole number in 1..9999; the case for result 52 also requires
            // it to differ from 17.
            EXPECT_EQ(v.seed, std::floor(v.seed));
            if (c.r == 52) {
                EXPECT_NE(v.seed, 17);
            }
        } else {
            EXPECT_EQ(v.seed, c.want.seed);
        }
    }
}

TEST(SetsGridForm, APositionOutsideTheRowGetsNoMarkAndNoMenu)
{
    GridRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        Segment bad;
        bad.at = 0;
        // A segment at position 0 lies outside the 16 positions.
        r.hub().sets().tv8Sets(r.slot()).segments = {bad};
    }
    r.refresh();
    EXPECT_EQ(r.grid.segMarks, (std::array<int, 16>{}));
    r.grid.formMenu(0);
    r.grid.formMenu(17);
    // Positions 0 and 17 open no menu, so there is nothing to dismiss.
    EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), false);
    r.grid.formResult(3, 17, std::nullopt, 1);
    std::lock_guard lock(r.hub().mutex);
    // A result for position 17 is ignored, so the list still holds only the segment at 0.
    EXPECT_EQ(r.hub().sets().formSegments().size(), 1u);
}

TEST(SetsGridForm, TheMenuCallbackOutlivesNoGrid)
{
    // Skipped where no display can show a menu.
    TV8_NEEDS_DISPLAY("the menu");
    GridRig r;
    auto grid = std::make_unique<SetsGrid>(r.rig.ctx);
    grid->setBounds(0, 0, 591, 84);
    juce::Component window;
    window.setBounds(0, 0, 600, 100);
    window.addAndMakeVisible(*grid);
    window.addToDesktop(0);
    grid->formMenu(5);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    // The grid is destroyed while the dismissed menu's callback is still pending.
    grid.reset();
    // Pumping the message loop lets the pending callback run after the grid is gone. It must not
    // write a segment.
    tv8test::pump(50); // the dismissal's callback finds no grid
    std::lock_guard lock(r.hub().mutex);
    EXPECT_TRUE(r.hub().sets().formSegments().empty());
}

TEST(SetsGridForm, TheMenuIsInTheLightLook)
{
    TV8_NEEDS_DISPLAY("the menu");
    GridRig r;
    juce::Component window;
    window.setBounds(0, 0, 600, 100);
    window.addAndMakeVisible(r.grid);
    window.addToDesktop(0);
    window.setVisible(true);
    r.grid.formMenu(5);
    // Briefly: a menu of a process without the focus closes itself on its next timer tick.
    tv8test::pump(5);
    juce::Component* popup = nullptr;
    // The popup is the showing desktop component that is neither the host window nor a top-level
    // window.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i);
            c != &window && c->isShowing() && dynamic_cast<juce::TopLevelWindow*>(c) == nullptr)
            popup = c;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(&popup->getLookAndFeel(), static_cast<juce::LookAndFeel*>(lightLook()));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    // Pumping after the dismissal lets the menu close fully before the rig is torn down.
    tv8test::pump(20);
}

// ------ Sets host

TEST(SetsHost, CaptionAndDottedHighlight)
{
    SetsHost host;
    host.setBounds(0, 0, 840, 232);
    auto picture = [&host] {
        juce::Image img(juce::Image::ARGB, 840, 232, true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        host.paintEntireComponent(g, true);
        return img;
    };
    // The caption font must have every glyph of "Notes SEQ" before ink is counted.
    EXPECT_EQ(tv8test::missingGlyphs(labelFont(19, true).italicised(), "Notes SEQ"), "");
    juce::Image img = picture();
    int ink = 0;
    for (int y = 8; y < 53; ++y)
        for (int x = 0; x < 62; ++x)
            ink += img.getPixelAt(x, y) == juce::Colour(0xff5f5b56);
    EXPECT_GT(ink, 20) << "Notes and SEQ in their colour";
    EXPECT_FALSE(tv8test::anyInk(img, {70, 0, 770, 232}, juce::Colours::white)) << "no highlight yet";

    // Half-pixel coordinates put the top edge on pixel row 40, which is the row sampled below.
    host.highlight = {100.5f, 40.5f, 75, 25};
    host.highlightColour = juce::Colour(0xffff0000);
    img = picture();
    // Round dots about 4 px apart along the top edge, white between them.
    int dots = 0, gaps = 0;
    for (int x = 110; x < 166; ++x) {
        const juce::Colour c = img.getPixelAt(x, 40);
        // Strong red with little green counts as a dot; pure white counts as a gap.
        dots += c.getRed() == 255 && c.getGreen() < 60;
        gaps += c == juce::Colours::white;
    }
    EXPECT_GE(dots, 10);
    EXPECT_GE(gaps, 10);
    // A zero width or a negative height draws no highlight at all.
    for (const auto bad : {juce::Rectangle<float>(100, 40, 0, 25), juce::Rectangle<float>(100, 40, 75, -1)}) {
        host.highlight = bad;
        EXPECT_FALSE(tv8test::anyInk(picture(), {70, 0, 770, 232}, juce::Colours::white));
    }
}
