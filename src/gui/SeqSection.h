#pragma once
// The sequencer section of the column: the sets grid, the transport and pattern controls,
// four folds and the piano-roll block. The main view hands it four hosts that its groups of
// controls move into, and lays the page out again through onLayout after a fold opens or
// closes. refresh runs with the hub locked; message thread.
#include <functional>

#include "gui/Section.h"

namespace tv8::gui {

class SeqSection : public Section {
public:
    explicit SeqSection(Ctx& context);
    ~SeqSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    // Each called once, in this order, by the main view.
    void adoptSets(juce::Component& host);
    void adoptTwist(juce::Component& host);
    void adoptVoice(juce::Component& host);
    void adoptCauldron(juce::Component& host);

    std::function<void()> onLayout;
    bool twistOpen = false, cauldronOpen = false, voiceOpen = false, chipOpen = false;
};

} // namespace tv8::gui
