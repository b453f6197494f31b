// Project file commands: the live and factory texts, the dirty rule and the window title, New,
// Open, Save and Save As with their choosers, questions and reports, and the recent list.
// Message thread; the hub lock is taken here around each call into the hub.
#include "gui/files/ProjectFiles.h"

#include "app/files/Files.h"
#include "gui/files/ChooserDress.h"
#include "model/Json.h"
#include "model/SafeWrite.h"
#include "project/ProjectWriter.h"

namespace tv8::gui {

namespace {

constexpr int kReportedWarnings = 20;

juce::String fromUtf8(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), static_cast<int>(s.size()));
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

juce::String appText()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName() + " " + app->getApplicationVersion();
    return "Tavrin 8";
}

// The whole file as UTF-8, or nothing when it cannot be opened.
std::optional<std::string> readText(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    return in.readEntireStreamAsString().toStdString();
}

} // namespace

// ------ Writing files

bool writeTextSafely(const juce::File& target, const std::string& text)
{
    return model::writeFileSafely(target.getFullPathName().toStdString(), model::withCrLf(text));
}

juce::String isoAt(juce::Time t)
{
    return t.toISO8601(true);
}

juce::String isoNow()
{
    return isoAt(juce::Time::getCurrentTime());
}

// ------ Construction

ProjectFiles::ProjectFiles(Ctx& context, const juce::File& recoveryFolder) : ctx(context), recoveryDir(recoveryFolder)
{
    showBox = [](juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync(icon, title, message);
    };
    ask = [life = std::weak_ptr<bool>(alive)](juce::MessageBoxIconType icon, const juce::String& title,
                                              const juce::String& message, const juce::String& yes,
                                              const juce::String& no, std::function<void()> onYes) {
        juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                         .withIconType(icon)
                                         .withTitle(title)
                                         .withMessage(message)
                                         .withButton(yes)
                                         .withButton(no),
                                     [onYes, life](int result) {
                                         if (result == 1 && onYes && !life.expired())
                                             onYes();
                                     });
    };
    choose = [this](const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                    std::function<void(const juce::File&)> done) {
        // The old chooser goes with the new one; its callback can no longer come.
        chooser = std::make_unique<juce::FileChooser>(title, start, patterns, true);
        chooser->launchAsync(flags, [done](const juce::FileChooser& fc) {
            const juce::File result = fc.getResult();
            if (result != juce::File() && done)
                done(result);
        });
        dressOpenChooser((flags & juce::FileBrowserComponent::saveMode) != 0);
    };
    startDrag = [](const juce::File& file, juce::Component& source) {
        juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, false, &source, nullptr);
    };

    savedText = factoryText();
    startTimer(kTickMs);
}

ProjectFiles::~ProjectFiles()
{
    stopTimer();
#if JUCE_MAC
    if (juce::MenuBarModel::getMacMainMenu() == this)
        juce::MenuBarModel::setMacMainMenu(nullptr);
#endif
    chooser.reset();
}

// ------ Texts, the dirty rule and the title

std::string ProjectFiles::textOf(const project::Project& record)
{
    ++texts;
    return project::serialize(record);
}

std::string ProjectFiles::factoryText()
{
    return textOf(ctx.read([](app::Tavrin& hub) {
        project::Project factory = hub.files().projectFactory();
        factory.meta = hub.files().meta();
        return factory;
    }));
}

std::string ProjectFiles::textNow()
{
    return textOf(ctx.read([](app::Tavrin& hub) { return hub.files().projectCapture(); }));
}

juce::File ProjectFiles::startFolder() const
{
    return currentFile == juce::File() ? documentsFolder() : currentFile.getParentDirectory();
}

juce::String ProjectFiles::name() const
{
    return currentFile == juce::File() ? juce::String("Untitled") : currentFile.getFileNameWithoutExtension();
}

bool ProjectFiles::dirtyAgainst(const std::string& text)
{
    if (currentFile == juce::File() && savedText.empty())
        savedText = factoryText();
    return text != savedText;
}

bool ProjectFiles::isDirty()
{
    return dirtyAgainst(textNow());
}

void ProjectFiles::updateTitle()
{
    updateTitle(textNow());
}

void ProjectFiles::updateTitle(const std::string& text)
{
    titleDirty = dirtyAgainst(text);
    if (onTitle)
        onTitle("Tavrin 8 - " + name() + (titleDirty ? " *" : ""));
    ctx.hooks.dirty.exchange(true);
}

// ------ Commands

void ProjectFiles::askToSaveThen(std::function<void()> action)
{
    if (!isDirty()) {
        action();
        return;
    }
    // Shown whatever quiet says: it is a question, not a report.
    ask(juce::MessageBoxIconType::QuestionIcon, "Start over?",
        "What is on the stage now will be gone unless you saved it.", "Continue", "Cancel", std::move(action));
}

void ProjectFiles::newProject()
{
    askToSaveThen([this] {
        busy = true;
        ctx.act([](app::Tavrin& hub) {
            project::Project record = hub.files().projectFactory();
            record.meta = project::Meta{};
            hub.files().projectApply(record);
        });
        currentFile = juce::File();
        savedText = factoryText();
        busy = false;
        flush();
        updateTitle();
    });
}

