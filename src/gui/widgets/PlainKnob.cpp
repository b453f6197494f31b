// The knob its owner drives: a range, a callback for the user's moves, and show for the
// model's value.
#include <cmath>

#include "gui/base/Section.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/widgets/Knobs.h"

namespace tv8::gui {

PlainKnob::PlainKnob(const juce::String& knobLabel, double min, double max, double def,
                     std::function<void(double)> change, std::function<juce::String(double)> format, bool logSkew)
    : fmt(std::move(format)), onChange(std::move(change)), label(knobLabel)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setMouseDragSensitivity(180);
    // A range that is empty or not finite would trip JUCE's own checks; keep a usable one.
    if (!(std::isfinite(min) && std::isfinite(max) && max > min))
        max = (std::isfinite(min) ? min : (min = 0)) + 1;
    slider.setRange(min, max, 0);
    // With min 20 and max 20000, the middle of the travel sits at sqrt(400000), about 632.5.
    if (logSkew && min > 0)
        slider.setSkewFactorFromMidPoint(std::sqrt(min * max));
    if (std::isfinite(def))
        slider.setValue(def, juce::dontSendNotification);
    // Alt with a double-click returns the knob to the value it holds here, which is def when def
    // is finite.
    slider.setDoubleClickReturnValue(true, slider.getValue(), juce::ModifierKeys::altModifier);
    // A range that spans zero is marked bipolar in the slider's properties for the look to read.
    if (min < 0 && 0 < max)
        slider.getProperties().set("bipolar", true);
    // The constructor and show set values with dontSendNotification, so this handler fires only on
    // changes made with notification, such as the user's moves.
    slider.onValueChange = [this] {
        if (onChange)
            onChange(slider.getValue());
        showTip();
        repaint();
    };
    addAndMakeVisible(slider);
}

juce::String PlainKnob::valueText() const
{
    const double v = slider.getValue();
    return fmt ? fmt(v) : juce::String(v, 2);
}

void PlainKnob::show(double value)
{
    if (!std::isfinite(value))
        return;
    // A knob the user is holding is not moved. A value equal to the current one causes no repaint.
    if (!sliderHeld(slider) && slider.getValue() != value) {
        slider.setValue(value, juce::dontSendNotification);
        repaint();
    }
    // This runs on every refresh, but showTip's cache keeps it from rebuilding the tooltip text
    // each time.
    showTip();
}

void PlainKnob::showTip()
{
    if (!capMode)
        return;
    const double v = slider.getValue();
    if (tipShown && v == tipValue && label == tipLabel)
        return;
    tipShown = true;
    tipValue = v;
    tipLabel = label;
    slider.setTooltip(label + "  " + valueText());
}

void PlainKnob::setCap(Cap c)
{
    capMode = true;
    cap = c;
    resized();
}

void PlainKnob::resized()
{
    const int w = getWidth();
    if (capMode) {
        // The knob is a square filling the height below the value strip, centred across. A 60 x 75
        // knob with valueHeight 15 gets a 60 square at y 15.
        const int side = std::max(0, getHeight() - valueHeight);
        slider.setBounds(w / 2 - side / 2, valueHeight, side, side);
        setKnobCap(slider, cap, slider.getLocalBounds().toFloat().getCentre());
    } else if (size > 0) {
        slider.setBounds(w / 2 - size / 2, 0, size, size);
    } else {
        // The strip layout keeps 11 px at the top for the label and 11 px at the bottom for the
        // value, the rows paint draws into.
        slider.setBounds(getLocalBounds().withTrimmedTop(11).withTrimmedBottom(11));
    }
}

void PlainKnob::paint(juce::Graphics& g)
{
    const int w = getWidth();
    if (capMode) {
        if (valueHeight <= 0)
            return;
        g.setColour(valueColour);
        g.setFont(juce::Font(valueSize, valueItalic ? juce::Font::italic : juce::Font::plain));
        g.drawText(valueText(), 0, 0, w, valueHeight, juce::Justification::centred, true);
    } else if (size > 0) {
        paintCtrlText(g, w, size, valueText(), label, hint, isEnabled());
    } else {
        g.setFont(labelFont(9, true));
        g.setColour(col::dim);
        g.drawFittedText(label, 0, 0, w, 11, juce::Justification::centred, 1, 0.6f);
        g.setFont(monoFont(9, false));
        g.setColour(col::text);
        g.drawFittedText(valueText(), 0, getHeight() - 11, w, 11, juce::Justification::centred, 1, 0.6f);
    }
}

} // namespace tv8::gui
