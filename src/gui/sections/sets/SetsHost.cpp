// The sets frame's caption and the shown set's dotted highlight.
#include "gui/sections/sets/SetsHost.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {


SetsHost::SetsHost()
{
    setInterceptsMouseClicks(false, true);
}

SetsHost::~SetsHost() = default;

void SetsHost::paint(juce::Graphics& g)
{
    g.setColour(pal().label);
    g.setFont(labelFont(19, true).italicised());
    g.drawText("Notes", juce::Rectangle<int>(0, 8, 62, 26), juce::Justification::centred, false);
    g.drawText("SEQ", juce::Rectangle<int>(0, 27, 62, 26), juce::Justification::centred, false);
}

void SetsHost::paintOverChildren(juce::Graphics& g)
{
    // Written as "not above 0" so that a NaN size draws nothing either.
    if (!(highlight.getWidth() > 0) || !(highlight.getHeight() > 0))
        return;
    juce::Path frame;
    frame.addRoundedRectangle(highlight, 7.5f);
    // A dash far shorter than its round caps makes each dash a dot.
    const float dashes[] = {0.1f, 4.0f};
    juce::Path dotted;
    juce::PathStrokeType(2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createDashedStroke(dotted, frame, dashes, 2);
    g.setColour(highlightColour);
    g.fillPath(dotted);
}

} // namespace tv8::gui
