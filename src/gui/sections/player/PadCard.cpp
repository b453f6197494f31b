// The character pads: the card's layout and refresh, and each pad's point mapping, mouse
// gestures and painting.
#include "gui/sections/player/PadCard.h"

#include <algorithm>
#include <cmath>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "sounds/PadMap.h"
#include "sounds/SlotSound.h"

namespace tv8::gui {

namespace {

// square() starts one pixel below this strip, at y = 14.
constexpr int kTitleHeight = 13;    // the title strip above the field
constexpr float kDotInset = 7.0f;   // the dot stays this far inside the field
constexpr float kDotDiameter = 10.0f;
// The tolerance for counting a knob value as unchanged in refresh, so that floating-point noise
// causes no repaint.
constexpr double kSame = 1e-9;

// The pads' places on the card, in pad order.
const juce::Rectangle<int> kPadBounds[4] = {{14, 30, 151, 98}, {175, 30, 151, 98}, {14, 136, 151, 98}, {175, 136, 151, 98}};

// A value that is not finite becomes 0, the preset centre; everything else is limited to -1..1.
double clampUnit(double v)
{
    return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0;
}

const char* dirName(int pad, int direction)
{
    // The table holds four direction names per pad, indexed pad * 4 + direction; the constructor
    // keeps the pad index in 0..3.
    return synths::kPadDirNames[static_cast<std::size_t>(pad * 4 + direction)];
}

} // namespace

// ------ Pad

PadCard::Pad::Pad(Ctx& context, int padIndex) : ctx(context), index(std::clamp(padIndex, 0, 3))
{
    // The properties carry the X and Y knob ids under the names "autoId" and "autoId2".
    getProperties().set("autoId", juce::String(synths::padKnobId(index, false)));
    getProperties().set("autoId2", juce::String(synths::padKnobId(index, true)));
    setTooltip(juce::String(synths::kPadTitles[static_cast<std::size_t>(index)])
               + ": drag the dot to move the sound from its preset; double click: back to the preset");
}

juce::Rectangle<float> PadCard::Pad::square() const
{
    // The field is inset 1 px on each side and starts below the title. A 151x98 pad gives a field
    // at (1, 14) of size 149x82.
    return {1.0f, static_cast<float>(kTitleHeight + 1), std::max(0.0f, static_cast<float>(getWidth() - 2)),
            std::max(0.0f, static_cast<float>(getHeight() - kTitleHeight - 2))};
}

void PadCard::Pad::send(double x, double y)
{
    ctx.act([&](app::Tavrin& hub) {
        if (app::Knob* k = hub.knobs().knob(synths::padKnobId(index, false)))
            k->set(x, false);
        if (app::Knob* k = hub.knobs().knob(synths::padKnobId(index, true)))
            k->set(y, false);
    });
}

void PadCard::Pad::touch(bool on)
{
    ctx.act([&](app::Tavrin& hub) {
        hub.automation().automationTouch(synths::padKnobId(index, false), on);
        hub.automation().automationTouch(synths::padKnobId(index, true), on);
    });
}

void PadCard::Pad::applyPoint(juce::Point<float> p)
{
    const auto s = square();
    // The half travel for a 149x82 field is 67.5 by 34. A press 67.5 px right of centre gives x =
    // 1, and further out is clamped. y is inverted, so up is positive.
    const double hx = s.getWidth() / 2.0 - kDotInset;
    const double hy = s.getHeight() / 2.0 - kDotInset;
    // A field too small for any travel has only its centre.
    const double x = hx > 0 ? clampUnit((p.x - s.getCentreX()) / hx) : 0.0;
    const double y = hy > 0 ? clampUnit((s.getCentreY() - p.y) / hy) : 0.0;
    padX = x;
    padY = y;
    // The dot moves locally first; refresh skips held pads, so the knob round trip cannot pull it
    // back during a drag.
    send(x, y);
    repaint();
}

void PadCard::Pad::mouseDown(const juce::MouseEvent& e)
{
    // A press on an inactive pad leaves held false, so the drag and release that follow are
    // ignored as well.
    if (!active)
        return;
    held = true;
    touch(true);
    applyPoint(e.position);
}

void PadCard::Pad::mouseDrag(const juce::MouseEvent& e)
{
    if (held)
        applyPoint(e.position);
}

void PadCard::Pad::mouseUp(const juce::MouseEvent&)
{
    // The touch off is sent only when a press has sent a touch on.
    if (!held)
        return;
    held = false;
    touch(false);
}

void PadCard::Pad::mouseDoubleClick(const juce::MouseEvent&)
{
    // No touch here: the double click arrives between the second press's touch on and its
    // release's touch off.
    if (!active)
        return;
    // Both the local dot and the two knobs go back to 0, 0, which is the preset.
    padX = padY = 0;
    send(0, 0);
    repaint();
}

void PadCard::Pad::paint(juce::Graphics& g)
{
    // An inactive pad draws its title, rule and labels at 40% alpha.
    const float m = active ? 1.0f : 0.4f;
    const auto s = square();
    const float cx = s.getCentreX(), cy = s.getCentreY();

    g.setFont(labelFont(9.5f, true));
    g.setColour(pal().label.withMultipliedAlpha(m));
    g.drawText(synths::kPadTitles[static_cast<std::size_t>(index)], juce::Rectangle<int>(0, 0, getWidth(), 12),
               juce::Justification::centredLeft, false);

    g.setColour(col::player::padField.withMultipliedAlpha(active ? 1.0f : 0.6f));
    g.fillRoundedRectangle(s, 7.0f);
    g.setColour(pal().rule.withMultipliedAlpha(m));
    g.drawRoundedRectangle(s.getX() + 0.5f, s.getY() + 0.5f, std::max(0.0f, s.getWidth() - 1.0f),
                           std::max(0.0f, s.getHeight() - 1.0f), 7.0f, 1.0f);

    // The cross lines use the rule colour set just above.
    g.drawLine(cx, s.getY() + 12.0f, cx, s.getBottom() - 12.0f, 0.6f);
    g.drawLine(s.getX() + 6.0f, cy, s.getRight() - 6.0f, cy, 0.6f);

    g.setFont(labelFont(7.0f, true));
    g.setColour(pal().inkSoft.withMultipliedAlpha(m));
    g.drawText(dirName(index, synths::kPadDirUp), juce::Rectangle<float>(s.getX(), s.getY() + 1, s.getWidth(), 12),
               juce::Justification::centred, false);
    g.drawText(dirName(index, synths::kPadDirDown),
               juce::Rectangle<float>(s.getX(), s.getBottom() - 13, s.getWidth(), 12), juce::Justification::centred,
               false);
    const juce::Rectangle<float> sides(s.getX() + 4, s.getY(), std::max(0.0f, s.getWidth() - 8), s.getHeight());
    g.drawText(dirName(index, synths::kPadDirLeft), sides, juce::Justification::centredLeft, false);
    g.drawText(dirName(index, synths::kPadDirRight), sides, juce::Justification::centredRight, false);

    // Knob values beyond the pad's range put the dot at the edge.
    const float hx = s.getWidth() / 2.0f - kDotInset, hy = s.getHeight() / 2.0f - kDotInset;
    // The dot's offset is the clamped value times the half travel, which is floored at 0 so that a
    // tiny field keeps the dot at its centre.
    const juce::Point<float> dot(cx + static_cast<float>(clampUnit(padX)) * std::max(0.0f, hx),
                                 cy - static_cast<float>(clampUnit(padY)) * std::max(0.0f, hy));
    g.setColour((active ? pal().accent : pal().inkSoft).withMultipliedAlpha(active ? 1.0f : 0.6f));
    g.fillEllipse(juce::Rectangle<float>(kDotDiameter, kDotDiameter).withCentre(dot));
}

// ------ Card

PadCard::PadCard(Ctx& context) : Section(context, "")
{
    for (int i = 0; i < 4; ++i) {
        pads[static_cast<std::size_t>(i)] = std::make_unique<Pad>(context, i);
        addAndMakeVisible(*pads[static_cast<std::size_t>(i)]);
    }
}

PadCard::~PadCard() = default;

void PadCard::refresh(app::Tavrin& hub, bool)
{
    for (int i = 0; i < 4; ++i) {
        Pad& pad = *pads[static_cast<std::size_t>(i)];
        // A held pad is skipped so that the drag in progress owns its dot.
        if (pad.held)
            continue;
        const app::Knob* kx = hub.knobs().knob(synths::padKnobId(i, false));
        const app::Knob* ky = hub.knobs().knob(synths::padKnobId(i, true));
        // A missing knob reads as 0, the preset.
        const double x = kx ? kx->value : 0.0;
        const double y = ky ? ky->value : 0.0;
        const bool a = hub.slotSounds().padActive(i);
        // Repaints only when either axis moved by more than kSame or the active flag flipped.
        if (std::fabs(x - pad.padX) > kSame || std::fabs(y - pad.padY) > kSame || a != pad.active) {
            pad.padX = x;
            pad.padY = y;
            pad.active = a;
            pad.repaint();
        }
    }
}

int PadCard::heightFor(int)
{
    // A fixed height: the lower pads end at 136 + 98 = 234, which leaves a 12 px margin.
    return 246;
}

void PadCard::resized()
{
    // Pads take fixed places from the table, whatever the card's width.
    for (std::size_t i = 0; i < pads.size(); ++i)
        pads[i]->setBounds(kPadBounds[i]);
}

} // namespace tv8::gui
