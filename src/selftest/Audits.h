#pragma once
// The self-test's two audits over a component tree: every select picked item by item, and
// every button pressed (twice, or once over the buttons a TV8_AUDIT_ONLY text names). Both
// walk the tree depth first, a parent before its children, and collect once before acting:
// what a pick or press builds later is not visited, and what it destroys is passed over.
// Message thread; the callers' refresh functions take the hub lock themselves.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tv8::selftest {

// The class name of c's dynamic type, for failure lines ("tv8::gui::DrumSection").
juce::String typeName(const juce::Component& c);

struct SelectAudit {
    int selects = 0;              // collected: showing, with at least one item
    juce::StringArray failures;   // "<parent type> [<item 1>..]: <picked> -> <selected id>"
};

// Picks every item of every collected select that is enabled, shows no text for nothing
// selected and has an onPick; refresh runs after each pick. A select that does not show
// its pick gets one failure line and no further picks. The id selected before is picked
// again at the end (unless it was 0).
SelectAudit auditSelects(juce::Component& root, const std::function<void()>& refresh);

// Whether the button audit presses b, with only the TV8_AUDIT_ONLY text ("" when unset):
// the texts that open files, devices, menus of their own or the About window are never
// pressed; then the tooltip decides: with only, it must contain only; without, it must not
// name a file, the project, the audio output, MIDI or a deletion.
bool auditPresses(juce::Button& b, const juce::String& only);

struct ButtonAuditHooks {
    std::function<void()> refresh;     // after every press, after the menus were closed
    std::function<void()> afterPasses; // the knob check and the snapshot
    std::function<void()> connectMidi; // the last press, made only without only
};

// Collects the showing, enabled buttons, then runs two passes (one with only) over them,
// pressing each that auditPresses takes and that still exists, shows and is enabled: its
// onClick, every popup menu closed, refresh. Then afterPasses and, without only,
// connectMidi. Returns the number of presses.
int auditButtons(juce::Component& root, const juce::String& only, const ButtonAuditHooks& hooks);

} // namespace tv8::selftest
