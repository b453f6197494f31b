#pragma once
// The sound browser: the library's sounds that fit the active slot's role, marked FACTORY or
// USER, with the slot's sound selected; a click loads a sound. IMPORT and EXPORT move preset
// files through the file choosers, CLEAR forgets a user sound in two presses, USER narrows
// the list to the user's own sounds. It keeps only copies of what it shows; refresh runs
// with the hub locked, every change goes through a hub operation and raises the dirty flag.
// Message thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/base/Section.h"
#include "gui/sections/player/EditedMark.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class SoundBrowser : public Section, public juce::ListBoxModel, public juce::Timer {
public:
    explicit SoundBrowser(Ctx& context);
    ~SoundBrowser() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void timerCallback() override; // ends CLEAR's wait for the second press

    void rebuildEntries();
    void importSounds();
    void exportSound();
    void clearSound();
    // What runs after the choosers: the chosen files to import, the file to export to. Tests
    // call them directly.
    void importFiles(const juce::Array<juce::File>& files);
    void exportTo(const juce::File& chosen);

    struct Entry {
        juce::String name;
        bool user = false;
    };

    std::vector<Entry> entries;
    int libraryVersion = -1;
    Btn importBtn, exportBtn, clearBtn;
    int clearArmed = 0;
    int clearArmedIndex = -1;
    Btn userBtn;
    bool userOnly = false;
    bool edited = false;
    EditedMark editedMark;
    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<int> rows;
    std::string role;
    juce::ListBox list;
    int shownRow = -2;
    int shownViewY = -1;
    juce::String shownName;

    // The warning boxes and the overwrite question; tests replace them.
    std::function<void(const juce::String& title, const juce::String& text)> warn;
    std::function<void(const juce::String& question, std::function<void(bool)> answer)> ask;

    static constexpr int kHeight = 246;
    static constexpr int kRowHeight = 22;
};

// The header over the list: "1 SOUND · BASS", "12 SOUNDS · PAD · USER".
juce::String browserHeader(int rows, const std::string& role, bool userOnly);

} // namespace tv8::gui
