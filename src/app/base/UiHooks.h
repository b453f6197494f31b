#pragma once
// The redraw notifications the hub sends the interface. The hub calls them on the thread
// that runs the hub operation, with the hub's lock held, so an implementation only marks
// what to redraw and returns at once; all drawing happens on its own thread.
#include <string>

namespace tv8::app {

struct Knob;

class UiHooks {
public:
    virtual ~UiHooks() = default;

    virtual void renderAll() {}
    virtual void renderSteps() {}
    virtual void updateStepsState() {}
    virtual void renderStepMods() {}
    virtual void renderSeqParams() {}
    virtual void renderBank() {}
    virtual void updateBankState() {}
    virtual void updateStepReadout() {}
    virtual void updateKbSelectedStepLabel() {}
    virtual void renderRecUi() {}
    virtual void renderDrumGrid() {}
    virtual void renderDrumPlayingColumn(int /*step*/) {}
    virtual void renderAutoLanes() {}
    virtual void updateAutoLaneVisual(const std::string& /*paramId*/, bool /*on*/) {}
    virtual void updateAutoLanesPlayhead() {}
    virtual void roll() {}
    virtual void paintSlots() {}
    virtual void knobChanged(const Knob& /*knob*/) {}
    virtual void noteDisplay(int /*note*/, bool /*on*/) {}
    virtual void highlightKey(int /*note*/, bool /*on*/) {}
    virtual void clearPressedKeys() {}
    virtual void playState(bool /*playing*/) {}
    virtual void drumFmPaintPanel() {}
    virtual void soundChanged(int /*slot*/) {}
};

} // namespace tv8::app
