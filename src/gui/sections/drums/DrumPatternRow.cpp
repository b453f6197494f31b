// The drum pattern row: its marks from the hub, the click that picks a pattern, the drag that
// copies one pattern's drums onto another, and its painting. Message thread.
#include "gui/sections/drums/DrumPatternRow.h"

#include "app/drums/Drums.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

constexpr float kCell = 25;
constexpr float kMoveToDrag = 5;  // a move of this much or less is a click
constexpr float kDropReach = 12;  // how far above or below the row a drop still counts
// Indexed by setIndex. mouseUp sends index 0 to bankClick instead.
const char* const kSetKeys[] = {"orig", "cap", "build"};

} // namespace

DrumPatternRow::DrumPatternRow(Ctx& context) : ctx(context) {}

void DrumPatternRow::refresh(app::Tavrin& hub)
{
    // activeSlot is clamped to 0..3 before indexing slots.
    auto& slot = hub.slots[static_cast<size_t>(std::clamp(hub.activeSlot, 0, 3))];
    const std::string playing = hub.sets().tv8SetName(slot, "src");
    const std::string shown = hub.sets().tv8SetName(slot, "view");
    // "cap" maps to 1 and "build" to 2; any other name maps to 0.
    const int index = playing == "cap" ? 1 : playing == "build" ? 2 : 0;
    // With a playhead, the mark follows the engine's sequence; without one, it follows the
    // sequence being edited.
    const double marked = hub.transport().hasPlayhead() ? hub.transport().engineState()->playback.currentSequenceNumber : hub.editingSeq;
    auto& list = hub.tv8SetArr(slot, playing);
    std::array<Marks, 16> now{};
    for (size_t n = 0; n < now.size(); ++n) {
        const double number = static_cast<double>(n + 1);
        // Only cells within the list can be filled; the rest stay empty.
        now[n].filled = n < list.size() && hub.sets().tv8Filled(list[n].get());
        // A cell is selected only when the shown set is also the one playing.
        now[n].selected = number == hub.editingSeq && shown == playing;
        now[n].playing = number == marked;
    }
    // No repaint when neither the set nor any mark changed.
    if (index == setIndex && now == cells)
        return;
    setIndex = index;
    cells = now;
    repaint();
}

int DrumPatternRow::cellAt(float x) const
{
    // The 16 centres run from 12.5 to width - 12.5. At width 400 the pitch is 25, so x = 60 gives
    // floor(1.9 + 0.5) = 2. A pitch of zero or less returns 0.
    const float pitch = (static_cast<float>(getWidth()) - kCell) / 15;
    if (!(pitch > 0))
        return 0;
    return std::clamp(static_cast<int>(std::floor((x - 12.5f) / pitch + 0.5f)), 0, 15);
}

juce::Point<float> DrumPatternRow::cellCentre(int n) const
{
    const float pitch = (static_cast<float>(getWidth()) - kCell) / 15;
    return {12.5f + static_cast<float>(n) * pitch, static_cast<float>(getHeight()) / 2};
}

// ------ Gestures

void DrumPatternRow::mouseDown(const juce::MouseEvent& e)
{
    // cellAt clamps, so every press arms a cell, even at the row's ends.
    pressCell = cellAt(e.position.x);
    pressPoint = e.position;
    dragging = false;
    dropCell = -1;
}

void DrumPatternRow::mouseDrag(const juce::MouseEvent& e)
{
    if (pressCell < 0)
        return;
    // A move of more than 5 px turns the press into a drag, which then lasts until release.
    if (!dragging && e.position.getDistanceFrom(pressPoint) > kMoveToDrag) {
        dragging = true;
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    }
    if (!dragging)
        return;
    const auto p = e.position;
    // A drop counts across the row's width and up to 12 px above or below it. Outside that area
    // there is no target.
    const bool over = p.x >= 0 && p.x <= static_cast<float>(getWidth()) && p.y >= -kDropReach
                      && p.y <= static_cast<float>(getHeight()) + kDropReach;
    const int target = over ? cellAt(p.x) : -1;
    // Hovering over the source cell is not a target, so dropping there copies nothing.
    dropCell = target == pressCell ? -1 : target;
    dragPoint = p;
    repaint();
}

