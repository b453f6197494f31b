#pragma once
// The arm layer: a transparent component over the whole main view, shown only in arm mode,
// that lights every automatable control and adds a lane for the one dragged onto the
// Automation panel. update runs with the hub locked; message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "app/Tavrin.h"

namespace tv8::gui {

class TavrinView;

class ArmLayer : public juce::Component {
public:
    explicit ArmLayer(TavrinView& owner);
    ~ArmLayer() override;

    // Hub locked: copies the automatable ids and those with a lane, then repaints.
    void update(app::Tavrin& hub);
    // A KnobView's knob id, else the property "autoId", else empty.
    static std::string idOf(juce::Component* c);

    TavrinView* ownerView;
};

} // namespace tv8::gui
