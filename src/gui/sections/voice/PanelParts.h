#pragma once
// What the VOICE & DELAY and CHIP MODE panels share: lighting a button without a click, dimming
// the knobs of a part that is off, and the light plate both are drawn on. Message thread.
#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/look/Palette.h"
#include "gui/widgets/Knobs.h"

namespace tv8::gui::voicepanel {

inline void lightIf(juce::Button& b, bool on)
{
    if (b.getToggleState() != on)
        b.setToggleState(on, juce::dontSendNotification);
}

// Full for a part that is on, half for one that is off; true when the knob changed.
inline bool dim(PlainKnob& k, bool on)
{
    const float a = on ? 1.0f : 0.5f;
    // The component keeps its alpha in 8 bits: compare with room for that.
    if (std::abs(k.getAlpha() - a) <= 0.01f)
        return false;
    k.setAlpha(a);
    return true;
}

// The panel's plate; leaves the rule colour set for the dividers drawn on it.
inline juce::Rectangle<float> paintPlate(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto plate = bounds.toFloat().reduced(8.0f, 4.0f);
    g.setColour(pal().sheet);
    g.fillRoundedRectangle(plate, 8.0f);
    g.setColour(pal().rule);
    g.drawRoundedRectangle(plate, 8.0f, 1.0f);
    return plate;
}

} // namespace tv8::gui::voicepanel
