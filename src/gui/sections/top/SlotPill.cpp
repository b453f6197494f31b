// The slot pill's mouse handling and painting, and the master knob's round hit area.
#include "gui/sections/top/SlotPill.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

bool inside(juce::Rectangle<float> r, juce::Point<float> p)
{
    // Half-open test: a point on the right or bottom edge is outside, unlike Rectangle::contains
    // with inclusive edges.
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

} // namespace

SlotPill::SlotPill()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void SlotPill::mouseDown(const juce::MouseEvent& e)
{
    // Reset on every press, so each press can start at most one drag-out.
    dragging = false;
    // The lamp is tested first, so a press within the lamp's reach toggles the slot even where it
    // also lies on the plate; a press outside both does nothing.
    if (e.position.getDistanceFrom(lampCentre()) <= kLampReach) {
        if (onOff)
            onOff();
    } else if (inside(area, e.position)) {
        if (onSelect)
            onSelect();
    }
}

void SlotPill::mouseDrag(const juce::MouseEvent& e)
{
    // Once onDrag has fired, the rest of this press is ignored until mouseUp or the next press.
    if (dragging || !onDrag)
        return;
    // A press beside the plate never drags the part out, however far the mouse goes.
    if (!inside(area, e.mouseDownPosition) || e.position.getDistanceFrom(e.mouseDownPosition) <= kDragStart)
        return;
    // Set before the callback, so a nested drag event coming from onDrag cannot fire it twice.
    dragging = true;
    onDrag();
}

void SlotPill::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void SlotPill::paint(juce::Graphics& g)
{
    const auto& p = pal();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto outline = area.reduced(0.75f);
    if (selected) {
        g.setColour(p.dark);
        g.fillRoundedRectangle(area, 9.0f);
    } else {
        g.setColour(p.white.withAlpha(0.35f));
        g.fillRoundedRectangle(area.reduced(0.5f), 9.0f);
        g.setColour(p.outline);
        g.drawRoundedRectangle(outline, 9.0f, 1.5f);
    }

    // Starts as the whole plate, and shrinks only when the chip badge needs room.
    juce::Rectangle<float> labelArea = area;
    if (chip) {
        if (!selected) {
            g.setColour(col::violet);
            g.drawRoundedRectangle(outline, 9.0f, 1.5f);
        }
        // Example with area {2, 2, 104, 28}: the badge sits at x = 75, y = 9.5, and the label area
        // runs from x = 20 with width 75 - 1 - 20 = 54.
        const juce::Rectangle<float> badge(x + w - 31.0f, y + h / 2 - 6.5f, 26.0f, 13.0f);
        g.setColour(col::violet);
        g.fillRoundedRectangle(badge, 3.0f);
        g.setColour(col::bg);
        g.setFont(labelFont(9.0f, true));
        g.drawText("CHIP", badge, juce::Justification::centred, false);
        labelArea = {x + 18.0f, y, badge.getX() - 1.0f - (x + 18.0f), h};
    }

    g.setColour(selected ? p.white : p.label);
    g.setFont(labelFont(13.5f, true));
    // One line only, squeezed to at most 80% width before the text is cut.
    g.drawFittedText(label, labelArea.toNearestInt(), juce::Justification::centred, 1, 0.8f);

    const auto c = lampCentre();
    auto circle = [&](float d) { return juce::Rectangle<float>(c.x - d / 2, c.y - d / 2, d, d); };
    // On: a 13 px ring around a 10 px accent dot; off: a 10 px dot with an 8.5 px outline.
    if (on) {
        g.setColour(selected ? p.white : p.stone);
        g.fillEllipse(circle(13.0f));
        g.setColour(p.accent);
        g.fillEllipse(circle(10.0f));
    } else {
        g.setColour(selected ? p.dark : p.white.withAlpha(0.4f));
        g.fillEllipse(circle(10.0f));
        g.setColour(selected ? p.white.withAlpha(0.8f) : p.outline);
        g.drawEllipse(circle(8.5f), 1.4f);
    }
}

bool MasterKnob::hitTest(int x, int y)
{
    // A circle of radius 40 around centre, in the knob's own coordinates; presses outside it go to
    // the component underneath.
    return centre.getDistanceFrom({static_cast<float>(x), static_cast<float>(y)}) <= 40.0f;
}

} // namespace tv8::gui
