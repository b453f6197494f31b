#pragma once
// The one look of the interface: JUCE's controls in the dark scheme of `col`
// with the embedded Nunito faces, and the program's own kinds of buttons, knobs,
// sliders and combo boxes drawn from the properties the styling helpers write.
// It keeps no state between paints; pictures, measurements and faces are cached
// where they are made. The main view installs it as the default look, which is
// what routes every font request through getTypefaceForFont. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

class TavrinLook : public juce::LookAndFeel_V4 {
public:
    TavrinLook();

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool highlighted, bool down) override;
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                         int numButtons, juce::Component* associatedComponent) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                          float endAngle, juce::Slider&) override;

protected:
    // The baked combo box over a panel picture; the light look draws it the same way.
    static void drawBakedComboBox(juce::Graphics&, juce::ComboBox&);
    // The picture button; the light look draws it the same way.
    static void drawPictureButton(juce::Graphics&, juce::Button&, bool highlighted, bool down);
};

// A knob drawn from a cap picture centred on `centre`: only the pointer dot turns
// when the picture has one, else the whole picture turns. The look's rotary
// slider calls it with the embedded cap; tests pass their own pictures.
void drawCapKnob(juce::Graphics& g, const juce::Image& pic, juce::Point<float> centre, float sliderPos, bool enabled);

// What a button is, by its properties, in the order the look tests them.
enum class ButtonKind { Hit, Picture, Role, SetPill, Transport, Banner, MenuOpener, Tone };
ButtonKind buttonKind(const juce::Button& b);

} // namespace tv8::gui