void ProjectFiles::openDialog()
{
    askToSaveThen([this] {
        choose("Open a project", startFolder(), "*.tavrin",
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
               [this](const juce::File& file) { openFile(file, false); });
    });
}

bool ProjectFiles::openFile(const juce::File& file, bool askFirst)
{
    if (askFirst && isDirty()) {
        askToSaveThen([this, file] { openFile(file, false); });
        return false;
    }
    const juce::String path = file.getFullPathName();
    if (!file.existsAsFile()) {
        status = "not found: " + path;
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "The project was not found", path);
        return false;
    }

    // Read before the lock is taken: a slow disk then never holds up the run thread.
    const std::optional<std::string> text = readText(file);
    project::Report result;
    if (!text) {
        result.fail("could not read " + path.toStdString());
    } else {
        busy = true;
        result = ctx.act([&text](app::Tavrin& hub) { return hub.files().projectOpen(*text); });
        busy = false;
    }
    if (!result.ok) {
        report("The project did not open", result);
        return false;
    }

    currentFile = file;
    // The opened work is the live work: the saved text, the recovery pair and the title share
    // one text.
    savedText = textNow();
    addRecent(file);
    writeRecoveryText(savedText, true);
    updateTitle(savedText);
    if (result.warnings.empty())
        status = "opened " + file.getFileName();
    else
        report("The project opened, with warnings", result);
    return true;
}

void ProjectFiles::save()
{
    if (currentFile == juce::File())
        saveAs();
    else
        writeTo(currentFile);
}

void ProjectFiles::saveAs()
{
    const juce::File proposed = startFolder().getChildFile(name() + ".tavrin");
    choose("Save the project as", proposed, "*.tavrin",
           juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
               | juce::FileBrowserComponent::warnAboutOverwriting,
           [this](const juce::File& chosen) {
               const juce::File file = chosen.withFileExtension("tavrin");
               // The chooser's overwrite warning looked at the name as typed; a file that only
               // the new extension hits would otherwise be replaced without a word.
               if (file != chosen && file.exists()) {
                   ask(juce::MessageBoxIconType::QuestionIcon, "Replace " + file.getFileName() + "?",
                       file.getFullPathName() + " is there already. Replacing it loses what it holds.", "Replace",
                       "Cancel", [this, file] { writeTo(file); });
                   return;
               }
               writeTo(file);
           });
}

bool ProjectFiles::writeTo(const juce::File& file)
{
    const project::Project record = ctx.read([&](app::Tavrin& hub) {
        return hub.files().projectForSave(file.getFileNameWithoutExtension().toStdString(), isoNow().toStdString(),
                                          appText().toStdString());
    });
    const std::string text = textOf(record);

    const juce::File folder = file.getParentDirectory();
    const bool written = (folder.isDirectory() || folder.createDirectory().wasOk()) && writeTextSafely(file, text);
    if (!written) {
        status = "could not write " + file.getFullPathName();
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "The project was not saved",
                    "Could not write " + file.getFullPathName());
        return false;
    }

    // Only a written file gives the work its name: a failed save leaves the title, the recovery
    // pair and a later Save with the name the user last got.
    ctx.act([&](app::Tavrin& hub) { hub.files().projectSaved(record.meta); });
    currentFile = file;
    // With the stamped meta in the hub the live text is the text written: the recovery pair and
    // the title take it as it is.
    savedText = text;
    addRecent(file);
    writeRecoveryText(text, true);
    updateTitle(text);
    status = "saved " + file.getFileName();
    return true;
}

void ProjectFiles::report(const juce::String& title, const project::Report& rep)
{
    juce::String message;
    for (const auto& f : rep.failures)
        message << fromUtf8(f) << "\n";
    const size_t n = rep.warnings.size();
    for (size_t i = 0; i < std::min<size_t>(n, kReportedWarnings); ++i)
        message << "- " << fromUtf8(rep.warnings[i]) << "\n";
    if (n > kReportedWarnings)
        message << "... and " << static_cast<int>(n - kReportedWarnings) << " more\n";
    status = title + ": " + message;
    if (!quiet)
        showBox(rep.ok ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon, title, message);
}

// ------ Recent list

void ProjectFiles::addRecent(const juce::File& file)
{
    juce::StringArray list = recent();
    const juce::String path = file.getFullPathName();
    list.removeString(path, false);
    list.insert(0, path);
    while (list.size() > kRecentMax)
        list.remove(list.size() - 1);

    json::Value array;
    array.kind = json::Kind::Array;
    for (const auto& p : list)
        array.arr.push_back(json::stringValue(p.toStdString()));
    ctx.runtime.store().setItem(kRecentKey, json::stringify(array, 0));
    menuItemsChanged();
}

juce::StringArray ProjectFiles::recent() const
{
    juce::StringArray list;
    const auto stored = ctx.runtime.store().getItem(kRecentKey);
    json::Value v;
    if (!stored || !json::parse(*stored, v, nullptr) || v.kind != json::Kind::Array)
        return list;
    for (const auto& e : v.arr)
        if (e.kind == json::Kind::String)
            list.add(fromUtf8(e.str));
    return list;
}

} // namespace tv8::gui
