// The project file commands: titles and the dirty rule, New, Open, Save and Save As with their
// questions, reports and choosers, the recent list, and the meta a save writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestUtil.h"
#include "app/files/Files.h"
#include "model/Json.h"

using tv8test::FilesRig;

namespace {

// The app text that the meta written on a save must carry; the titles checked below begin with the
// same words.
const juce::String kAppText = "Tavrin 8"; // no application object in the tests

// Reads a whole file into a std::string, so disk contents can be compared exactly with textNow()
// or savedText.
std::string readAll(const juce::File& f)
{
    return f.loadFileAsString().toStdString();
}

} // namespace

// ------ Titles and the dirty rule

TEST(ProjectFiles, TitleFollowsEditsAndSaves)
{
    // A fresh rig starts untitled and unchanged: its live text equals the factory text.
    FilesRig r;
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled");
    EXPECT_FALSE(r.files->isDirty());
    EXPECT_EQ(r.files->factoryText(), r.files->textNow());

    r.setTempo(133);
    EXPECT_TRUE(r.files->isDirty());
    // The title count is taken after the edit and before the ticks. Ending with exactly one more
    // title shows that the first tick showed the asterisk and the second showed nothing.
    const size_t shown = r.titles.size();
    r.tick();
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled *");
    // A second tick without a change names nothing again.
    r.tick();
    EXPECT_EQ(r.titles.size(), shown + 1);

    // A successful writeTo acts at once, with no tick: the title takes the file's stem, the dirty
    // mark clears, and the status names the file.
    ASSERT_TRUE(r.files->writeTo(r.dir.getChildFile("song.tavrin")));
    EXPECT_EQ(r.title(), "Tavrin 8 - song");
    EXPECT_FALSE(r.files->isDirty());
    EXPECT_EQ(r.files->status, "saved song.tavrin");
    r.setTempo(134);
    r.tick();
    EXPECT_EQ(r.title(), "Tavrin 8 - song *");
}

TEST(ProjectFiles, WorkTheSessionBroughtBackShowsAsChanged)
{
    FilesRig r;
    r.setTempo(90);
    // The hub already holds tempo 90 when make() runs again, so the work shows as changed from the
    // start, before any tick.
    r.make(); // as at a start whose session held other work
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled *");
}

// ------ New

TEST(ProjectFiles, NewRunsAtOnceOnUnchangedWorkAndAsksOtherwise)
{
    FilesRig r;
    // On unchanged work New runs at once and asks nothing.
    r.files->newProject();
    EXPECT_TRUE(r.questions.empty());
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled");

    ASSERT_TRUE(r.files->writeTo(r.dir.getChildFile("a.tavrin")));
    r.setTempo(150);
    // The work is saved, then changed, so New asks before going on. The wording of the question is
    // checked below.
    r.files->newProject();
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].title, "Start over?");
    EXPECT_EQ(r.questions[0].yes, "Continue");
    EXPECT_EQ(r.questions[0].no, "Cancel");
    // A no keeps both the edit and the file the work belongs to.
    r.answer(false);
    EXPECT_DOUBLE_EQ(r.tempo(), 150);
    EXPECT_EQ(r.files->currentFile, r.dir.getChildFile("a.tavrin"));

    r.files->newProject();
    // A yes resets to the factory project (tempo 120) and clears the file and the dirty mark, but
    // a.tavrin stays in the recent list.
    r.answer(true);
    EXPECT_DOUBLE_EQ(r.tempo(), 120);
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled");
    EXPECT_FALSE(r.files->isDirty());
    EXPECT_EQ(r.files->currentFile, juce::File());
    EXPECT_EQ(r.files->recent(), juce::StringArray(r.dir.getChildFile("a.tavrin").getFullPathName()));
    // Hub state is read under its mutex, as every hub read in these tests is. A new project's meta
    // is named Untitled and has an empty created time.
    std::lock_guard lock(r.hub().mutex);
    EXPECT_EQ(r.hub().files().meta().name, "Untitled");
    EXPECT_TRUE(r.hub().files().meta().created.empty());
}

// ------ Open

