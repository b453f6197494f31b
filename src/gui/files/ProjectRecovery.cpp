// The recovery autosave: "current.tavrin" (the live project text) and "state.json" (which file
// that work belongs to) in the recovery folder, written every 5 s when the text changed, at
// once after New, Open and Save, and when the main view closes; read once at start. Writes
// never report: a failed one is tried again by the next tick. Message thread.
#include "app/files/Files.h"
#include "gui/files/ProjectFiles.h"

#include "model/Json.h"

namespace tv8::gui {

namespace {

juce::File currentIn(const juce::File& dir)
{
    return dir.getChildFile("current.tavrin");
}

juce::File stateIn(const juce::File& dir)
{
    return dir.getChildFile("state.json");
}

} // namespace

void ProjectFiles::writeRecoveryText(const std::string& text, bool force)
{
    if (!force && text == recoveryText)
        return;
    // An empty folder (no store file) keeps no pair.
    if (recoveryDir == juce::File())
        return;
    if (!recoveryDir.isDirectory() && recoveryDir.createDirectory().failed())
        return;
    if (!writeTextSafely(currentIn(recoveryDir), text))
        return;
    recoveryText = text;

    json::Value state;
    state.set("file", json::stringValue(currentFile == juce::File() ? std::string()
                                                                     : currentFile.getFullPathName().toStdString()));
    state.set("written", json::stringValue(isoNow().toStdString()));
    // Replaced whole like "current.tavrin": written in place, a kill between the truncation and
    // the write would leave it empty and the work would come back untitled.
    writeTextSafely(stateIn(recoveryDir), json::stringify(state, 0));
}

void ProjectFiles::flush()
{
    writeRecoveryText(textNow(), true);
}

void ProjectFiles::timerCallback()
{
    if (busy)
        return;
    const std::string text = textNow();
    writeRecoveryText(text, false);
    if (dirtyAgainst(text) != titleDirty)
        updateTitle();
}

void ProjectFiles::startUp()
{
    const juce::File current = currentIn(recoveryDir);
    if (recoveryDir != juce::File() && current.existsAsFile()) {
        juce::FileInputStream in(current);
        project::Report restored;
        if (!in.openedOk()) {
            restored.fail("could not read " + current.getFullPathName().toStdString());
        } else {
            const std::string text = in.readEntireStreamAsString().toStdString();
            restored = ctx.act([&text](app::Tavrin& hub) { return hub.files().projectOpen(text); });
        }
        if (!restored.ok)
            report("The last work could not be restored", restored);

        json::Value state;
        const std::string stateText = stateIn(recoveryDir).loadFileAsString().toStdString();
        const json::Value* file = nullptr;
        if (json::parse(stateText, state, nullptr) && state.kind == json::Kind::Object)
            file = state.get("file");
        // A path that is not absolute would resolve against whatever folder the program runs in.
        if (file != nullptr && file->kind == json::Kind::String && !file->str.empty()
            && juce::File::isAbsolutePath(juce::String::fromUTF8(file->str.c_str()))) {
            const juce::File named(juce::String::fromUTF8(file->str.c_str()));
            if (named.existsAsFile()) {
                currentFile = named;
                const std::string fileText = named.loadFileAsString().toStdString();
                project::Project record;
                const project::Report read = ctx.read(
                    [&](app::Tavrin& hub) { return project::load(fileText, hub.files().projectFactory(), record); });
                if (read.ok)
                    savedText = textOf(record);
            }
        }
    }
    recoveryText = textNow();
    updateTitle();
}

} // namespace tv8::gui
