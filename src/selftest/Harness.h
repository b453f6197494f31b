#pragma once
// The self-test's harness: synthetic clicks and drags delivered straight to a component's own
// handlers, depth-first searches for buttons, knobs and named components, PNG snapshots into
// the output folder, and hub access under the hub's lock. Message thread; nothing here goes
// through hit-testing, the peer or the event queue.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "gui/base/Ctx.h"

namespace tv8::gui {
class KnobView;
}
namespace tv8::model {
struct Pattern;
}

namespace tv8::selftest {

// A click at p in c's coordinates: the left button alone, or the right one alone; a double
// click adds mouseDoubleClick after the press. The release carries no button.
void mouse(juce::Component& c, juce::Point<float> p, bool right, bool doubleClick);

// A left-button drag from one point to another in c's coordinates: the press, moves at a
// quarter, half, three quarters and the end, and the release at the end.
void drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to);

// The first showing text button with exactly that text, depth first from root itself.
juce::TextButton* findButton(juce::Component& root, const juce::String& text);
// The first knob view bound to that knob id, showing or not.
gui::KnobView* findKnob(juce::Component& root, const std::string& id);
// The first component with exactly that name, showing or not.
juce::Component* findNamed(juce::Component& root, const juce::String& name);

// Presses the first showing text button with that text: its onClick, called directly. False
// when there is none.
bool press(juce::Component& root, const juce::String& text);

// "1" or "0", as the step texts show flags.
juce::String flag(bool b);
// "x y w h".
juce::String rectText(juce::Rectangle<int> r);

// area of c (all of c when it is empty) at scale 1 into dir/fileName as PNG. A file that
// cannot be opened leaves nothing and fails nothing.
void snap(const juce::File& dir, const juce::String& fileName, juce::Component& c, juce::Rectangle<int> area);

// The model's JSON of the pattern, written compactly: what the steps compare patterns by.
std::string patternJson(const model::Pattern& pattern);

} // namespace tv8::selftest
