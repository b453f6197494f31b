#pragma once
// The small shared controls: a text button with a tone, a vertical tab, a label and a lamp
// switch. None changes the model by itself: the owners set toggle states and handle clicks.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/look/Styling.h"

namespace tv8::gui {

// Keeps its tone and font size in properties the look reads; a click never toggles it.
class Btn : public juce::TextButton {
public:
    Btn(const juce::String& text, Tone tone, float fontSize);
};

// Text turned a quarter turn clockwise when narrower than tall.
class VTab : public juce::Button {
public:
    explicit VTab(const juce::String& text = {});
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// A label whose clicks reach what lies under it.
class Label : public juce::Label {
public:
    Label(const juce::String& text, float size, juce::Colour colour, juce::Justification justification, bool mono);
};

// A small round lamp: lit with a halo when on, a ring when off.
class LampSwitch : public juce::Button {
public:
    LampSwitch();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    float diameter = 9.5f;
};

} // namespace tv8::gui
