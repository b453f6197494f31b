// The sets grid's cells: refresh from the hub, paint, the drop flash and the drag ghost, and
// the mouse (clicks, copies, swaps and drops into BUILD). The FORM menu is SetsGridForm.cpp.
#include "gui/sections/sets/SetsGrid.h"

#include <algorithm>
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

// Cell shapes by row: ORIGINAL circles, CAPTURED pills, BUILD rounded squares.
constexpr std::array<float, 3> kCellW = {27.5f, 33.0f, 33.0f};
// Each corner radius is half the cell's height or width. ORIGINAL cells (27.5 with corner 13.75)
// are circles, CAPTURED cells (height 20, corner 10) are pills, and BUILD cells with corner 5 are
// rounded squares.
constexpr std::array<float, 3> kCellH = {27.5f, 20.0f, 20.0f};
constexpr std::array<float, 3> kCorner = {13.75f, 10.0f, 5.0f};

// Column 0 is centred 16.5 px from the left and column 15 sits 16.5 px from the right, with (width
// - 33) / 15 between them; a width of 528 gives a 33 px step.
constexpr float kFirstCol = 16.5f;
// Rows by y: below 33 is ORIGINAL, below 61 is CAPTURED, and the rest is BUILD.
constexpr float kRowSplit1 = 33.0f;
constexpr float kRowSplit2 = 61.0f;
// A press must move more than this many pixels to become a drag.
constexpr float kDragStart = 5.0f;
// At 40 Hz the flash falls from 1 to 0 in 13 ticks, about 0.33 s: after 12 ticks it is at 0.04,
// and the 13th tick takes it to 0 or below.
constexpr float kFlashStep = 0.08f;

int rowOfName(const std::string& name)
{
    return name == "cap" ? 1 : name == "build" ? 2 : 0;
}

} // namespace

SetsGrid::SetsGrid(Ctx& context) : ctx(context)
{
    setName("setsGrid");
}

SetsGrid::~SetsGrid()
{
    // The flash timer is stopped, so no callback reaches a destroyed grid.
    stopTimer();
}

// ------ Positions

float SetsGrid::colX(int col) const
{
    // Columns here are 0-based, so column 0 sits at kFirstCol.
    return kFirstCol + static_cast<float>(col) * (static_cast<float>(getWidth()) - 33.0f) / 15.0f;
}

int SetsGrid::colAt(float x) const
{
    const float step = (static_cast<float>(getWidth()) - 33.0f) / 15.0f;
    // Rounds to the nearest column, halves up. With a 33 px step, x = 66 gives 49.5 / 33 + 0.5 =
    // 2.0, which is column 2. Results are clamped to 0..15.
    const float t = std::floor((x - kFirstCol) / step + 0.5f);
    // Written as "not below" so that a point that is not a number lands on a column.
    if (!(t >= 0))
        return 0;
    return t > 15 ? 15 : static_cast<int>(t);
}

int SetsGrid::rowAt(float y)
{
    return y < kRowSplit1 ? 0 : y < kRowSplit2 ? 1 : 2;
}

juce::Rectangle<float> SetsGrid::cellRect(int row, int col) const
{
    const auto r = static_cast<std::size_t>(row);
    // Centres the row's cell shape on the column centre and the row's centre height kCy.
    return juce::Rectangle<float>(kCellW[r], kCellH[r]).withCentre({colX(col), kCy[r]});
}

// ------ Refresh

