#pragma once
// The frame of the sets grid and its controls on the page over the sequencer section. It
// takes no clicks itself; its children do. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

class SetsHost : public juce::Component {
public:
    SetsHost();
    ~SetsHost() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
};

} // namespace tv8::gui
