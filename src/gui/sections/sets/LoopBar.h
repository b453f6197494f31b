#pragma once
// The LOOP bar under the sets grid: its 16 columns under the grid's, two handles for the
// first and last pattern that NEXT plays in turn. It mirrors the hub's LOOP range on
// refresh (hub locked) except while an end is held, and sets it on every drag step.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class LoopBar : public juce::Component, public juce::SettableTooltipClient {
public:
    explicit LoopBar(Ctx& context);

    // Hub locked. Does nothing while an end is grabbed.
    void refresh(app::Tavrin& hub);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Column centre of pattern n (1..16); the pattern nearest x (halves to even), 1..16.
    float colX(int n) const;
    int patternAt(float x) const;

    int lo = 1;
    int hi = 16;
    bool chain = false;
    Ctx& ctx;
    int grab = 0; // 0 none, 1 the lo end, 2 the hi end
};

} // namespace tv8::gui