TEST(ProjectFiles, OpenReportsEveryOutcome)
{
    FilesRig r;
    const juce::File song = r.dir.getChildFile("song.tavrin");
    r.setTempo(97);
    ASSERT_TRUE(r.files->writeTo(song));
    const juce::File junk = r.dir.getChildFile("junk.tavrin");
    junk.replaceWithText("this is no project");
    const juce::File missing = r.dir.getChildFile("gone.tavrin");

    // The work was just saved, so New asks nothing. Tempo 111 is then set so each failed open
    // below can show it left the live work alone.
    r.files->newProject(); // saved work: no question
    EXPECT_TRUE(r.questions.empty());
    r.setTempo(111);
    // The comma operator ticks first and then reads the title, so the captured title already
    // carries the asterisk.
    const juce::String changedTitle = (r.tick(), r.title());
    ASSERT_EQ(changedTitle, "Tavrin 8 - Untitled *");

    // Missing: status and box, nothing else changes.
    EXPECT_FALSE(r.files->openFile(missing, false));
    EXPECT_EQ(r.files->status, "not found: " + missing.getFullPathName());
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "The project was not found");
    EXPECT_EQ(r.boxes[0].message, missing.getFullPathName());
    EXPECT_EQ(r.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    // With quiet set, the same failure still sets the status but adds no second box.
    r.files->quiet = true;
    EXPECT_FALSE(r.files->openFile(missing, false));
    EXPECT_EQ(r.boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(r.tempo(), 111);

    // Rejected text: the file and title stay.
    EXPECT_FALSE(r.files->openFile(junk, false));
    EXPECT_TRUE(r.files->status.startsWith("The project did not open: ")) << r.files->status;
    EXPECT_EQ(r.files->currentFile, juce::File());
    EXPECT_EQ(r.title(), changedTitle);
    EXPECT_DOUBLE_EQ(r.tempo(), 111);

    // Success.
    const juce::File current = r.recovery().getChildFile("current.tavrin");
    current.deleteFile();
    // A good open sets the file, the tempo, the title and the saved text, puts the path first in
    // the recent list, and writes the live text to the recovery pair.
    EXPECT_TRUE(r.files->openFile(song, false));
    EXPECT_EQ(r.files->status, "opened song.tavrin");
    EXPECT_EQ(r.files->currentFile, song);
    EXPECT_DOUBLE_EQ(r.tempo(), 97);
    EXPECT_EQ(r.title(), "Tavrin 8 - song");
    EXPECT_EQ(r.files->savedText, r.files->textNow());
    EXPECT_EQ(r.files->recent()[0], song.getFullPathName());
    EXPECT_EQ(readAll(current), r.files->textNow());
}

TEST(ProjectFiles, OpenRecentOfAMissingFileOnChangedWorkAsksFirst)
{
    FilesRig r;
    r.setTempo(101);
    const juce::File missing = r.dir.getChildFile("gone.tavrin");
    // With true, changed work gets the Start over question before the file is even looked at:
    // openFile returns false at once and the status stays empty.
    EXPECT_FALSE(r.files->openFile(missing, true));
    EXPECT_TRUE(r.files->status.isEmpty());
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].title, "Start over?");
    // The file is looked for only after the yes. It is missing, so tempo 101 is kept and the
    // not-found report follows.
    r.answer(true);
    EXPECT_EQ(r.files->status, "not found: " + missing.getFullPathName());
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "The project was not found");
    EXPECT_DOUBLE_EQ(r.tempo(), 101);
}