void SetsGrid::refresh(app::Tavrin& hub, bool dirty)
{
    // The segment marks and form states are read again only when dirty. Segments outside 1..16 are
    // skipped; mark 3 means vary, 2 a playback segment, and 1 any other.
    app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    bool changed = false;
    if (dirty) {
        std::array<int, 16> marks{};
        for (const seq::Segment& s : hub.sets().formSegments())
            if (s.at >= 1 && s.at <= 16)
                marks[static_cast<std::size_t>(s.at - 1)] = s.vary ? 3 : s.kind == "playback" ? 2 : 1;
        const std::array<int, 16> states = hub.sets().formStatus();
        if (marks != segMarks || states != formState) {
            segMarks = marks;
            formState = states;
            changed = true;
        }
    }

    const int src = rowOfName(hub.sets().tv8SetName(slot, "src"));
    const int view = rowOfName(hub.sets().tv8SetName(slot, "view"));
    // The playing cell follows the playhead when there is one, and otherwise the edited sequence.
    const double current = hub.transport().hasPlayhead() ? hub.transport().engineState()->playback.currentSequenceNumber : hub.editingSeq;
    Cells fresh{};
    for (int row = 0; row < 3; ++row) {
        // Without sets, the CAPTURED and BUILD cells stay empty. A cell counts as filled only when
        // its pattern exists in the list and the hub calls it filled.
        if (row > 0 && !slot.sets)
            continue;
        const model::PatternRow& list = hub.tv8SetArr(slot, kSetNames[static_cast<std::size_t>(row)]);
        for (int n = 1; n <= 16; ++n) {
            Cell& c = fresh[static_cast<std::size_t>(row)][static_cast<std::size_t>(n - 1)];
            c.filled = static_cast<std::size_t>(n) <= list.size() && hub.sets().tv8Filled(list[static_cast<std::size_t>(n - 1)].get());
            c.shown = row == view && n == hub.editingSeq;
            c.playing = row == src && n == current;
        }
    }
    // Repaints only when a cell, the view row, the source row or the marks changed.
    if (fresh != cells || view != viewRow || src != srcRow) {
        cells = fresh;
        viewRow = view;
        srcRow = src;
        changed = true;
    }
    if (changed)
        repaint();
}

// ------ Paint

void SetsGrid::paint(juce::Graphics& g)
{
    g.setFont(labelFont(11.5f, true));
    const juce::Colour onAccent = pal().onAccent;
    for (int row = 0; row < 3; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const juce::Colour colour = colourOfSet(row);
        for (int col = 0; col < 16; ++col) {
            const Cell& c = cells[r][static_cast<std::size_t>(col)];
            const juce::Rectangle<float> rect = cellRect(row, col);
            const bool target = pressed && dragging && dropRow == row && dropCol == col;
            const float alpha = c.filled || c.shown ? 1.0f : 0.7f;
            const juce::String number(col + 1);
            // Shown cells and the current drop target are filled solid with the number in
            // onAccent. Others get a faint fill and an outline, drawn at 0.7 alpha when empty and
            // not shown.
            if (c.shown || target) {
                g.setColour(colour);
                g.fillRoundedRectangle(rect, kCorner[r]);
                g.setColour(onAccent);
            } else {
                g.setColour(colour.withAlpha(0.07f));
                g.fillRoundedRectangle(rect, kCorner[r]);
                g.setColour(colour.withAlpha(alpha));
                g.drawRoundedRectangle(rect.reduced(0.75f), kCorner[r], 1.5f);
            }
            g.drawText(number, rect, juce::Justification::centred, false);

            // Only CAPTURED cells carry the segment bar and the FORM state: state 2 draws a ring
            // round the cell and state 1 a small dot.
            if (row != 1)
                continue;
            const int mark = segMarks[static_cast<std::size_t>(col)];
            if (mark > 0) {
                g.setColour(mark == 3 ? col::sets::markRandom : mark == 2 ? col::sets::markPlayback : col::sets::markPlain);
                g.fillRoundedRectangle(rect.getX() + 3.5f, rect.getY() + 5.0f, 2.2f, 10.0f, 1.0f);
            }
            const int state = formState[static_cast<std::size_t>(col)];
            g.setColour(col::sets::formState);
            if (state == 2)
                g.drawRoundedRectangle(rect.getX() - 1.5f, rect.getY() - 1.5f, 36.0f, 23.0f, 11.5f, 1.4f);
            else if (state == 1)
                g.fillEllipse(rect.getX() + 7.0f, rect.getY() + 1.5f, 4.0f, 4.0f);
        }
    }

    // The playing marker sits where the diagonal of the top-right corner arc meets the arc.
    const float inset = 1.0f - std::cos(juce::MathConstants<float>::pi / 4.0f);
    for (int row = 0; row < 3; ++row) {
        const auto r = static_cast<std::size_t>(row);
        for (int col = 0; col < 16; ++col) {
            if (!cells[r][static_cast<std::size_t>(col)].playing)
                continue;
            // For corner radius r, the arc's 45° point lies r(1 - cos 45°) in from both edges; r =
            // 10 gives about 2.93 px.
            const juce::Point<float> at(colX(col) + kCellW[r] / 2 - kCorner[r] * inset,
                                        kCy[r] - kCellH[r] / 2 + kCorner[r] * inset);
            g.setColour(pal().white);
            g.fillEllipse(juce::Rectangle<float>(12.5f, 12.5f).withCentre(at));
            g.setColour(col::sets::playingDot);
            g.fillEllipse(juce::Rectangle<float>(10.0f, 10.0f).withCentre(at));
        }
    }
    paintDrag(g);
}

