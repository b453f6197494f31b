// Style file commands: loading a style onto the stage, saving the stage's sounds as a style
// (new, or over a listed one), bringing a factory style back, and the styles folder beside
// the recovery folder. The hub lock is held only around apply and capture (and the first
// build of the factory list, which reads the sound library). Message thread.
#include "gui/files/ProjectFiles.h"

#include "gui/look/TavrinLight.h"
#include "gui/widgets/NameFocus.h"

namespace tv8::gui {

namespace {

const char* const kSaveStyleMessage =
    "The four slots' sounds and CHIP MODE, the drum kit and the tempo, under a new name (a name that is there: "
    "replaced).";

// The freedesktop trash that JUCE moves files into on Linux; made when neither trash exists.
void makeTrash()
{
    const juce::File share = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share/Trash");
    share.getChildFile("files").createDirectory();
    share.getChildFile("info").createDirectory();
}

} // namespace

juce::File ProjectFiles::stylesDir() const
{
    if (recoveryDir == juce::File())
        return {};
    return recoveryDir.getSiblingFile("Styles");
}

std::vector<styles::Style> ProjectFiles::styleList()
{
    // The first use of the factory list reads the sound library.
    ctx.read([](app::Tavrin&) { styles::factory(); });
    return styles::all(stylesDir());
}

void ProjectFiles::loadStyle(const styles::Style& style)
{
    const styles::StyleResult result = ctx.act([&style](app::Tavrin& hub) { return styles::apply(hub, style); });
    updateTitle();
    juce::String s;
    s << "style " << style.name << ": " << result.sounds << " sounds";
    if (result.chipsOff > 0)
        s << ", CHIP off in " << result.chipsOff;
    if (result.chipsOn > 0)
        s << ", CHIP on in " << result.chipsOn;
    if (result.beatLoaded)
        s << ", beat";
    else if (result.beatSkipped)
        s << ", beat skipped (drums already written)";
    status = s;
}

bool ProjectFiles::saveStyle(const juce::String& name)
{
    const juce::String trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;
    const styles::Style style = ctx.read([&trimmed](app::Tavrin& hub) {
        styles::Style captured = styles::capture(hub, trimmed);
        if (const styles::Style* f = styles::factoryNamed(trimmed)) {
            captured.beatStyle = f->beatStyle;
            captured.beatName = f->beatName;
        }
        return captured;
    });
    const juce::File dir = stylesDir();
    const bool ok = dir != juce::File() && styles::write(style, styles::fileFor(dir, trimmed));
    status = ok ? "style saved: " + trimmed : "style not saved: " + dir.getFullPathName();
    menuItemsChanged();
    return ok;
}

void ProjectFiles::overwriteStyleAsk(const juce::String& name)
{
    if (quiet) {
        saveStyle(name);
        return;
    }
    const bool factoryName = ctx.read([&name](app::Tavrin&) { return styles::factoryNamed(name) != nullptr; });
    juce::String message = "Put the four slots' sounds and CHIP MODE, the drum kit and the tempo as they are now into \""
                           + name + "\"?";
    if (factoryName)
        message << "\n(The factory version can be brought back: Styles > Restore factory style.)";
    ask(juce::MessageBoxIconType::QuestionIcon, "Overwrite style", message, "Overwrite", "Cancel", [this, name] {
        if (!saveStyle(name))
            showBox(juce::MessageBoxIconType::WarningIcon, "Style not saved", status);
    });
}

void ProjectFiles::saveStyleDialog()
{
    auto* w = new juce::AlertWindow("Save style", kSaveStyleMessage, juce::MessageBoxIconType::NoIcon);
    // Before the field is added: it takes its font and outline from the look it is added in.
    w->setLookAndFeel(lightLook());
    w->addTextEditor("name", nextStyleName(), {}, false);
    w->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    w->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    focusNameField(*w->getTextEditor("name"));
    std::weak_ptr<bool> life = alive;
    w->enterModalState(true, juce::ModalCallbackFunction::create([this, life, w](int result) {
                           if (result == 1 && !life.expired())
                               saveStyleNamed(w->getTextEditorContents("name"));
                       }),
                       true);
}

void ProjectFiles::saveStyleNamed(const juce::String& name)
{
    if (name.trim().isEmpty()) {
        // saveStyle leaves the status alone here; the box must not show an older result.
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "Style not saved", "the name is empty");
        return;
    }
    if (!saveStyle(name) && !quiet)
        showBox(juce::MessageBoxIconType::WarningIcon, "Style not saved", status);
}

juce::String ProjectFiles::nextStyleName() const
{
    const juce::File dir = stylesDir();
    for (int n = 1;; ++n) {
        const juce::String candidate = "My style " + juce::String(n);
        if (dir == juce::File() || !styles::fileFor(dir, candidate).exists())
            return candidate;
    }
}

void ProjectFiles::restoreStyle(const juce::String& name)
{
    const juce::File file = styles::fileFor(stylesDir(), name);
    bool moved = !file.exists() || file.moveToTrash();
    if (!moved) {
        makeTrash();
        moved = file.moveToTrash();
    }
    if (!moved) {
        // Loading the factory style now would be undone next time: the user's file is still read.
        status = "style not restored: could not move " + file.getFullPathName();
        return;
    }
    menuItemsChanged();
    const styles::Style* factoryStyle = ctx.read([&name](app::Tavrin&) { return styles::factoryNamed(name); });
    if (factoryStyle != nullptr)
        loadStyle(*factoryStyle);
}

} // namespace tv8::gui
