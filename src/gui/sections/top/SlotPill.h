#pragma once
// A slot's name plate on the top bar: a press on the body selects the slot, a press on the
// lamp switches it on or off, and a drag that began on the plate drags the part out as a
// MIDI file. The top bar sets the callbacks and copies the shown state from the hub; the
// pill itself keeps no model state. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tv8::gui {

class SlotPill : public juce::Component, public juce::SettableTooltipClient {
public:
    SlotPill();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Empty until the top bar sets them; the self-test calls them directly.
    std::function<void()> onSelect, onOff, onMute, onDrag;
    // The drawn plate in the pill's own coordinates; hit tests use it, not the bounds.
    juce::Rectangle<float> area;
    juce::String label;
    bool selected = false, on = true, muted = false, chip = false;
    bool dragging = false; // a drag-out has started in this press

    // The lamp's centre and the distance from it that still counts as the lamp.
    juce::Point<float> lampCentre() const { return {area.getX() + 11.2f, area.getCentreY()}; }
    static constexpr float kLampReach = 9.0f;
    // A drag-out starts once the mouse has moved more than this from the press.
    static constexpr float kDragStart = 7.0f;
};

// The master volume knob: it takes clicks only within 40 px of its centre, so clicks
// around it reach the top bar.
class MasterKnob : public juce::Slider {
public:
    bool hitTest(int x, int y) override;

    juce::Point<float> centre;
};

} // namespace tv8::gui
