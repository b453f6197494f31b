#pragma once
// The arm layer: a transparent component over the whole main view, shown only in arm mode,
// that lights every automatable control and adds a lane for the one dragged onto the
// Automation panel. It takes the mouse everywhere but over the visible panel, so the panel
// stays usable while armed. update and labelOf run with the hub locked; message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <vector>

#include "app/base/Tavrin.h"
#include "gui/base/Ctx.h"

namespace tv8::gui {

// What the arm layer needs of the view it lies over (the main view). Message thread.
class ArmHost {
public:
    virtual ~ArmHost() = default;
    // The covered view: a control's visible area is clipped by the viewports up to it.
    virtual juce::Component& armedView() = 0;
    // Where the lit controls live: the top bar, the pads, the pitch bend, the mod wheel.
    virtual std::vector<juce::Component*> armedAreas() = 0;
    // Whether the Automation panel is open, and the part of it the page shows (view
    // coordinates): the drop target.
    virtual bool automationOpen() const = 0;
    virtual juce::Rectangle<int> autoArea() const = 0;
    // Off leaves arm mode.
    virtual void setArmed(bool on) = 0;
    // The page's viewport, which the wheel over the layer scrolls.
    virtual juce::Viewport& pageViewport() = 0;
};

class ArmLayer : public juce::Component {
public:
    ArmLayer(Ctx& context, ArmHost& owner);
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
    Ctx& ctx;
    ArmHost& host;
    std::set<std::string> automatable;
    std::set<std::string> laned;
    // The dragged control's label, read when the drag starts so paint takes no lock.
    juce::String dragLabel;
};

} // namespace tv8::gui
