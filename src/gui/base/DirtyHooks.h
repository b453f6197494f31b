#pragma once
// The interface's side of the hub's redraw notifications, as two atomic flags. The 17 that
// change what a view draws raise dirty (the refresh rebuilds what it draws from the hub); the
// other 7 raise changed (a value the refresh reads moved: a knob, a key, the step readout),
// which the refresh shows on its light pass. The hub calls them with its lock held from
// whatever thread changed it; the main view's 30 Hz refresh takes both flags, and with
// neither raised and nothing moving on its own it reads nothing.
#include <atomic>
#include <string>

#include "app/base/UiHooks.h"

namespace tv8::gui {

class DirtyHooks : public app::UiHooks {
public:
    // Raised at first, so the first refresh draws everything.
    std::atomic<bool> dirty{true};
    // Raised by the light notifications, by input that reaches the hub outside a view (MIDI)
    // and by the view's own input events; a refresh with only this flag reads every value it
    // shows and rebuilds nothing.
    std::atomic<bool> changed{false};

    void renderAll() override { raise(); }
    void renderSteps() override { raise(); }
    void updateStepsState() override { raise(); }
    void renderSeqParams() override { raise(); }
    void renderBank() override { raise(); }
    void updateBankState() override { raise(); }
    void renderRecUi() override { raise(); }
    void renderDrumGrid() override { raise(); }
    void renderDrumPlayingColumn(int) override { raise(); }
    void renderAutoLanes() override { raise(); }
    void updateAutoLaneVisual(const std::string&, bool) override { raise(); }
    void updateAutoLanesPlayhead() override { raise(); }
    void roll() override { raise(); }
    void paintSlots() override { raise(); }
    void playState(bool) override { raise(); }
    void drumFmPaintPanel() override { raise(); }
    void soundChanged(int) override { raise(); }

    // Shown by the refresh's light pass, without a rebuild.
    void renderStepMods() override { touch(); }
    void updateStepReadout() override { touch(); }
    void updateKbSelectedStepLabel() override { touch(); }
    void knobChanged(const app::Knob&) override { touch(); }
    void noteDisplay(int, bool) override { touch(); }
    void highlightKey(int, bool) override { touch(); }
    void clearPressedKeys() override { touch(); }

    // Any thread.
    void touch() { changed.exchange(true); }

private:
    void raise() { dirty.exchange(true); }
};

} // namespace tv8::gui
