#pragma once
// The sound browser of the column. refresh runs with the hub locked; message thread.
#include "gui/Section.h"

namespace tv8::gui {

class SoundBrowser : public Section {
public:
    explicit SoundBrowser(Ctx& context);
    ~SoundBrowser() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
};

} // namespace tv8::gui
