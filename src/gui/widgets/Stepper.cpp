// The minus / plus stepper, plain or over a baked panel picture.
#include "gui/widgets/Stepper.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

Stepper::Stepper(const juce::String& caption, std::function<void(int)> onStep) : label(caption)
{
    // Each button copies the callback. If the callback is empty, clicks do nothing.
    minus.onClick = [onStep] { if (onStep) onStep(-1); };
    plus.onClick = [onStep] { if (onStep) onStep(+1); };
    addAndMakeVisible(minus);
    addAndMakeVisible(plus);
}

void Stepper::setFigma(juce::Rectangle<int> minusArea, juce::Rectangle<int> plusArea, juce::Rectangle<int> area)
{
    // Once baked is set, resized returns early and the buttons keep the areas given here.
    baked = true;
    textArea = area;
    setHitArea(minus);
    setHitArea(plus);
    minus.setBounds(minusArea);
    plus.setBounds(plusArea);
    repaint();
}

void Stepper::resized()
{
    if (baked)
        return;
    // The top 14 px hold the caption. Minus takes up to 22 px at the left and plus up to 22 px at
    // the right; pw is taken from what minus left, so a 30-wide stepper gets 22 and 8 and the two
    // never overlap.
    auto r = getLocalBounds().withTrimmedTop(14);
    const int w = r.getWidth();
    const int mw = std::min(w, 22);
    const int pw = std::min(w - mw, 22);
    minus.setBounds(r.getX(), r.getY(), mw, r.getHeight());
    plus.setBounds(r.getRight() - pw, r.getY(), pw, r.getHeight());
}

void Stepper::paint(juce::Graphics& g)
{
    // In the baked look, the panel picture supplies everything but the value text and the two
    // glyphs drawn on the buttons' areas.
    if (baked) {
        g.setColour(pal().label);
        g.setFont(juce::Font(11.0f, juce::Font::bold));
        g.drawText(text, textArea, juce::Justification::centred, false);
        g.setColour(pal().white);
        g.setFont(juce::Font(15.0f, juce::Font::bold));
        g.drawText(juce::String(juce::CharPointer_UTF8("\xe2\x88\x92")), minus.getBounds(), juce::Justification::centred, false);
        g.drawText("+", plus.getBounds(), juce::Justification::centred, false);
        return;
    }
    const int w = getWidth();
    g.setColour(col::dim);
    g.setFont(labelFont(10.5f, true));
    g.drawText(label, 0, 0, w, 14, juce::Justification::centred, true);
    // The value screen is inset 24 px on each side, just clear of the 22 px buttons, and its size
    // is clamped at 0 when the stepper is small.
    const juce::Rectangle<float> screen(24.0f, 14.0f, float(std::max(0, w - 48)), float(std::max(0, getHeight() - 14)));
    g.setColour(col::screen);
    g.fillRoundedRectangle(screen, 3.0f);
    g.setColour(col::accentText);
    g.setFont(monoFont(12, true));
    g.drawText(text, screen, juce::Justification::centred, true);
}

} // namespace tv8::gui