void SetsGrid::paintDrag(juce::Graphics& g)
{
    // The flash fades from 1 while its ring grows by up to 7 px; at flash 0.5 the ring is 3.5 px
    // out.
    if (flash > 0 && flashRow >= 0) {
        const juce::Rectangle<float> rect = cellRect(flashRow, flashCol);
        const juce::Colour colour = colourOfSet(flashRow);
        const float corner = rect.getHeight() / 2;
        g.setColour(colour.withAlpha(flash * 0.85f));
        g.fillRoundedRectangle(rect, corner);
        const float grow = (1.0f - flash) * 7.0f;
        g.setColour(colour.withAlpha(flash));
        g.drawRoundedRectangle(rect.expanded(grow), corner + grow, 2.0f);
    }
    if (!(pressed && dragging))
        return;

    // pressCol is 1-based, while cellRect takes a 0-based column.
    const juce::Rectangle<float> source = cellRect(pressRow, pressCol - 1);
    const juce::Colour sourceColour = colourOfSet(pressRow);
    const float corner = source.getHeight() / 2;
    g.setColour(col::shade.withAlpha(0.45f));
    g.fillRoundedRectangle(source, corner);
    juce::Path outline;
    outline.addRoundedRectangle(source.reduced(0.5f), corner);
    const float dashes[] = {3.0f, 2.0f};
    juce::Path dashed;
    juce::PathStrokeType(1.4f).createDashedStroke(dashed, outline, dashes, 2);
    g.setColour(sourceColour);
    g.fillPath(dashed);

    const bool hasTarget = dropRow >= 0 && dropCol >= 0;
    const juce::Point<float> from = source.getCentre();
    const juce::Point<float> to = hasTarget ? cellRect(dropRow, dropCol).getCentre() : lastMouse.toFloat();
    const float distance = from.getDistanceFrom(to);
    // Under 8 px between source and end, only the dashed source is drawn, with no arrow.
    if (!(distance > 8))
        return;
    const float pullBack = hasTarget ? 7.0f : 2.0f;
    // Pulls the tip back along the line, stopping 7 px short of a target's centre or 2 px short of
    // the pointer.
    const juce::Point<float> end = to + (from - to) * (pullBack / distance);
    juce::Path arrow;
    arrow.addArrow({from, end}, 2.0f, 8.0f, 7.0f);
    g.setColour((hasTarget ? colourOfSet(dropRow) : sourceColour).withAlpha(0.9f));
    g.fillPath(arrow);
}

void SetsGrid::timerCallback()
{
    // Each tick fades the flash; at 0 it clears the flash row so paintDrag skips it, and the timer
    // stops.
    flash -= kFlashStep;
    if (flash <= 0) {
        flash = 0;
        flashRow = -1;
        stopTimer();
    }
    repaint();
}

// ------ Mouse

