#pragma once
// The one object behind the project, MIDI and style file commands, the recovery autosave and
// the File menu, owned by the main view. Whether the work changed is decided by comparing the
// live project text with the text last opened or saved (the factory text while untitled).
// Message thread only: commands, chooser and box callbacks and the 5 s timer. The hub is
// touched with its lock held, taken here directly; files are read under it for Open and
// written with it released.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

#include "gui/base/Ctx.h"
#include "midi/ExportRecords.h"
#include "project/ProjectReader.h"
#include "styles/Styles.h"

namespace tv8::gui {

class ProjectFiles : public juce::Timer, public juce::MenuBarModel {
public:
    // The store key of the recent list, prefix included.
    static constexpr const char* kRecentKey = "v3-bench:tavrin.v1.recentProjects";
    static constexpr int kRecentMax = 8;
    static constexpr int kTickMs = 5000;

    ProjectFiles(Ctx& context, const juce::File& recoveryFolder);
    ~ProjectFiles() override;

    // ------ Project file commands (src/gui/files/ProjectFiles.cpp)
    // Both take and release the hub lock themselves. Every project text here is made one way
    // (textOf): from a record taken under the lock, serialized after it is released.
    std::string factoryText();
    std::string textNow();
    juce::String name() const;
    bool dirtyAgainst(const std::string& text);
    bool isDirty();
    void updateTitle();
    // The same with the live text already made.
    void updateTitle(const std::string& text);
    // Runs the action at once on unchanged work, else after "Continue" in "Start over?".
    void askToSaveThen(std::function<void()> action);
    void newProject();
    void openDialog();
    // True when the project opened now (false too when it waits for the question).
    bool openFile(const juce::File& file, bool askFirst);
    void save();
    void saveAs();
    bool writeTo(const juce::File& file);
    void report(const juce::String& title, const project::Report& report);
    void addRecent(const juce::File& file);
    juce::StringArray recent() const;

    // ------ Recovery autosave (src/gui/files/ProjectRecovery.cpp)
    // Puts the last work back from the recovery pair, then names the window.
    void startUp();
    void writeRecoveryText(const std::string& text, bool force);
    // Writes the recovery pair from the live text now, even when unchanged (after New, Open
    // and Save, and before the window closes).
    void flush();
    void timerCallback() override;

    // ------ MIDI file commands and drag-out (src/gui/files/ProjectMidi.cpp)
    void exportMidiDialog();
    bool exportMidi(const juce::File& file);
    void importMidiDialog();
    bool importMidi(const juce::File& file);
    // Parts 0-3 the slots, 4 the drums; the empty file when none was made.
    juce::File midiPartFile(int part);
    // Starts the drag of a part's MIDI file out of the window.
    void dragMidi(int part, juce::Component& source);

    // ------ Style file commands (src/gui/files/ProjectStyles.cpp)
    juce::File stylesDir() const;
    void loadStyle(const styles::Style& style);
    bool saveStyle(const juce::String& name);
    void overwriteStyleAsk(const juce::String& name);
    void saveStyleDialog();
    juce::String nextStyleName() const;
    // The Save style window's answer: saves, or says why not.
    void saveStyleNamed(const juce::String& name);
    // Moves the user's file of that name to the trash and loads the factory style.
    void restoreStyle(const juce::String& name);
    // styles::all of the styles folder.
    std::vector<styles::Style> styleList();

    // ------ File menu (src/gui/files/FileMenu.cpp)
    juce::PopupMenu menu();
    void run(int id);
    // The File menu under the anchor, in the light look.
    void showMenu(juce::Component& anchor);
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int id, int topLevelIndex) override;

    // ------ Seams: every box, question and chooser goes through these, so tests can answer.
    using BoxFn = std::function<void(juce::MessageBoxIconType, const juce::String& title, const juce::String& message)>;
    // Two buttons; onYes runs after the first.
    using AskFn = std::function<void(juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                                     const juce::String& yes, const juce::String& no, std::function<void()> onYes)>;
    // Launches a chooser; done gets the chosen file, never called when cancelled.
    using ChooseFn = std::function<void(const juce::String& title, const juce::File& start, const juce::String& patterns,
                                        int flags, std::function<void(const juce::File&)> done)>;
    using DragFn = std::function<void(const juce::File& file, juce::Component& source)>;
    BoxFn showBox;
    AskFn ask;
    ChooseFn choose;
    DragFn startDrag;

    // Each new window title.
    std::function<void(const juce::String&)> onTitle;
    juce::String status;
    bool quiet = false;
    Ctx& ctx;
    juce::File recoveryDir;
    juce::File currentFile;
    std::string savedText;
    std::string recoveryText;
    std::unique_ptr<juce::FileChooser> chooser;
    bool titleDirty = false;
    int texts = 0; // project texts made so far, for tests
    bool busy = false;
    // The style names of the list the menu was last built from, by index: Overwrite and
    // Restore act on the style the user saw, not on whatever took its place meanwhile.
    juce::StringArray menuStyles;

private:
    // A record's project text, counted in texts.
    std::string textOf(const project::Project& record);
    // Gone with the object: callbacks of boxes and menus that may outlive it test it first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // The song captured under the hub lock and rendered after it is released.
    std::string renderSong(midi::MidiExportInfo& info);
    // The folder of the current file, or the user's documents folder for untitled work.
    juce::File startFolder() const;
};

// Text written through a temporary file beside the target, every write checked, synced and
// its size compared, then renamed onto it: a failure at any step (a full disk among them)
// leaves the old file whole. "\r\n" line ends, no byte-order mark.
bool writeTextSafely(const juce::File& target, const std::string& text);
// The export report's numbers: bars with two decimals less trailing zeros and dot, seconds
// with one decimal.
juce::String barsText(double bars);
juce::String secondsText(double seconds);
// A time as the file commands write it: local time with milliseconds, then the offset from
// UTC, or Z; isoNow is the current time.
juce::String isoAt(juce::Time t);
juce::String isoNow();

} // namespace tv8::gui
