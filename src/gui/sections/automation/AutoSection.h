#pragma once
// The Automation panel beside the column (502 x 1669 while open): the "+ ADD" strip that
// arms the main view's arm mode, the close button, a hint and the scrolling lanes view.
// refresh runs with the hub locked; message thread.
#include <functional>

#include "gui/base/Section.h"
#include "gui/sections/automation/LanesView.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class AutoSection : public Section {
public:
    explicit AutoSection(Ctx& context);
    ~AutoSection() override;

    void paint(juce::Graphics& g) override;
    // Hub locked. A change in the number of lanes lays the parent out again.
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    void resized() override;
    // Shows the main view's arm mode on the strip.
    void setArmed(bool on);

    // For the self-test, in lanes-view coordinates; empty where there is no such lane or row.
    LanesView& lanesComponent() { return *lanes; }
    juce::String lanesTag() const { return lanes->readout; }
    juce::Rectangle<int> laneHead(int n) const;
    juce::Rectangle<int> laneRow(int n, int k) const;

    std::function<void()> onArm, onClose;
    std::unique_ptr<LanesView> lanes;
    juce::Viewport viewport;
    VTab addStrip{"+ ADD"};
    Btn closeBtn;
    Label hint;
    bool armed = false;
    int laneCount = 0;

private:
    // The lanes view's height for a content height h: the viewport's at least, with room
    // for the scroll bar when the content is taller.
    void contentHeightChanged(int h);
    // The index in the lanes view's elements of lane n's first row, or -1.
    int firstOfLane(int n) const;
};

} // namespace tv8::gui
