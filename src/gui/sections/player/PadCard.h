#pragma once
// The card of the four character pads TONE, SPACE, MOTION and SHAPE. Each pad is an XY
// field whose dot drives the two pad knobs of the active slot (padKnobId); a double click
// returns both to the preset. The card only sets those knobs and reads them back.
// refresh runs with the hub locked; the pads' handlers take the lock themselves. Message
// thread.
#include <array>
#include <memory>

#include "gui/base/Section.h"

namespace tv8::gui {

class PadCard : public Section {
public:
    class Pad : public juce::Component, public juce::SettableTooltipClient {
    public:
        // Sets "autoId" and "autoId2" to the X and Y knob ids for the arm layer.
        Pad(Ctx& context, int index);

        // The field under the title strip.
        juce::Rectangle<float> square() const;
        // Locks the hub: both knobs set (clamped and applied), then the dirty flag.
        void send(double x, double y);
        // Locks the hub: both axes touched on or off for the automation recorder.
        void touch(bool on);

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        Ctx& ctx;
        int index;
        double padX = 0, padY = 0; // -1..1 each; 0, 0 is the preset
        bool active = true;        // the pad moves something of the slot's sound
        bool held = false;         // a press that found the pad active is running

    private:
        void applyPoint(juce::Point<float> p);
    };

    explicit PadCard(Ctx& context);
    ~PadCard() override;

    // Hub locked. A held pad keeps its own dot; the others follow their knobs.
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    void resized() override;

    std::array<std::unique_ptr<Pad>, 4> pads; // TONE, SPACE, MOTION, SHAPE
};

} // namespace tv8::gui
