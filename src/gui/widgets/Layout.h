#pragma once
// Placing a row of controls, and the bubble that explains a refused action (REC cannot arm,
// the roll draws nothing). Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <utility>

namespace tv8::gui {

// Left to right: a width above 0 is fixed, 0 or less shares what the fixed widths and the
// gaps leave. Items that no longer fit get width 0; a null component keeps its place as a
// spacer. A negative gap counts as 0.
void layoutRow(juce::Rectangle<int> area, std::initializer_list<std::pair<juce::Component*, int>> items, int gap);

// A bubble on the desktop pointing at target, gone after 2600 ms (or on a click) plus its
// 300 ms fade; it deletes itself and nobody keeps it.
void showRecLockedBubble(juce::Component& target);
// The same bubble with another message, pointing at area (target's own coordinates), or at
// the whole target when area is empty.
void showLockedBubble(juce::Component& target, const juce::String& message, juce::Rectangle<int> area = {});

} // namespace tv8::gui
