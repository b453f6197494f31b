#pragma once
// The frame of the sets grid and its controls on the page over the sequencer section: the
// "Notes" / "SEQ" caption and the dotted highlight around the shown set's pill. It takes no
// clicks itself; its children do. The section writes the highlight on its refresh and
// repaints the host only when it changed. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

class SetsHost : public juce::Component {
public:
    SetsHost();
    ~SetsHost() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    // In host coordinates; nothing is drawn while its width or height is not positive.
    juce::Rectangle<float> highlight;
    juce::Colour highlightColour;
};

} // namespace tv8::gui
