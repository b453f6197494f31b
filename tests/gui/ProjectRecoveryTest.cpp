// The recovery autosave: the pair written on ticks only after a change and at once after New,
// Open and Save; the work and its file brought back at a restart, whatever the pair holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FilesTestUtil.h"
#include "model/Json.h"

using tv8test::FilesRig;

namespace {

juce::File currentOf(const FilesRig& r)
{
    return r.recovery().getChildFile("current.tavrin");
}

juce::File stateOf(const FilesRig& r)
{
    return r.recovery().getChildFile("state.json");
}

std::string stateFile(const FilesRig& r)
{
    tv8::json::Value v;
    if (!tv8::json::parse(stateOf(r).loadFileAsString().toStdString(), v, nullptr))
        return "(unreadable)";
    const auto* f = v.get("file");
    return f ? f->str : "(none)";
}

} // namespace

TEST(ProjectRecovery, TicksWriteOnlyAfterAChangeAndCommandsAlways)
{
    FilesRig r;
    EXPECT_FALSE(r.recovery().exists()); // startUp writes nothing
    r.tick();
    EXPECT_FALSE(currentOf(r).exists());

    r.setTempo(128);
    r.tick();
    ASSERT_TRUE(currentOf(r).existsAsFile());
    EXPECT_EQ(currentOf(r).loadFileAsString().toStdString(), r.files->textNow());
    EXPECT_EQ(stateFile(r), "");
    const juce::String state = stateOf(r).loadFileAsString();
    EXPECT_TRUE(state.startsWith("{\"file\":\"\",\"written\":\"")) << state;
    EXPECT_TRUE(state.endsWith("\"}")) << state;

    currentOf(r).deleteFile();
    r.tick();
    EXPECT_FALSE(currentOf(r).exists());
    r.files->flush(); // forced, though unchanged
    EXPECT_TRUE(currentOf(r).existsAsFile());

    // Save, Open and New write at once, also when the text is the last one written.
    const juce::File song = r.dir.getChildFile("song.tavrin");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"save", [&] { ASSERT_TRUE(r.files->writeTo(song)); }},
        {"open", [&] { ASSERT_TRUE(r.files->openFile(song, false)); }},
        {"new", [&] { r.files->newProject(); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        currentOf(r).deleteFile();
        run();
        EXPECT_TRUE(currentOf(r).existsAsFile());
        EXPECT_EQ(stateFile(r), r.files->currentFile == juce::File() ? "" : song.getFullPathName().toStdString());
    }
}

TEST(ProjectRecovery, ChangedUntitledWorkComesBackChanged)
{
    FilesRig first;
    first.setTempo(171);
    first.tick();
    FilesRig second(first.dir);
    EXPECT_DOUBLE_EQ(second.tempo(), 171);
    EXPECT_EQ(second.title(), "Tavrin 8 - Untitled *");
    EXPECT_EQ(second.files->recoveryText, second.files->textNow());
}

TEST(ProjectRecovery, ASavedProjectComesBackTitledUntilItsFileIsGone)
{
    FilesRig first;
    first.setTempo(93);
    const juce::File song = first.dir.getChildFile("song.tavrin");
    ASSERT_TRUE(first.files->writeTo(song));
    first.files->flush(); // as the view's destructor does
    {
        FilesRig again(first.dir);
        EXPECT_EQ(again.title(), "Tavrin 8 - song");
        EXPECT_EQ(again.files->currentFile, song);
        EXPECT_DOUBLE_EQ(again.tempo(), 93);
        EXPECT_FALSE(again.files->isDirty());
    }
    song.deleteFile();
    FilesRig later(first.dir);
    EXPECT_EQ(later.files->currentFile, juce::File());
    EXPECT_DOUBLE_EQ(later.tempo(), 93);
    EXPECT_EQ(later.title(), "Tavrin 8 - Untitled *");
}

TEST(ProjectRecovery, AFileThatNoLongerReadsLeavesTheFactoryTextAsSaved)
{
    FilesRig first;
    first.setTempo(93);
    const juce::File song = first.dir.getChildFile("song.tavrin");
    ASSERT_TRUE(first.files->writeTo(song));
    song.replaceWithText("damaged");
    FilesRig again(first.dir);
    EXPECT_EQ(again.files->currentFile, song);
    EXPECT_EQ(again.title(), "Tavrin 8 - song *");
}

