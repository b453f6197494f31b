// The velocity strip: bars, the value hint, and the VEL gesture from the mouse.
#include "gui/sections/roll/VelView.h"

#include <algorithm>
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "gui/base/FullDelay.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

constexpr int kLabelColumn = 34; // the steps start here, as on the roll
constexpr double kHintMs = 900;

} // namespace

// The strip starts closed, so this pointing-hand cursor is the one for a closed strip; toggled
// switches it to the up-down cursor while open.
VelView::VelView(Ctx& context, RollView& rollView) : ctx(context), roll(rollView)
{
    setName("vel");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setTooltip("Velocity of the notes in the shown pattern. Click VEL (or the strip) to open it, then drag up/down "
               "over a step to set the velocity of the note(s) starting there -- a chord moves together. VEL again "
               "folds it.");
}

double VelView::stepWidth() const
{
    // Steps come from the roll's width, not the strip's own, so the bars sit under the roll's
    // columns; 0.0625 is one sixteenth. For example, a roll 674 px wide gives (674 - 34) / 16 = 40
    // px a step.
    return (roll.getWidth() - kLabelColumn) * 0.0625;
}

int VelView::stepAt(double x) const
{
    const double sw = stepWidth();
    // A width of zero or less, as before the roll is laid out, gives step 0. Otherwise x = 115
    // with 40 px steps gives trunc(81 / 40) = 2, and a point left of the column gives a negative
    // value that the clamp lifts to 0.
    const double t = sw > 0 ? std::trunc((x - kLabelColumn) / sw) : 0;
    return static_cast<int>(std::clamp(t, 0.0, 15.0));
}

double VelView::valueAt(double y) const
{
    // One border pixel at the top and one at the bottom leave h - 2 rows. With h = 42, y = 1 gives
    // 1, y = 21 gives 0.5, and y = 41 gives 0.
    const double span = getHeight() - 2;
    if (!(span > 0))
        return 0;
    return std::clamp(1 - (y - 1) / span, 0.0, 1.0);
}

void VelView::setStep(int step, double value)
{
    // Set inside the act, after the paint, when any shown note begins in this step; without it
    // there is nothing to report and the hint stays empty.
    bool starts = false;
    ctx.act([&](app::Tavrin& hub) {
        // Callers open the gesture with velBegin and close it with velEnd, so each call during a
        // drag joins one gesture.
        hub.edit().velPaint(step, value);
        for (const auto& n : hub.edit().rollShown())
            if (std::floor(n.note.s) == step)
                starts = true;
    });
    // Kept so paint can place the hint box next to this step.
    hoverStep = step;
    // Halves go to even, as the hint was always shown.
    hint = starts ? "vel " + juce::String(static_cast<int>(std::nearbyint(value * 127))) : juce::String();
    repaint();
}

// ------ Paint

