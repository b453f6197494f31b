#pragma once
// JUCE's own file chooser, which opens where the platform offers none, shown the program's
// way: in the light look like every other window over the main view, closed by Escape
// wherever its keyboard is, as the program's other windows are, and, for a save, with the
// keyboard in its file-name field and the proposed name selected, so that typing names the
// file. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

// Dresses the chooser that FileChooser::launchAsync has just made modal and returns it; does
// nothing and returns null when the platform's own dialog opened instead.
juce::FileChooserDialogBox* dressOpenChooser(bool saving);

// A JUCE chooser's file-name field, or null.
juce::TextEditor* chooserNameField(juce::Component& dialog);

} // namespace tv8::gui
