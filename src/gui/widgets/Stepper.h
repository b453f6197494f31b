#pragma once
// A value with a minus and a plus button that report -1 and +1 to the owner. It keeps no
// value: the owner sets text and repaints. Baked, it sits over a panel picture whose areas
// the buttons take as invisible hit areas. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class Stepper : public juce::Component {
public:
    Stepper(const juce::String& label, std::function<void(int)> onStep);

    void setFigma(juce::Rectangle<int> minusArea, juce::Rectangle<int> plusArea, juce::Rectangle<int> textArea);

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool baked = false;
    juce::Rectangle<int> textArea;
    juce::String label;
    juce::String text;
    Btn minus{"-", Tone::Neutral, 12};
    Btn plus{"+", Tone::Neutral, 12};
};

} // namespace tv8::gui