void SetsGrid::mouseDown(const juce::MouseEvent& e)
{
    // A right click or Ctrl click opens the FORM menu for the 1-based column, but only inside the
    // CAPTURED band, 33..60; elsewhere it does nothing.
    if (!getLocalBounds().contains(e.getPosition()))
        return;
    const int col = colAt(e.position.x);
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown()) {
        if (e.position.y >= 33 && e.position.y <= 60)
            formMenu(col + 1);
        return;
    }
    pressRow = rowAt(e.position.y);
    pressCol = col + 1;
    pressAlt = e.mods.isAltDown();
    dragging = false;
    // Empty cells cannot be dragged, and neither can Alt presses outside ORIGINAL. An Alt press on
    // ORIGINAL is reported to the hub at once.
    noDrag = (pressAlt && pressRow != 0) || !cells[static_cast<std::size_t>(pressRow)][static_cast<std::size_t>(col)].filled;
    pressed = true;
    if (pressAlt && pressRow == 0)
        ctx.act([](app::Tavrin& hub) { hub.sets().bankAltPress(); });
}

void SetsGrid::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressed || noDrag)
        return;
    // Targets are cleared on every move and set again only while dragging inside the grid.
    if (!dragging && e.getDistanceFromDragStart() > kDragStart) {
        dragging = true;
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    }
    dropRow = -1;
    dropCol = -1;
    if (dragging && getLocalBounds().contains(e.getPosition())) {
        const int row = rowAt(e.position.y);
        const int col = colAt(e.position.x);
        const int from = pressCol - 1;
        // An Alt drag from ORIGINAL targets only another ORIGINAL column, which makes a swap.
        // Otherwise the target can be another column of the same row, or any cell in another row
        // unless the drag began in BUILD.
        if (pressAlt) {
            if (e.position.y < kRowSplit1 && pressRow == 0 && col != from) {
                dropRow = 0;
                dropCol = col;
            }
        } else if (row == pressRow ? col != from : pressRow != 2) {
            // A BUILD pattern drags only within BUILD.
            dropRow = row;
            dropCol = col;
        }
    }
    // The ghost's arrow follows the pointer whenever it has no target.
    if (dropRow < 0)
        lastMouse = e.getPosition();
    repaint();
}

void SetsGrid::mouseUp(const juce::MouseEvent& e)
{
    if (!pressed)
        return;
    // The target is copied before the drag state is cleared, so the repaint already shows no
    // ghost. A press with no drag is a click; a drag released without a target does nothing.
    const int toRow = dropRow;
    const int toCol = dropCol;
    pressed = false;
    dropRow = -1;
    dropCol = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
    if (!dragging)
        click(pressCol, e.mods.isShiftDown());
    else if (toRow >= 0 && toCol >= 0)
        drop(toRow, toCol);
}

void SetsGrid::click(int n, bool shift)
{
    // The click acts on the row where the press began. ORIGINAL goes through the hub's bank click
    // and the other rows through setRowClick.
    const int row = pressRow;
    ctx.act([row, n, shift](app::Tavrin& hub) {
        if (row == 0)
            hub.bankClick(n, shift); // which makes ORIGINAL play and show first
        else
            hub.sets().setRowClick(kSetNames[static_cast<std::size_t>(row)], n, shift);
    });
}

void SetsGrid::drop(int toRow, int toCol)
{
    const int fromRow = pressRow;
    const int from = pressCol;
    const int to = toCol + 1;
    const bool swap = pressAlt && fromRow == 0;
    // An Alt swap within ORIGINAL re-renders everything, and only when the columns differ.
    // Dropping into BUILD from another row goes through dropToBuild; every other drop copies the
    // pattern.
    ctx.act([=](app::Tavrin& hub) {
        if (swap) {
            if (from != to) {
                hub.sets().swapPatterns(from, to);
                hub.renderAll();
            }
        } else if (toRow == 2 && fromRow != 2) {
            hub.sets().dropToBuild(kSetNames[static_cast<std::size_t>(fromRow)], from, to);
        } else {
            hub.sets().copyPatternBetween(kSetNames[static_cast<std::size_t>(fromRow)], from,
                                   kSetNames[static_cast<std::size_t>(toRow)], to);
        }
    });
    // After the act, the target cell flashes, fading at 40 Hz through timerCallback.
    flash = 1.0f;
    flashRow = toRow;
    flashCol = toCol;
    startTimerHz(40);
    repaint();
}

} // namespace tv8::gui