void DrumPatternRow::mouseUp(const juce::MouseEvent& e)
{
    const bool wasDragging = dragging;
    // The press and the target are read before the reset that follows.
    const int source = pressCell, drop = dropCell;
    dragging = false;
    pressCell = -1;
    dropCell = -1;
    if (wasDragging) {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        repaint();
        if (drop >= 0 && drop != source)
            ctx.act([source, drop](app::Tavrin& hub) { hub.drums().drumCopyPattern(source + 1, drop + 1); });
        return;
    }
    // A click needs its release inside the row. The pattern chosen is the one under the release,
    // not the press.
    if (source < 0 || !getLocalBounds().toFloat().contains(e.position))
        return;
    const int n = cellAt(e.position.x);
    const bool shift = e.mods.isShiftDown();
    if (setIndex != 0) {
        // this is captured so the act reads setIndex for the set key.
        ctx.act([this, n, shift](app::Tavrin& hub) { hub.sets().setRowClick(kSetKeys[setIndex], n + 1, shift); });
        return;
    }
    // bankClick makes ORIGINAL play and show first.
    ctx.act([n, shift](app::Tavrin& hub) { hub.bankClick(n + 1, shift); });
}

// ------ Painting

void DrumPatternRow::paint(juce::Graphics& g)
{
    // The clamp keeps colourOfSet within the three sets.
    const juce::Colour set = colourOfSet(std::clamp(setIndex, 0, 2));
    const juce::Font font = labelFont(11.5f, true);
    g.setFont(font);
    for (int n = 0; n < 16; ++n) {
        const auto c = cellCentre(n);
        const auto box = juce::Rectangle<float>(kCell, kCell).withCentre(c);
        const Marks& m = cells[static_cast<size_t>(n)];
        if (m.selected) {
            g.setColour(set);
            g.fillEllipse(box);
            g.setColour(pal().onAccent);
        } else {
            g.setColour(set.withAlpha(0.08f));
            g.fillEllipse(box);
            const juce::Colour ink = set.withAlpha(m.filled ? 1.0f : 0.7f);
            g.setColour(ink);
            g.drawEllipse(box.reduced(0.75f), 1.5f);
        }
        g.drawText(juce::String(n + 1), box, juce::Justification::centred, false);
        if (m.playing) {
            // The playing dot sits 8.75 px up and right of the centre: a 12.5 px white disc under
            // a 10 px coloured one.
            const auto dot = c + juce::Point<float>(8.75f, -8.75f);
            g.setColour(pal().white);
            g.fillEllipse(juce::Rectangle<float>(12.5f, 12.5f).withCentre(dot));
            g.setColour(col::sets::playingDot);
            g.fillEllipse(juce::Rectangle<float>(10, 10).withCentre(dot));
        }
    }
}

void DrumPatternRow::paintOverChildren(juce::Graphics& g)
{
    // The overlay shows only during a drag from a pressed cell.
    if (!dragging || pressCell < 0)
        return;
    const juce::Colour set = colourOfSet(std::clamp(setIndex, 0, 2));
    const auto from = cellCentre(pressCell);
    g.setColour(pal().white.withAlpha(0.45f));
    g.fillEllipse(juce::Rectangle<float>(kCell, kCell).withCentre(from));
    g.setColour(set);
    g.drawEllipse(juce::Rectangle<float>(29, 29).withCentre(from), 2);
    // The line snaps to the target cell's centre when there is one; otherwise it follows the
    // pointer.
    const auto to = dropCell >= 0 ? cellCentre(dropCell) : dragPoint;
    g.setColour(set.withAlpha(0.8f));
    g.drawLine({from, to}, 2);
    if (dropCell >= 0) {
        const auto ring = juce::Rectangle<float>(29, 29).withCentre(to);
        g.setColour(set.withAlpha(0.25f));
        g.fillEllipse(ring);
        g.setColour(set);
        g.drawEllipse(ring, 2.5f);
    }
}

} // namespace tv8::gui
