#pragma once
// The drum step grid: 11 lanes by 16 steps of the shown drum pattern, each lane with its M, S
// and ECHO SEND knob, a velocity bar in every set step and the playhead column. It keeps only
// what it last read; refresh runs with the hub locked, every gesture changes the model
// through a hub operation under the hub lock and raises the dirty flag. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class DrumGrid : public juce::Component {
public:
    struct Cell {
        bool on = false;
        double velocity = 1.0;
    };
    struct Window {
        double start = 1, length = 16;
    };

    DrumGrid(Ctx& context, int& selectedVoice);

    // Hub locked. Without dirty only the playhead column, the selected voice and the sends
    // are compared; the steps are copied on dirty ticks.
    void refresh(app::Tavrin& hub, bool dirty);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The column pitch of the steps for the current width.
    float columnPitch() const { return (static_cast<float>(getWidth()) - 174.0f) / 15.0f; }

    std::array<std::array<Cell, 16>, 11> cells{};
    std::array<bool, 11> laneMute{}, laneSolo{};
    std::array<double, 11> sends{};
    Window window;
    double playColumn = -1;
    double viewNum = 1;
    int shownVoice = 0;
    Ctx& ctx;
    int& voice;
    int pressLane = -1, pressStep = -1;
    juce::Point<int> pressPoint;
    // The pattern the press addressed: a gesture keeps editing it while playback moves on.
    int pressPattern = 1;
    int knobLane = -1;
    double startValue = 1.0;
    bool stepOn = false;
    bool dragged = false;

    // What the cached picture of the buttons, cells, shading and knobs was drawn from.
    struct Backdrop {
        std::array<std::array<Cell, 16>, 11> cells{};
        std::array<bool, 11> mute{}, solo{};
        std::array<double, 11> sends{};
        Window window;
        int width = 0, height = 0;
        float scale = 0;
        bool operator==(const Backdrop& o) const;
    };
    Backdrop backdropKey;
    juce::Image backdropImage;

private:
    void paintBackdrop(juce::Graphics& g) const;
    void repaintColumn(double column);
    // Lane and step under a point of the step area, or false outside it.
    bool stepAt(juce::Point<float> p, int& lane, int& step, float slack) const;
};

} // namespace tv8::gui
