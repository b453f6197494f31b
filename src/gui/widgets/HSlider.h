#pragma once
// A horizontal slider with its label at the left and its value text at the right, such as
// the generator overlay's mood sliders. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tv8::gui {

class HSlider : public juce::Component {
public:
    // No value is set: the slider starts at 0 limited to the range.
    HSlider(const juce::String& label, double min, double max, double step, std::function<void(double)> onChange,
            std::function<juce::String(double)> fmt);

    // From the owner's refresh: a value that is not finite is ignored.
    void show(double value);
    // fmt(value), else the value rounded to a whole number with halves to even.
    juce::String valueText() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    juce::String label;
    std::function<juce::String(double)> fmt;
    std::function<void(double)> onChange;
    int labelWidth = 70;
    int valueWidth = 44;
};

} // namespace tv8::gui
