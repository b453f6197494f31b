#pragma once
// The drum pattern row: 16 round numbered cells for the patterns of the active slot's playing
// set. A click selects a pattern; dragging a cell onto another copies its drums. refresh runs
// with the hub locked and repaints only when a mark changed; gestures change the model under
// the hub lock and raise the dirty flag. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class DrumPatternRow : public juce::Component {
public:
    struct Marks {
        bool filled = false, selected = false, playing = false;
        bool operator==(const Marks&) const = default;
    };

    explicit DrumPatternRow(Ctx& context);

    // Hub locked.
    void refresh(app::Tavrin& hub);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    // The cell under an x, 0..15.
    int cellAt(float x) const;
    juce::Point<float> cellCentre(int n) const;

    std::array<Marks, 16> cells{};
    int setIndex = 0; // 0 ORIGINAL, 1 CAPTURED, 2 BUILD
    int pressCell = -1;
    int dropCell = -1;
    bool dragging = false;
    juce::Point<float> dragPoint;
    juce::Point<float> pressPoint;
    Ctx& ctx;
};

} // namespace tv8::gui
