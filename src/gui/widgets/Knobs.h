#pragma once
// The two rotary knobs of the views. KnobView is bound to a knob of the hub's registry by
// id: it reads range, step, default and value from it in refresh (hub locked) and writes
// every move into it through Ctx::act. PlainKnob knows nothing of the hub: its owner gives
// it a range and a callback and pushes model values in with show. Neither moves a knob the
// user is holding. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "gui/base/Ctx.h"
#include "gui/look/Palette.h"
#include "gui/look/Pictures.h"

namespace tv8::gui {

class KnobView : public juce::Component {
public:
    KnobView(Ctx& ctx, const std::string& id, const juce::String& label, std::function<juce::String(double)> fmt);
    ~KnobView() override;

    // Hub locked, from the owning section's refresh.
    void refresh(app::Tavrin& hub);
    // Cap layout: the look centres the cap's disc on (capX, capY) in the slider's coordinates.
    void setCap(float capX, float capY, Cap cap);

    void mouseEnter(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::string id;
    juce::Slider slider;
    std::function<juce::String(double)> fmt;
    double interval = 0;  // slider step; 0 = the knob's own
    int valueHeight = 0;  // value strip above a capped knob; 0 = none
    Cap cap = Cap::Lower;
    float valueSize = 11;
    bool valueItalic = true;
    juce::Colour valueColour = col::valueInk;
    Ctx* ctx;
    juce::String label;
    juce::String text;    // the value text last shown
    bool configured = false;
    bool capMode = false;
};

class PlainKnob : public juce::Component {
public:
    // logSkew puts sqrt(min x max) at the middle of the travel when min > 0.
    PlainKnob(const juce::String& label, double min, double max, double def, std::function<void(double)> onChange,
              std::function<juce::String(double)> fmt, bool logSkew);

    // From the owner's refresh; a value that is not finite is ignored.
    void show(double value);
    void setCap(Cap cap);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    std::function<juce::String(double)> fmt;
    std::function<void(double)> onChange;
    juce::String label;
    int size = 0;          // captioned layout's knob size; 0 = strip layout
    juce::String hint;
    int valueHeight = 15;
    float valueSize = 11;
    bool valueItalic = true;
    juce::Colour valueColour = col::valueInk;
    bool capMode = false;
    Cap cap = Cap::DrumMid;

    juce::String valueText() const;

private:
    // The cap's tooltip: the label and the value's text. fmt is a function of the value
    // alone, so the text is made again only when the value or the label changed, not on
    // every refresh.
    void showTip();
    double tipValue = 0;
    juce::String tipLabel;
    bool tipShown = false;
};

// Whether the user is holding the mouse button on the slider (a synthetic drag counts).
bool sliderHeld(const juce::Slider& s);

} // namespace tv8::gui