void VelView::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const double sw = stepWidth();
    g.fillAll(col::vel::back);
    g.setColour(col::vel::edge);
    g.drawRect(getLocalBounds(), 1);
    // The one-pixel line between the VEL label and step 0, one pixel left of kLabelColumn.
    g.fillRect(33, 0, 1, h);

    for (int i = 1; i < 16; ++i) {
        // Fifteen lines between the sixteen steps; every fourth is stronger, so the groups of four
        // stand out.
        g.setColour(col::vel::line.withAlpha(i % 4 == 0 ? 0.9f : 0.45f));
        g.fillRect(static_cast<float>(kLabelColumn + i * sw), 1.0f, 1.0f, float(h - 2));
    }

    g.setColour(labelHover ? col::seq::info : col::vel::label);
    g.setFont(monoFont(8, false));
    g.drawText("VEL", 3, 0, 30, h, juce::Justification::centredLeft, false);

    // The bar room: an open strip keeps one more pixel free. Bars stand on y = h - 1, so v = 1 at
    // h = 42 when open fills 38 px.
    const double room = h - (open ? 3 : 2) - 1;
    for (const RollView::N& n : roll.notes) {
        // A velocity or place read from a file may be no number at all.
        if (!RollView::drawable(n) || !std::isfinite(n.note.v))
            continue;
        // The bar starts at the note's fractional start, so a note at 2.5 is drawn mid-step even
        // though a drag addresses it as step 2.
        const double x = kLabelColumn + n.note.s * sw;
        // A bar is never wider than one step, however long the note is.
        const double barWidth = std::min(n.note.l, 1.0) * sw;
        const double barHeight = n.note.v * room;
        g.setColour((n.note._fresh ? col::vel::freshBar : col::seq::info).withAlpha(n.thinned ? 0.35f : 0.9f));
        // The 1 px inset and the 2 px shrink keep neighbouring bars apart, and the 2 px floor
        // keeps very short notes visible.
        g.fillRect(static_cast<float>(x + 1), static_cast<float>(h - 1 - barHeight),
                   static_cast<float>(std::max(barWidth - 2, 2.0)), static_cast<float>(barHeight));
    }

    if (hoverStep >= 0 && hint.isNotEmpty()) {
        const juce::Font font = monoFont(10, true);
        const float boxWidth = font.getStringWidthFloat(hint) + 12;
        // The box goes right of the step; if it would pass the right edge minus 2 px, it flips to
        // the left of the step.
        float x = static_cast<float>(kLabelColumn + (hoverStep + 1) * sw + 3);
        if (x + boxWidth > w - 2)
            x = static_cast<float>(kLabelColumn + hoverStep * sw - boxWidth - 3);
        const juce::Rectangle<float> box(x, 3, boxWidth, 16);
        const juce::Colour ink = col::seq::info.darker(0.3f);
        g.setColour(col::vel::hintBox);
        g.fillRoundedRectangle(box, 3);
        g.setColour(ink);
        g.drawRoundedRectangle(box, 3, 1);
        g.setFont(font);
        g.drawText(hint, box, juce::Justification::centred, false);
    }
}

// ------ Mouse

void VelView::mouseMove(const juce::MouseEvent& e)
{
    // Hovering the label column only lights the VEL label; repaint runs only when that state
    // flips.
    const bool over = e.position.x < kLabelColumn;
    if (over != labelHover) {
        labelHover = over;
        repaint();
    }
}

void VelView::mouseExit(const juce::MouseEvent&)
{
    if (labelHover) {
        labelHover = false;
        repaint();
    }
}

void VelView::toggled()
{
    setMouseCursor(open ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::PointingHandCursor);
    // Lets the owner lay itself out again for the new height.
    if (onToggle)
        onToggle();
}

void VelView::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    // A press in the label column, separator included, opens or folds the strip and starts no
    // gesture.
    if (e.position.x <= 33) {
        open = !open;
        toggled();
        return;
    }
    if (!open) {
        // The first press only opens the strip.
        open = true;
        toggled();
        return;
    }
    // Set before the gesture opens, so mouseDrag keeps painting and mouseUp knows to call velEnd.
    dragging = true;
    ctx.act([](app::Tavrin& hub) { hub.edit().velBegin(); });
    setStep(stepAt(e.position.x), valueAt(e.position.y));
}

void VelView::mouseDrag(const juce::MouseEvent& e)
{
    // A drag after a press that only opened the strip paints nothing.
    if (dragging)
        setStep(stepAt(e.position.x), valueAt(e.position.y));
}

void VelView::mouseUp(const juce::MouseEvent&)
{
    // velEnd is sent only when a press actually opened a gesture, so begins and ends stay paired.
    if (dragging)
        ctx.act([](app::Tavrin& hub) { hub.edit().velEnd(); });
    dragging = false;
    hint.clear();
    repaint();
}

void VelView::mouseDoubleClick(const juce::MouseEvent& e)
{
    // On an open strip, a double click over a step sets its notes to full velocity as one complete
    // begin-to-end gesture.
    if (!open || e.position.x < kLabelColumn)
        return;
    ctx.act([](app::Tavrin& hub) { hub.edit().velBegin(); });
    dragging = true;
    setStep(stepAt(e.position.x), 1.0);
    ctx.act([](app::Tavrin& hub) { hub.edit().velEnd(); });
    // Cleared here so the delayed clear below can run unless a new drag has started.
    dragging = false;
    // The double click's own hint stays a moment; the strip may be gone by then.
    juce::Component::SafePointer<VelView> safe(this);
    callAfterFullDelay(kHintMs, [safe] {
        // The SafePointer becomes null if the strip is destroyed. A drag started in the meantime
        // keeps its own hint.
        if (safe != nullptr && !safe->dragging) {
            safe->hint.clear();
            safe->repaint();
        }
    });
}

} // namespace tv8::gui
