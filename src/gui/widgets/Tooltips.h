#pragma once
// The tooltip window, made only while the pointer moves over the program. JUCE's tooltip
// window looks at the pointer 8 times a second, and as a global mouse listener it keeps the
// desktop's own pointer look running (10 a second, 50 once the pointer has moved, each a
// round trip to the X server): wake-ups at rest, whether the pointer is over the program or
// not. So the window is made by the first mouse event in the owner or anything in it, and
// dropped once no mouse event came there for a while, it shows no tip and the pointer is not
// over another window of ours. A tip shows 0.6 s after the pointer stops, well within that
// while, and a tip that shows stays as long as before. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tv8::gui {

class Tooltips : private juce::MouseListener, private juce::Timer {
public:
    static constexpr int kStillMs = 2000; // no mouse event for this long, no tip: dropped

    Tooltips(juce::Component& owner, int delayMs);
    ~Tooltips() override;

    // The tooltip window while the pointer is about, else nullptr.
    juce::TooltipWindow* window() const { return tips.get(); }

    // What every mouse event in the owner does; public for tests.
    void pointerMoved();

private:
    void mouseEnter(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseExit(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseMove(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseDown(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseDrag(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseUp(const juce::MouseEvent&) override { pointerMoved(); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { pointerMoved(); }
    void timerCallback() override;
    bool pointerOverAnotherWindow() const;

    juce::Component& owner;
    int delayMs;
    double lastEventMs = 0;
    std::unique_ptr<juce::TooltipWindow> tips;
};

} // namespace tv8::gui
