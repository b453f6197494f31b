// The labelled horizontal slider.
#include "gui/widgets/HSlider.h"

#include <cmath>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

// The caption becomes the label. An empty one gets no label column in resized() and paint().
HSlider::HSlider(const juce::String& caption, double min, double max, double step, std::function<void(double)> change,
                 std::function<juce::String(double)> format)
    : label(caption), fmt(std::move(format)), onChange(std::move(change))
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.getProperties().set("fill", true);
    // JUCE asserts on an empty or non-finite range; keep a usable one.
    if (!(std::isfinite(min) && std::isfinite(max) && max > min))
        max = (std::isfinite(min) ? min : (min = 0)) + 1;
    // A step that is not finite, or is not above 0, becomes 0, which JUCE treats as a continuous
    // range. Examples from the guard above: min 5 with max 5 becomes 5..6, and a NaN min becomes
    // 0..1.
    slider.setRange(min, max, std::isfinite(step) && step > 0 ? step : 0.0);
    // Every change (drag, wheel or a value JUCE sets) goes to onChange and repaints, so the value
    // text follows.
    slider.onValueChange = [this] {
        if (onChange)
            onChange(slider.getValue());
        repaint();
    };
    addAndMakeVisible(slider);
}

void HSlider::show(double value)
{
    // A dragged thumb is left alone, so the owner's refresh cannot pull it back to an older value.
    // An equal value skips the repaint.
    if (!std::isfinite(value) || slider.getValue() == value || slider.getThumbBeingDragged() >= 0)
        return;
    // A value shown from the owner does not come back through onChange.
    slider.setValue(value, juce::dontSendNotification);
    repaint();
}

juce::String HSlider::valueText() const
{
    const double v = slider.getValue();
    if (fmt)
        return fmt(v);
    // nearbyint in the default rounding mode rounds halves to even.
    return juce::String(static_cast<juce::int64>(std::nearbyint(v)));
}

void HSlider::resized()
{
    auto r = getLocalBounds();
    if (label.isNotEmpty())
        r.removeFromLeft(std::min(r.getWidth(), labelWidth));
    // Each column takes at most the width left. Example: at 100 px the label takes 70, the value
    // 30, and the slider 0.
    r.removeFromRight(std::min(r.getWidth(), valueWidth));
    slider.setBounds(r);
}

void HSlider::paint(juce::Graphics& g)
{
    const int h = getHeight();
    if (label.isNotEmpty()) {
        g.setFont(labelFont(9.5f, true));
        g.setColour(col::dim);
        // The label is drawn 4 px inside its column as a gap before the slider, and may shrink to
        // 0.6 of its width.
        g.drawFittedText(label, 0, 0, std::max(0, labelWidth - 4), h, juce::Justification::centredLeft, 1, 0.6f);
    }
    g.setFont(monoFont(9.5f, false));
    g.setColour(col::text);
    g.drawText(valueText(), getWidth() - valueWidth, 0, valueWidth, h, juce::Justification::centredRight, true);
}

} // namespace tv8::gui
