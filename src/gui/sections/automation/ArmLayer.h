#pragma once
// The arm layer: a transparent component over the whole main view, shown only in arm mode,
// that lights every automatable control and adds a lane for the one dragged onto the
// Automation panel. It takes the mouse everywhere but over the visible panel, so the panel
// stays usable while armed. update and labelOf run with the hub locked; message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <vector>

#include "app/core/Tavrin.h"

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
    // The control's bounds in layer coordinates, clipped by every viewport above it; empty
    // when scrolled away.
    juce::Rectangle<int> visibleArea(juce::Component* c) const;
    // The lit controls: under the top bar, under the pads, the pitch bend, the mod wheel.
    std::vector<juce::Component*> knobs() const;
    // Takes the hub lock: the parameter's group, " / ", its label; the id when unknown.
    std::string labelOf(const std::string& id) const;
    // The first lit control whose hit area holds p (layer coordinates), or null.
    juce::Component* knobAt(juce::Point<int> p) const;

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Held safely: a control deleted during the drag ends it rather than leaving a dangling pointer.
    juce::Component::SafePointer<juce::Component> dragged;
    juce::Point<int> dragPos;
    bool moved = false;
    TavrinView* ownerView;
    std::set<std::string> automatable;
    std::set<std::string> laned;
    // The dragged control's label, read when the drag starts so paint takes no lock.
    juce::String dragLabel;
};

} // namespace tv8::gui
