#pragma once
// The one object behind the project, MIDI and style file commands, the recovery autosave and
// the File menu, owned by the main view. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/Ctx.h"

namespace tv8::gui {

class ProjectFiles {
public:
    ProjectFiles(Ctx& context, const juce::File& recoveryFolder);
    ~ProjectFiles();

    // Puts the last work back from the recovery pair, then names the window.
    void startUp();
    // Writes the recovery pair now, even when unchanged.
    void flush();
    void newProject();
    void openDialog();
    void save();
    void saveAs();
    // The File menu under the anchor.
    void showMenu(juce::Component& anchor);
    // Starts the drag of a part's MIDI file (parts 0-3 slots, 4 drums) out of the window.
    void dragMidi(int part, juce::Component& source);

    // Each new window title.
    std::function<void(const juce::String&)> onTitle;
    Ctx& ctx;
    juce::File recoveryDir;
};

} // namespace tv8::gui
