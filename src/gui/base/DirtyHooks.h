#pragma once
// The interface's side of the hub's redraw notifications: the 17 that change what a view
// shows raise one atomic dirty flag, the other 7 do nothing. The hub calls them with its
// lock held from whatever thread changed it; the main view's 30 Hz refresh takes the flag.
#include <atomic>
#include <string>

#include "app/base/UiHooks.h"

namespace tv8::gui {

class DirtyHooks : public app::UiHooks {
public:
    // Raised at first, so the first refresh draws everything.
    std::atomic<bool> dirty{true};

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

    // Shown by the refresh without a redraw request of their own.
    void renderStepMods() override {}
    void updateStepReadout() override {}
    void updateKbSelectedStepLabel() override {}
    void knobChanged(const app::Knob&) override {}
    void noteDisplay(int, bool) override {}
    void highlightKey(int, bool) override {}
    void clearPressedKeys() override {}

private:
    void raise() { dirty.exchange(true); }
};

} // namespace tv8::gui
