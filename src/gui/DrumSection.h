#pragma once
// The drum section at the bottom of the column (710 px for the 877 px column). refresh runs
// with the hub locked; message thread.
#include "gui/Section.h"

namespace tv8::gui {

class DrumSection : public Section {
public:
    explicit DrumSection(Ctx& context);
    ~DrumSection() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
};

} // namespace tv8::gui
