#pragma once
// The light variant of the look for everything that floats over the main view:
// alerts, call-outs, menus and dialogs, which install it with
// setLookAndFeel(lightLook()). White and warm greys with one accent, `blue`.
// Message thread.
#include "gui/look/TavrinLook.h"

namespace tv8::gui {

class TavrinLight : public TavrinLook {
public:
    // The shared accent. It reads col::look::lightAccentAtStart until the first light look
    // is made, which sets it to the light palette's accent.
    static juce::Colour blue;

    TavrinLight();

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool highlighted, bool down) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
};

// The one light look, made on the first call and kept until exit.
TavrinLight* lightLook();

} // namespace tv8::gui
