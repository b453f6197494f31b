#pragma once
// The player row of the column. refresh runs with the hub locked; message thread.
#include "gui/Section.h"

namespace tv8::gui {

class PlayerSection : public Section {
public:
    explicit PlayerSection(Ctx& context);
    ~PlayerSection() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
};

} // namespace tv8::gui
