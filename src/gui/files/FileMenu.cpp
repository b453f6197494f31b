// The File menu: every file command under a numeric id, built anew each time it is shown (so
// the recent and style lists are current), popped up under the FILE button in the light look
// and offered as the macOS menu bar's "File". Style ids act on the style of the name the menu
// showed, so a style file deleted in between never turns a click into a neighbour's. Message
// thread.
#include "gui/files/ProjectFiles.h"

#include "gui/look/TavrinLight.h"

namespace tv8::gui {

namespace {

enum Id {
    kNew = 1,
    kOpen = 2,
    kSave = 3,
    kSaveAs = 4,
    kExportMidi = 5,
    kImportMidi = 6,
    kSaveStyle = 7,
    kShowStyles = 8,
    kRecentBase = 100,
    kLoadBase = 200,
    kOverwriteBase = 500,
    kRestoreBase = 800,
    kStyleSpan = 300,
};

bool onMac()
{
    return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX) != 0;
}

juce::PopupMenu::Item item(int id, const juce::String& text, const juce::String& shortcut = {})
{
    juce::PopupMenu::Item it(text);
    it.itemID = id;
    it.shortcutKeyDescription = shortcut;
    return it;
}

juce::String styleText(const styles::Style& s)
{
    return s.overridden ? s.name + "   (yours)" : s.name;
}

} // namespace

juce::PopupMenu ProjectFiles::menu()
{
    const juce::String cmd = onMac() ? juce::String(juce::CharPointer_UTF8("\xe2\x8c\x98")) : juce::String("Ctrl+");
    const juce::String shift = onMac() ? juce::String(juce::CharPointer_UTF8("\xe2\x87\xa7")) : juce::String("Shift+");

    juce::PopupMenu m;
    m.addItem(item(kNew, "New", cmd + "N"));
    m.addItem(item(kOpen, "Open...", cmd + "O"));
    juce::PopupMenu recentMenu;
    const juce::StringArray paths = recent();
    for (int i = 0; i < paths.size() && i < kRecentMax; ++i) {
        const juce::String& p = paths[i];
        // A path from the store that is not absolute is shown as it is.
        const juce::String text = juce::File::isAbsolutePath(p)
                                      ? juce::File(p).getFileNameWithoutExtension() + "   "
                                            + juce::File(p).getParentDirectory().getFullPathName()
                                      : p;
        recentMenu.addItem(item(kRecentBase + i, text));
    }
    m.addSubMenu("Open Recent", recentMenu);
    m.addSeparator();
    m.addItem(item(kSave, "Save", cmd + "S"));
    m.addItem(item(kSaveAs, "Save As...", shift + cmd + "S"));
    m.addSeparator();
    m.addItem(item(kExportMidi, "Export MIDI..."));
    m.addItem(item(kImportMidi, "Import MIDI..."));
    m.addSeparator();

    const std::vector<styles::Style> list = styleList();
    const int shown = std::min<int>(static_cast<int>(list.size()), kStyleSpan);
    menuStyles.clear();
    juce::PopupMenu stylesMenu, overwrite, restore;
    bool userSeen = false;
    for (int i = 0; i < shown; ++i) {
        const styles::Style& s = list[static_cast<size_t>(i)];
        menuStyles.add(s.name);
        if (!s.factory && !userSeen) {
            stylesMenu.addSeparator();
            userSeen = true;
        }
        stylesMenu.addItem(item(kLoadBase + i, styleText(s)));
        overwrite.addItem(item(kOverwriteBase + i, styleText(s)));
        if (s.overridden)
            restore.addItem(item(kRestoreBase + i, s.name));
    }
    stylesMenu.addSeparator();
    stylesMenu.addSubMenu("Overwrite with current sounds", overwrite);
    stylesMenu.addItem(item(kSaveStyle, "Save current sounds as new style..."));
    stylesMenu.addSubMenu("Restore factory style", restore, restore.getNumItems() > 0);
    stylesMenu.addItem(item(kShowStyles, "Show styles folder"));
    m.addSubMenu("Styles", stylesMenu);
    return m;
}

void ProjectFiles::run(int id)
{
    switch (id) {
    case kNew: newProject(); return;
    case kOpen: openDialog(); return;
    case kSave: save(); return;
    case kSaveAs: saveAs(); return;
    case kExportMidi: exportMidiDialog(); return;
    case kImportMidi: importMidiDialog(); return;
    case kSaveStyle: saveStyleDialog(); return;
    case kShowStyles: {
        const juce::File dir = stylesDir();
        if (dir != juce::File()) {
            dir.createDirectory();
            dir.revealToUser();
        }
        return;
    }
    default: break;
    }

    if (id >= kRecentBase && id < kLoadBase) {
        const juce::StringArray paths = recent();
        const int i = id - kRecentBase;
        if (i < paths.size() && juce::File::isAbsolutePath(paths[i]))
            openFile(juce::File(paths[i]), true);
        return;
    }
    if (id < kLoadBase || id >= kRestoreBase + kStyleSpan)
        return;

    // Without a menu shown first (a direct call), the list as it is now names the entries.
    if (menuStyles.isEmpty())
        for (const auto& s : styleList())
            menuStyles.add(s.name);
    const int i = (id - kLoadBase) % kStyleSpan;
    if (i >= menuStyles.size())
        return;
    const juce::String name = menuStyles[i];
    const std::vector<styles::Style> list = styleList();
    const auto entry = std::find_if(list.begin(), list.end(), [&](const styles::Style& s) { return s.name == name; });
    if (entry == list.end())
        return;
    if (id < kOverwriteBase)
        loadStyle(*entry);
    else if (id < kRestoreBase)
        overwriteStyleAsk(entry->name);
    else if (entry->overridden)
        restoreStyle(entry->name);
}

void ProjectFiles::showMenu(juce::Component& anchor)
{
    juce::PopupMenu m = menu();
    m.setLookAndFeel(lightLook());
    std::weak_ptr<bool> life = alive;
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor), [this, life](int id) {
        if (id != 0 && !life.expired())
            run(id);
    });
}

juce::StringArray ProjectFiles::getMenuBarNames()
{
    return {"File"};
}

juce::PopupMenu ProjectFiles::getMenuForIndex(int, const juce::String&)
{
    return menu();
}

void ProjectFiles::menuItemSelected(int id, int)
{
    run(id);
}

} // namespace tv8::gui
