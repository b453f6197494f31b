#pragma once
// The ENERGY / GROOVE curve editor: one curve at a time as 16 bars around the 50 line, drawn
// with the mouse over the LOOP range, with the FLAT, RISE, FALL and ARCH shapes. It opens in
// a call-out box; while open, the sequencer section's refresh (hub locked) hands it the
// hub's curves through show. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "gui/base/Ctx.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class EnergyEditor : public juce::Component {
public:
    // Reads the hub at once.
    explicit EnergyEditor(Ctx& context);
    ~EnergyEditor() override;

    // Hub locked. Stores the curves and the range and repaints only when any differs.
    void show(const std::array<double, 16>& energyCurve, const std::array<double, 16>& grooveCurve, int first,
              int last);
    // Sets the point under p (editor coordinates) on the shown curve through the hub; a
    // point outside the plot's slack, the motif's column and columns out of the range do
    // nothing.
    void paintAt(juce::Point<int> p);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    Btn energyTab{"ENERGY", Tone::Neutral, 10};
    Btn grooveTab{"GROOVE", Tone::Neutral, 10};
    bool showGroove = false;
    Btn flat{"FLAT", Tone::Neutral, 10};
    Btn rise{"RISE", Tone::Neutral, 10};
    Btn fall{"FALL", Tone::Neutral, 10};
    Btn arch{"ARCH", Tone::Neutral, 10};
    std::array<double, 16> energy{};
    std::array<double, 16> groove{};
    int lo = 1, hi = 16;
    juce::Rectangle<int> plot;
    Ctx* ctx;

private:
    // Hub not locked: takes the lock through act.
    void reload();
    void showTab(bool grooveShown);
    void applyShape(const char* shape);
};

} // namespace tv8::gui
