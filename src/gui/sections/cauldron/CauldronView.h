#pragma once
// The MAGIC CAULDRON panel: sixteen ingredient pictures around a pot, the pot's contents as
// chips, and STIR, EMPTY, KEEP and UNDO. The cooking, the ingredient table and the report are
// the hub's; the panel shows them and calls the hub's cauldron operations through Ctx::act.
// refresh runs with the hub locked; paint reads only the static ingredient table. Message
// thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "gui/base/Ctx.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class CauldronView : public juce::Component, public juce::Timer {
public:
    explicit CauldronView(Ctx& context);
    ~CauldronView() override;

    // Hub locked: brings the cauldron in line with the shown pattern, copies its list and
    // report, and sets the buttons.
    void refresh(app::Tavrin& hub);
    // Throws ingredient n in, in one act.
    void throwIn(int n);

    // Hit tests in panel pixels: the ingredient (0..15) or chip (pot order) at p, else -1.
    static juce::Rectangle<int> ingredientRect(int n);
    static juce::Rectangle<int> chipRect(int j);
    int ingredientAt(juce::Point<int> p) const;
    int chipAt(juce::Point<int> p) const;
    // The text line as paint shows it.
    juce::String lineText() const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    // 20 Hz while the panel shows a full pot or a press: advances the phase, repaints the pot.
    void timerCallback() override;

    Btn stir{"STIR", Tone::Accent, 10.5f};
    Btn empty{"EMPTY", Tone::Neutral, 10.5f};
    Btn keep{"KEEP", Tone::Green, 10.5f};
    Btn undo{"UNDO", Tone::Neutral, 10.5f};
    Ctx* ctx;
    std::vector<int> pot;
    juce::String report;
    int hover = -1;
    int pressed = 0;
    bool dragging = false;
    bool pressing = false;
    juce::Point<int> dragPos;
    bool overPot = false;
    double phase = 0; // the animation phase; nothing draws from it

private:
    void updateTimer();
};

} // namespace tv8::gui