TEST(ProjectRecovery, ACorruptPairKeepsTheSessionsWork)
{
    FilesRig first;
    first.setTempo(93);
    first.tick();
    currentOf(first).replaceWithText("{\"format\":");
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        FilesRig again(first.dir, quiet);
        EXPECT_TRUE(again.files->status.startsWith("The last work could not be restored: ")) << again.files->status;
        EXPECT_EQ(again.boxes.size(), quiet ? 0u : 1u);
        if (!quiet) {
            EXPECT_EQ(again.boxes[0].title, "The last work could not be restored");
            EXPECT_EQ(again.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        }
        EXPECT_DOUBLE_EQ(again.tempo(), 120);
        EXPECT_EQ(again.title(), "Tavrin 8 - Untitled");
    }
}

// The work came back from song.tavrin (its meta names it) but belongs to no file now: it
// shows as changed, since nothing on disk holds it.
TEST(ProjectRecovery, AStateThatNamesNoReadableFileLeavesTheWorkUntitled)
{
    FilesRig first;
    const juce::File song = first.dir.getChildFile("song.tavrin");
    ASSERT_TRUE(first.files->writeTo(song));
    const juce::String path = song.getFullPathName();
    const char* const states[] = {
        "", "[1,2]", "\"text\"", "{\"file\":3}", "{\"file\":\"\"}", "{\"file\":null}",
        "{\"nofile\":\"x\"}", "{\"file\":\"song.tavrin\"}", "{\"file\":\"/no/such/file.tavrin\"}", "{\"file\":",
    };
    for (const char* s : states) {
        SCOPED_TRACE(s);
        stateOf(first).replaceWithText(s);
        FilesRig again(first.dir);
        EXPECT_EQ(again.files->currentFile, juce::File());
        EXPECT_TRUE(again.boxes.empty());
        EXPECT_TRUE(again.files->status.isEmpty());
        EXPECT_EQ(again.title(), "Tavrin 8 - Untitled *");
    }
    // A state.json that is gone reads the same.
    stateOf(first).deleteFile();
    FilesRig again(first.dir);
    EXPECT_EQ(again.title(), "Tavrin 8 - Untitled *");
}

TEST(ProjectRecovery, AFolderThatCannotBeWrittenIsTriedAgainOnTheNextTick)
{
    FilesRig r;
    r.recovery().replaceWithText("a file where the folder should be");
    r.setTempo(99);
    r.tick();
    EXPECT_TRUE(r.files->recoveryText != r.files->textNow());
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(r.files->status.isEmpty());
    r.recovery().deleteFile();
    r.tick();
    EXPECT_TRUE(currentOf(r).existsAsFile());
    EXPECT_EQ(r.files->recoveryText, r.files->textNow());
}

TEST(ProjectRecovery, TheStateIsReplacedWholeNotRewrittenInPlace)
{
    FilesRig r;
    r.files->flush();
    const std::string path = stateOf(r).getFullPathName().toStdString();
    std::ifstream holder(path, std::ios::binary); // a reader that opened the old file
    ASSERT_TRUE(holder.is_open());
    const std::string old = stateOf(r).loadFileAsString().toStdString();
    const juce::File song = r.dir.getChildFile("song.tavrin");
    ASSERT_TRUE(r.files->writeTo(song));
    ASSERT_EQ(stateFile(r), song.getFullPathName().toStdString());
    // The old file is still whole under the reader: the new text came in a file of its own,
    // so at no moment was "state.json" empty or half written.
    std::ostringstream seen;
    seen << holder.rdbuf();
    EXPECT_EQ(seen.str(), old);
    for (const auto& f : r.recovery().findChildFiles(juce::File::findFiles, false))
        EXPECT_TRUE(f.getFileName() == "current.tavrin" || f.getFileName() == "state.json") << f.getFileName();
}

TEST(ProjectRecovery, BusyTicksDoNothing)
{
    FilesRig r;
    r.setTempo(99);
    r.files->busy = true;
    r.tick();
    EXPECT_FALSE(currentOf(r).exists());
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled");
}
