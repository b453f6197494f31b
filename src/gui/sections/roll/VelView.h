#pragma once
// The velocity strip under the piano roll: one bar per drawn note at its start step; a drag
// over a step sets the velocity of the notes that start there (a chord together) as one
// VEL gesture of the hub. It draws from the roll's snapshot and steps by the roll's width,
// so the columns line up. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/base/Ctx.h"
#include "gui/sections/roll/RollView.h"

namespace tv8::gui {

class VelView : public juce::Component, public juce::SettableTooltipClient {
public:
    VelView(Ctx& context, RollView& rollView);

    // Sets the velocity of the notes at the step (in one act) and the hint.
    void setStep(int step, double value);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The step at x (truncated, 0..15) and the value at y (0..1, full at the top).
    int stepAt(double x) const;
    double valueAt(double y) const;

    bool open = false;
    std::function<void()> onToggle; // the section lays itself out again
    int hoverStep = -1;
    juce::String hint;
    bool dragging = false;
    bool labelHover = false;
    Ctx& ctx;
    RollView& roll;

private:
    double stepWidth() const;
    void toggled();
};

} // namespace tv8::gui