TEST(ProjectFiles, OpenDialogAsksBeforeTheChooserAndACancelChangesNothing)
{
    FilesRig r;
    // On unchanged work the chooser opens at once, in the documents folder, filtered to project
    // files.
    r.files->openDialog();
    ASSERT_EQ(r.choosers.size(), 1u);
    EXPECT_EQ(r.choosers[0].title, "Open a project");
    EXPECT_EQ(r.choosers[0].start, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    EXPECT_EQ(r.choosers[0].patterns, "*.tavrin");
    EXPECT_EQ(r.choosers[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    r.setTempo(77);
    // On changed work the question comes first, and the chooser count stays at one until it is
    // answered.
    r.files->openDialog();
    EXPECT_EQ(r.choosers.size(), 1u);
    r.answer(true);
    // The second chooser is never completed, which is how this test plays a cancel.
    ASSERT_EQ(r.choosers.size(), 2u);
    // A cancelled chooser never calls back: the work is as it was.
    EXPECT_DOUBLE_EQ(r.tempo(), 77);
    EXPECT_TRUE(r.files->status.isEmpty());

    // From a titled project it starts in that project's folder.
    ASSERT_TRUE(r.files->writeTo(r.dir.getChildFile("sub/x.tavrin")));
    r.files->openDialog();
    EXPECT_EQ(r.choosers.back().start, r.dir.getChildFile("sub"));
    // Calling the chooser's done with a file opens it, as a pick in the chooser would.
    r.choosers.back().done(r.dir.getChildFile("sub/x.tavrin"));
    EXPECT_EQ(r.files->status, "opened x.tavrin");
}

TEST(ProjectFiles, AReportListsFailuresThenAtMostTwentyWarnings)
{
    FilesRig r;
    tv8::project::Report rep;
    rep.ok = true;
    // Twenty-five warnings on an ok report go past the limit: twenty are listed, then one summary
    // line for the other five.
    for (int i = 0; i < 25; ++i)
        rep.warnings.push_back("music.slots[" + std::to_string(i) + "]: replaced");
    r.files->report("The project opened, with warnings", rep);
    // trimEnd drops the trailing newline, so fromLines gives 20 warning lines plus "... and 5
    // more", 21 in all.
    const auto lines = juce::StringArray::fromLines(r.boxes.at(0).message.trimEnd());
    ASSERT_EQ(lines.size(), 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(lines[i].startsWith("- music.slots[" + juce::String(i) + "]")) << lines[i];
    EXPECT_EQ(lines[20], "... and 5 more");
    // An ok report gets the info icon. The status is the title, a colon, then the whole box
    // message.
    EXPECT_EQ(r.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(r.files->status, "The project opened, with warnings: " + r.boxes[0].message);

    tv8::project::Report bad;
    // Failures are listed first without a dash, then warnings with "- ", each line ending in a
    // newline. A report with failures gets the warning icon.
    bad.failures = {"not JSON", "second"};
    bad.warnings = {"w"};
    r.files->report("The project did not open", bad);
    EXPECT_EQ(r.boxes.at(1).message, "not JSON\nsecond\n- w\n");
    EXPECT_EQ(r.boxes[1].icon, juce::MessageBoxIconType::WarningIcon);
}

// ------ Save and Save As

TEST(ProjectFiles, SaveAsProposesTheNameAndGivesTheChosenFileTheProjectExtension)
{
    FilesRig r;
    // Save on untitled work becomes Save As. Its chooser proposes Untitled.tavrin in documents and
    // warns before overwriting.
    r.files->save(); // untitled: Save As
    ASSERT_EQ(r.choosers.size(), 1u);
    const auto& c = r.choosers[0];
    EXPECT_EQ(c.title, "Save the project as");
    EXPECT_EQ(c.start, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Untitled.tavrin"));
    EXPECT_EQ(c.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting);

    struct Case {
        const char* chosen;
        const char* written;
    };
    // A name without an extension gets .tavrin, another extension is replaced, and .tavrin is
    // kept. For example, "b.txt" is written as "b.tavrin".
    const Case cases[] = {{"song", "song.tavrin"}, {"b.txt", "b.tavrin"}, {"c.tavrin", "c.tavrin"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chosen);
        r.files->saveAs();
        r.choosers.back().done(r.dir.getChildFile(k.chosen));
        EXPECT_TRUE(r.dir.getChildFile(k.written).existsAsFile());
        EXPECT_EQ(r.files->currentFile, r.dir.getChildFile(k.written));
        // No question is asked, because none of the final names exists yet.
        EXPECT_TRUE(r.questions.empty());
    }
    // The names as typed are never created, only their corrected forms.
    EXPECT_FALSE(r.dir.getChildFile("song").exists());
    EXPECT_FALSE(r.dir.getChildFile("b.txt").exists());
    // Titled work proposes its own name in its folder.
    r.files->saveAs();
    EXPECT_EQ(r.choosers.back().start, r.dir.getChildFile("c.tavrin"));
}

TEST(ProjectFiles, SaveAsAsksBeforeReplacingAFileOnlyTheNewExtensionHits)
{
    FilesRig r;
    const juce::File song = r.dir.getChildFile("song.tavrin");
    song.replaceWithText("keep me");
    r.setTempo(88);
    // Both "song" and "song.txt" become song.tavrin, which already exists. The chooser warned
    // about a different name, so ProjectFiles asks on its own.
    for (const char* chosen : {"song", "song.txt"}) {
        SCOPED_TRACE(chosen);
        r.files->saveAs();
        r.choosers.back().done(r.dir.getChildFile(chosen));
        ASSERT_EQ(r.questions.size(), 1u);
        EXPECT_EQ(r.questions[0].title, "Replace song.tavrin?");
        EXPECT_EQ(r.questions[0].yes, "Replace");
        EXPECT_EQ(r.questions[0].no, "Cancel");
        // Declining keeps the old text and leaves the status empty.
        r.answer(false);
        EXPECT_EQ(song.loadFileAsString(), "keep me");
        EXPECT_TRUE(r.files->status.isEmpty());
    }
    r.files->saveAs();
    r.choosers.back().done(r.dir.getChildFile("song"));
    // Accepting overwrites the old contents and reports the save.
    r.answer(true);
    EXPECT_EQ(r.files->status, "saved song.tavrin");
    EXPECT_NE(song.loadFileAsString(), "keep me");
}

TEST(ProjectFiles, SaveWritesTheMetaAndTheFileAsText)
{
    FilesRig r;
    const juce::File song = r.dir.getChildFile("new/folder/song.tavrin");
    // The new/folder directories do not exist yet; writeTo creates them.
    ASSERT_TRUE(r.files->writeTo(song)); // the missing folders are made
    std::string created, modified;
    {
        std::lock_guard lock(r.hub().mutex);
        created = r.hub().files().meta().created;
        modified = r.hub().files().meta().modified;
        EXPECT_EQ(r.hub().files().meta().name, "song");
        EXPECT_EQ(r.hub().files().meta().app, kAppText.toStdString());
    }
    // On a first save, created and modified hold the same time.
    EXPECT_EQ(created, modified);
    const std::string text = readAll(song);
    EXPECT_EQ(text, r.files->savedText);
    // The file equals savedText and is one compact line with no newline.
    EXPECT_EQ(text.find('\n'), std::string::npos); // one compact line
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u);  // no byte-order mark
    // The created time appears verbatim in the written JSON, with no space after the colon.
    EXPECT_NE(text.find("\"created\":\"" + created + "\""), std::string::npos);

    // Opened again later: created is kept, modified moves on.
    r.files->newProject();
    ASSERT_TRUE(r.files->openFile(song, false));
    juce::Thread::sleep(5);
    ASSERT_TRUE(r.files->writeTo(song));
    std::lock_guard lock(r.hub().mutex);
    // created comes from the file and is kept; modified is set again on each save.
    EXPECT_EQ(r.hub().files().meta().created, created);
    EXPECT_NE(r.hub().files().meta().modified, modified);
}

// A Save makes the project text once: the file, the saved text, the recovery pair and the title
// share it, which holds because the live text after the save is the text written. An Open makes
// the live text once for the same three.
TEST(ProjectFiles, SaveAndOpenMakeTheProjectTextOnce)
{
    FilesRig r;
    r.setTempo(133);
    const juce::File song = r.dir.getChildFile("song.tavrin");
    const juce::File pair = r.recovery().getChildFile("current.tavrin");
    // texts counts how often the project text is made. It is zeroed so each block counts only its
    // own save or open.
    r.files->texts = 0;
    ASSERT_TRUE(r.files->writeTo(song));
    EXPECT_EQ(r.files->texts, 1);
    // The recovery pair holds the same text as the saved file.
    EXPECT_EQ(readAll(pair), readAll(song));
    EXPECT_EQ(r.title(), "Tavrin 8 - song");
    EXPECT_EQ(r.files->textNow(), r.files->savedText);

    r.setTempo(90);
    r.files->texts = 0;
    // Opening from changed work (tempo 90) makes the text once, brings tempo 133 back and matches
    // the pair to the file.
    ASSERT_TRUE(r.files->openFile(song, false));
    EXPECT_EQ(r.files->texts, 1);
    EXPECT_EQ(readAll(pair), readAll(song));
    EXPECT_EQ(r.title(), "Tavrin 8 - song");
    EXPECT_EQ(r.tempo(), 133);
}

TEST(ProjectFiles, AFailedSaveKeepsTheOldFileAndSaysWhere)
{
    // Root ignores folder permissions, so the write would succeed and no failure would be tested.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    FilesRig r;
    const juce::File locked = r.dir.getChildFile("locked");
    locked.createDirectory();
    const juce::File song = locked.getChildFile("song.tavrin");
    song.replaceWithText("old work");
    // Mode 0555 makes the folder read-only, so the file inside cannot be replaced. The mode is
    // restored right after the attempt, before the checks.
    ASSERT_EQ(chmod(locked.getFullPathName().toRawUTF8(), 0555), 0);
    r.setTempo(140);
    EXPECT_FALSE(r.files->writeTo(song));
    chmod(locked.getFullPathName().toRawUTF8(), 0755);
    // The status says "could not write" and the box says "Could not write", both followed by the
    // full path.
    EXPECT_EQ(r.files->status, "could not write " + song.getFullPathName());
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "The project was not saved");
    EXPECT_EQ(r.boxes[0].message, "Could not write " + song.getFullPathName());
    // The old file is untouched, and the work stays untitled, with meta name Untitled.
    EXPECT_EQ(song.loadFileAsString(), "old work");
    EXPECT_EQ(r.files->currentFile, juce::File());
    std::lock_guard lock(r.hub().mutex);
    EXPECT_EQ(r.hub().files().meta().name, "Untitled");
}

// A Save As that fails leaves the work as the user last got it: its name, title, recent list and
// recovery pair, and a later Save still writes the old name. Tried on untitled work and on
// saved work, each unchanged, so that any change the failure made shows in the title.
TEST(ProjectFiles, AFailedSaveAsChangesNothing)
{
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "saved work" : "untitled work");
        FilesRig r;
        // quiet keeps the two failures from adding boxes.
        r.files->quiet = true;
        const juce::File old = r.dir.getChildFile("old.tavrin");
        if (titled) {
            ASSERT_TRUE(r.files->writeTo(old));
        }
        // flush is called before the snapshot, so current.tavrin and state.json are on disk to
        // compare after the failures.
        r.files->flush();
        const juce::File current = r.recovery().getChildFile("current.tavrin");
        const juce::File state = r.recovery().getChildFile("state.json");
        const std::string currentBefore = readAll(current), stateBefore = readAll(state);
        const juce::String titleBefore = r.title();
        const juce::StringArray recentBefore = r.files->recent();
        tv8::project::Meta metaBefore;
        {
            std::lock_guard lock(r.hub().mutex);
            metaBefore = r.hub().files().meta();
        }

        // A folder of the name, and a "folder" that is a plain file: neither can be written.
        const juce::File plain = r.dir.getChildFile("plain");
        plain.replaceWithText("x");
        r.dir.getChildFile("taken.tavrin").createDirectory();
        // Both targets fail: a folder named taken.tavrin, and a path under plain, which is a file.
        for (const juce::File& target : {r.dir.getChildFile("taken.tavrin"), plain.getChildFile("new.tavrin")}) {
            SCOPED_TRACE(target.getFullPathName());
            r.files->saveAs();
            r.choosers.back().done(target);
            EXPECT_EQ(r.files->status, "could not write " + target.getFullPathName());
        }
        // The tick gives the autosave and the title their chance to react, so any change left by
        // the failures would show up here.
        r.tick(); // the autosave and the title look at the live text

        {
            std::lock_guard lock(r.hub().mutex);
            const tv8::project::Meta& m = r.hub().files().meta();
            EXPECT_EQ(m.name, metaBefore.name);
            EXPECT_EQ(m.created, metaBefore.created);
            EXPECT_EQ(m.modified, metaBefore.modified);
            EXPECT_EQ(m.app, metaBefore.app);
        }
        EXPECT_EQ(r.title(), titleBefore);
        EXPECT_FALSE(r.files->isDirty());
        EXPECT_EQ(r.files->recent(), recentBefore);
        // Compared whole but not printed: a project text is long.
        EXPECT_TRUE(readAll(current) == currentBefore) << "the recovery text was written again";
        EXPECT_EQ(readAll(state), stateBefore);

        if (titled) {
            // Save on saved work still writes old.tavrin, and the meta read back from it is still
            // named old, not after a failed target.
            r.files->save();
            EXPECT_EQ(r.files->status, "saved old.tavrin");
            tv8::project::Project written;
            ASSERT_TRUE(tv8::project::load(readAll(old), tv8::project::Project{}, written).ok);
            EXPECT_EQ(written.meta.name, "old");
        }
    }
}

TEST(ProjectFiles, PathsThatCannotBeWrittenFailQuietlyAndTouchNothing)
{
    FilesRig r;
    r.files->quiet = true;
    // A folder named like a project, and a path whose parent is a plain file: neither can be
    // written.
    const juce::File folder = r.dir.getChildFile("song.tavrin");
    folder.createDirectory();
    const juce::File plain = r.dir.getChildFile("plain");
    plain.replaceWithText("x");
    for (const juce::File& target : {folder, plain.getChildFile("song.tavrin")}) {
        SCOPED_TRACE(target.getFullPathName());
        EXPECT_FALSE(r.files->writeTo(target));
        EXPECT_EQ(r.files->status, "could not write " + target.getFullPathName());
        // Neither failure ties the work to the failed path.
        EXPECT_EQ(r.files->currentFile, juce::File());
    }
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(plain.loadFileAsString(), "x");
    // quiet keeps boxes away, and a failed write adds nothing to the recent list.
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(r.files->recent().isEmpty());
}

// ------ Recent list

TEST(ProjectFiles, TheRecentListKeepsEightDistinctPathsNewestFirst)
{
    FilesRig r;
    r.files->quiet = true;
    auto path = [&](int i) { return r.dir.getChildFile("p" + juce::String(i) + ".tavrin"); };
    // Saving twice to one path leaves a single entry.
    ASSERT_TRUE(r.files->writeTo(path(0)));
    ASSERT_TRUE(r.files->writeTo(path(0)));
    EXPECT_EQ(r.files->recent(), juce::StringArray(path(0).getFullPathName()));
    // Eight more paths push p0 out. The list holds eight, newest first: index 0 is p8 and index 7
    // is p1.
    for (int i = 1; i <= 8; ++i)
        r.files->addRecent(path(i));
    const juce::StringArray list = r.files->recent();
    ASSERT_EQ(list.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list[i], path(8 - i).getFullPathName());
    // Stored as a compact JSON array of strings.
    const auto stored = r.rig.runtime.store().getItem(tv8::gui::ProjectFiles::kRecentKey);
    ASSERT_TRUE(stored);
    tv8::json::Value v;
    ASSERT_TRUE(tv8::json::parse(*stored, v, nullptr));
    EXPECT_EQ(v.kind, tv8::json::Kind::Array);
    EXPECT_EQ(tv8::json::stringify(v, 0), *stored);

    struct Case {
        const char* stored;
        juce::StringArray read;
    };
    // Reading is lenient. Text that is not JSON, or JSON that is not an array, gives an empty
    // list; inside an array only the strings are kept, in their order.
    const Case cases[] = {
        {"not json", {}},
        {"{\"a\":1}", {}},
        {"[1,\"/x/a.tavrin\",null,[\"/y\"],\"/x/b.tavrin\"]", {"/x/a.tavrin", "/x/b.tavrin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        r.rig.runtime.store().setItem(tv8::gui::ProjectFiles::kRecentKey, c.stored);
        EXPECT_EQ(r.files->recent(), c.read);
    }
    // addRecent over unreadable storage starts a new list holding only that path.
    r.rig.runtime.store().setItem(tv8::gui::ProjectFiles::kRecentKey, "garbage");
    r.files->addRecent(path(1));
    EXPECT_EQ(r.files->recent(), juce::StringArray(path(1).getFullPathName()));
}
