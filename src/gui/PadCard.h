#pragma once
// The character pads of the column. refresh runs with the hub locked; message thread.
#include "gui/Section.h"

namespace tv8::gui {

class PadCard : public Section {
public:
    explicit PadCard(Ctx& context);
    ~PadCard() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
};

} // namespace tv8::gui
