#pragma once
// The base of every section of the main view, and the small painters and helpers the
// sections share. The main view calls refresh on every 30 Hz tick with the hub's lock held;
// paint draws only what refresh stored and never touches the hub. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class Section : public juce::Component {
public:
    Section(Ctx& context, const juce::String& title) : ctx(context), name(title) {}

    // The title and its rule; nothing when the name is empty. A section that paints its own
    // background calls this first when it wants the title.
    void paint(juce::Graphics& g) override;

    // Hub locked. dirty is the taken dirty flag; the self-test passes true. Set each widget
    // only where what it shows differs; write the model only through hub operations.
    virtual void refresh(app::Tavrin& hub, bool dirty) = 0;
    // The section's height for a column of the given width.
    virtual int heightFor(int width) = 0;

    // The local bounds inset by 6 px, and 18 px more at the top under a title.
    juce::Rectangle<int> body() const;

    Ctx& ctx;
    juce::String name;
};

// The title of a framed group of controls; the frame is the owner's background.
void drawBox(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title);

// The caption under a knob of fixed size: value line, upper-case label, hint.
void paintCtrlText(juce::Graphics& g, int width, int top, const juce::String& value, const juce::String& label,
                   const juce::String& hint, bool lit);

juce::String fmtNum(double value, int decimals);

// Whether Shift is held now.
bool shiftDown();

} // namespace tv8::gui
