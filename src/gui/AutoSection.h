#pragma once
// The Automation panel beside the column (502 x 1669 while open). Its + ADD strip calls
// onArm and shows the armed state; its close button calls onClose. refresh runs with the
// hub locked; message thread.
#include <functional>

#include "gui/Section.h"

namespace tv8::gui {

class AutoSection : public Section {
public:
    explicit AutoSection(Ctx& context);
    ~AutoSection() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    void setArmed(bool armed);

    std::function<void()> onArm, onClose;
};

} // namespace tv8::gui
