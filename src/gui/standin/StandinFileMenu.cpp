// Stand-in for the File menu and the MIDI drag-out until they land: both only record that
// they were called, and the menu bar has one empty "File" menu. Delete this file when the
// real ones exist.
#include "gui/ProjectFiles.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

void ProjectFiles::showMenu(juce::Component&) { standin::record("showMenu"); }
void ProjectFiles::dragMidi(int part, juce::Component&) { standin::record("dragMidi " + std::to_string(part)); }
juce::StringArray ProjectFiles::getMenuBarNames() { return {"File"}; }
juce::PopupMenu ProjectFiles::getMenuForIndex(int, const juce::String&) { return {}; }
void ProjectFiles::menuItemSelected(int, int) {}

} // namespace tv8::gui
