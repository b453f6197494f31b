// The MIDI file commands: the export report and the names a chosen file gets, the part files
// a pill drag carries (read back by mido and midicsv), and the import report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "FilesTestUtil.h"
#include "app/automation/Automation.h"

using tv8test::output;
#include "app/edit/Edit.h"
#include "midi/MidiFile.h"

using tv8test::FilesRig;

namespace {

// Adds a note under the hub mutex, in the given slot and pattern (pattern 1 by default), with step
// and pitch in the first and third fields.
void note(FilesRig& r, int slot, double step, int pitch, int pattern = 1)
{
    std::lock_guard lock(r.hub().mutex);
    r.hub().edit().putNote(slot, pattern, {step, 1, static_cast<double>(pitch), 0.8, 0, false, false});
}

// A MIDI file of one track with notes at the given quarter notes (480 ticks each).
juce::File midiWith(const juce::File& dir, const char* name, std::vector<int> quarters, double bpm = 120)
{
    // Sets the tempo at tick 0 and adds one track whose notes each start at q × 480 ticks, so
    // quarter 5 starts at tick 2400. The file is written as format 1.
    tv8::midi::File f;
    f.tempos.push_back({0, bpm});
    tv8::midi::Track t;
    t.name = "Voice 1";
    for (int q : quarters)
        t.notes.push_back({q * 480LL, 240, 0, 60, 100});
    f.tracks.push_back(t);
    f.format = 1;
    const std::string bytes = tv8::midi::write(f);
    const juce::File file = dir.getChildFile(name);
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

// Part files go into a folder with a fixed name inside the system temporary folder.
juce::File partFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Tavrin 8 MIDI");
}

} // namespace

TEST(ProjectMidi, NumbersPrintAsPythonPrintsThem)
{
    // Expected texts from Python: "%.2f" % v with trailing zeros and the dot stripped; "%.1f" % v.
    const std::pair<double, const char*> bars[] = {{8, "8"},        {4.5, "4.5"},  {4.125, "4.12"}, {0.005, "0.01"},
                                                   {10, "10"},      {100, "100"},  {0, "0"},        {2.999, "3"},
                                                   {1.0 / 3, "0.33"}, {33.335, "33.34"}};
    // barsText rounds to two places, then drops trailing zeros and a bare dot: 4.125 gives "4.12",
    // and 2.999 gives "3".
    for (const auto& [v, text] : bars)
        EXPECT_EQ(tv8::gui::barsText(v), text) << v;
    const std::pair<double, const char*> seconds[] = {{12, "12.0"}, {0.05, "0.1"}, {2.25, "2.2"}, {2.35, "2.4"},
                                                      {59.96, "60.0"}, {0, "0.0"}, {1.0 / 3, "0.3"}};
    // secondsText keeps exactly one place: 12 gives "12.0", and 59.96 rounds up to "60.0".
    for (const auto& [v, text] : seconds)
        EXPECT_EQ(tv8::gui::secondsText(v), text) << v;
}

TEST(ProjectMidi, ExportReportsWhatWentInAndTheControllers)
{
    FilesRig r;
    // Notes go into slots 0 and 2, which the report calls SLOT 1 and SLOT 3: slot numbers in texts
    // count from one.
    note(r, 0, 0, 40);
    note(r, 2, 4, 72);
    const juce::File file = r.dir.getChildFile("out/song.mid");
    // exportMidi creates the missing out folder. The box lists the length, then each slot's notes,
    // then the drum hits, and the status is "exported " plus that text.
    ASSERT_TRUE(r.files->exportMidi(file));
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "MIDI exported");
    EXPECT_EQ(r.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    const juce::String& m = r.boxes[0].message;
    EXPECT_TRUE(m.startsWith("song.mid: 1 bars, 2.0 s\nSLOT 1: 1 notes\nSLOT 2: 0 notes\nSLOT 3: 1 notes\n"
                             "SLOT 4: 0 notes\nDRUMS: "))
        << m;
    EXPECT_TRUE(m.endsWith(" hits")) << m;
    EXPECT_EQ(r.files->status, "exported " + m);

    {
        std::lock_guard lock(r.hub().mutex);
        // A knobModWheel lane painted over 16 steps with rising values adds a CC section to the
        // report.
        ASSERT_TRUE(r.hub().automation().addAutomationLane("knobModWheel"));
        for (int st = 0; st < 16; ++st)
            r.hub().automation().paintLanePointIn("knobModWheel", 1, st, st / 16.0);
    }
    // With quiet set, no second box appears, so the CC section is read from the status.
    r.files->quiet = true;
    ASSERT_TRUE(r.files->exportMidi(file));
    EXPECT_EQ(r.boxes.size(), 1u);
    const juce::String tail = r.files->status.fromFirstOccurrenceOf(" hits", false, false);
    EXPECT_TRUE(tail.startsWith("\n\nAutomation as MIDI CC (")) << tail;
    // The section lists each slot's CC number and the control it carries, to be set up with MIDI
    // Learn. Here SLOT 1 gets CC 1.
    EXPECT_TRUE(tail.contains(" events) - give these to MIDI Learn:\nSLOT 1:  CC   1  PERF MOD WHEEL\n")) << tail;
}

TEST(ProjectMidi, ExportGivesTheChosenFileAMidiExtensionAndAsksBeforeReplacing)
{
    FilesRig r;
    r.files->quiet = true;
    r.files->exportMidiDialog();
    ASSERT_EQ(r.choosers.size(), 1u);
    EXPECT_EQ(r.choosers[0].title, "Export MIDI");
    EXPECT_EQ(r.choosers[0].start,
              juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Untitled.mid"));
    EXPECT_EQ(r.choosers[0].patterns, "*.mid;*.midi");
    EXPECT_EQ(r.choosers[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting);
    // No extension gets .mid and another extension is replaced, while .midi and an upper-case .MID
    // are kept as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a.mid"}, {"b.txt", "b.mid"}, {"c.midi", "c.midi"}, {"d.MID", "d.MID"}};
    for (const auto& [chosen, written] : cases) {
        SCOPED_TRACE(chosen);
        r.files->exportMidiDialog();
        r.choosers.back().done(r.dir.getChildFile(chosen));
        EXPECT_TRUE(r.dir.getChildFile(written).existsAsFile());
        EXPECT_TRUE(r.questions.empty());
    }
    EXPECT_FALSE(r.dir.getChildFile("b.txt").exists());

    // "a" again would hit a.mid, which the chooser never warned about.
    r.files->exportMidiDialog();
    r.choosers.back().done(r.dir.getChildFile("a"));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].title, "Replace a.mid?");
    r.dir.getChildFile("a.mid").replaceWithText("mine");
    r.answer(false);
    EXPECT_EQ(r.dir.getChildFile("a.mid").loadFileAsString(), "mine");

    // A file that cannot be written.
    r.dir.getChildFile("plain").replaceWithText("x");
    const juce::File bad = r.dir.getChildFile("plain/x.mid");
    EXPECT_FALSE(r.files->exportMidi(bad));
    EXPECT_EQ(r.files->status, "could not write " + bad.getFullPathName());
    r.files->quiet = false;
    EXPECT_FALSE(r.files->exportMidi(bad));
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "MIDI not exported");
    EXPECT_EQ(r.boxes[0].message, "Could not write " + bad.getFullPathName());
}

TEST(ProjectMidi, PartFilesHoldOneTrackOfThePart)
{
    FilesRig r;
    r.files->quiet = true;
    // The status is set to "kept" so the out-of-range parts below can be shown to leave it
    // unchanged.
    const juce::String before = r.files->status = "kept";
    // These part numbers give an empty file without touching the status.
    for (int part : {-1, 5, 1000})
        EXPECT_EQ(r.files->midiPartFile(part), juce::File()) << part;
    EXPECT_EQ(r.files->status, before);

    // Part 1 (SLOT 2) has no notes, so no file is made and the status says so.
    EXPECT_EQ(r.files->midiPartFile(1), juce::File());
    EXPECT_EQ(r.files->status, "SLOT 2 plays nothing");

    // Part 4 is the drums. Its file is named after the project plus " - DRUMS.mid", inside the
    // part folder.
    const juce::File drums = r.files->midiPartFile(4);
    EXPECT_EQ(drums, partFolder().getChildFile("Untitled - DRUMS.mid"));
    ASSERT_TRUE(drums.existsAsFile());
    EXPECT_TRUE(r.files->status.startsWith("drag Untitled - DRUMS.mid: ")) << r.files->status;
    EXPECT_TRUE(r.files->status.endsWith(" hits")) << r.files->status;

    tv8::midi::File read;
    std::string error;
    juce::MemoryBlock data;
    ASSERT_TRUE(drums.loadFileAsData(data));
    ASSERT_TRUE(tv8::midi::read(std::string(static_cast<const char*>(data.getData()), data.getSize()), read, error))
        << error;
    // The part file reads back as format 0 with a single track whose name starts with DRUMS.
    EXPECT_EQ(read.format, 0);
    ASSERT_EQ(read.tracks.size(), 1u);
    EXPECT_EQ(read.tracks[0].name.rfind("DRUMS", 0), 0u);

    // Outside readers see format 0 with one track.
    const std::string path = drums.getFullPathName().toStdString();
    // Each outside check runs only if its command printed something. Empty output, as when the
    // tool is absent, skips the check.
    const std::string mido = output("/usr/bin/python3 -c \"import mido, sys; f = mido.MidiFile(sys.argv[1]); "
                                    "print(f.type, len(f.tracks))\" '" + path + "' 2>/dev/null");
    if (!mido.empty()) {
        EXPECT_EQ(mido, "0 1\n");
    }
    const std::string csv = output("midicsv '" + path + "' 2>/dev/null | head -1");
    if (!csv.empty()) {
        // midicsv's header line should show format 0, one track and 480 ticks per quarter note.
        EXPECT_EQ(csv.substr(0, csv.find('\n')), "0, 0, Header, 0, 1, 480");
    }

    // A slot named with characters no file name may hold, in a titled project.
    note(r, 0, 0, 40);
    {
        std::lock_guard lock(r.hub().mutex);
        // Slot 0's name holds characters no file name may hold, and the file name checked below
        // must contain neither / nor :.
        r.hub().slots[0].name = "A/B:C";
    }
    // After the save the project is named song, so the part file name begins with it.
    ASSERT_TRUE(r.files->writeTo(r.dir.getChildFile("song.tavrin")));
    const juce::File slot = r.files->midiPartFile(0);
    ASSERT_NE(slot, juce::File());
    EXPECT_EQ(slot.getParentDirectory(), partFolder());
    EXPECT_TRUE(slot.getFileName().startsWith("song - SLOT 1")) << slot.getFileName();
    EXPECT_FALSE(slot.getFileName().containsAnyOf("/:")) << slot.getFileName();
    EXPECT_EQ(r.files->status, "drag " + slot.getFileName() + ": 1 notes");

    // The drag starts with the file, and not at all without one.
    juce::Component pill;
    // Slot 0 has a note and starts a drag with its file; slot 1 has no notes and starts none.
    r.files->dragMidi(0, pill);
    r.files->dragMidi(1, pill);
    ASSERT_EQ(r.drags.size(), 1u);
    EXPECT_EQ(r.drags[0], slot);
    // The part folder is shared, so the test deletes the files it made.
    drums.deleteFile();
    slot.deleteFile();
}

TEST(ProjectMidi, PartFilesNeverFollowALinkPlantedUnderTheFolderName)
{
    // The folder's name in the temporary folder is known to everyone: a link planted there
    // must not steer the part file elsewhere. A scratch TMPDIR keeps this away from the
    // machine's own temporary folder (each test runs in its own process).
    juce::TemporaryFile scratch{"midi-link"};
    const juce::File tmp = scratch.getFile();
    ASSERT_TRUE(tmp.createDirectory());
    const juce::File target = tmp.getChildFile("elsewhere");
    ASSERT_TRUE(target.createDirectory());
    const juce::File folder = tmp.getChildFile("Tavrin 8 MIDI");
    // A symbolic link, placed where the part folder would be, points at a folder inside the
    // scratch directory.
    ASSERT_TRUE(target.createSymbolicLink(folder, true));
    ::setenv("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);

    FilesRig r;
    r.files->quiet = true;
    // TMPDIR points at the scratch directory while the part file is made, so the temporary folder
    // used is the one holding the link.
    const juce::File drums = r.files->midiPartFile(4);
    ::unsetenv("TMPDIR");
    ASSERT_NE(drums, juce::File()) << r.files->status;
    // The file ends up in a real folder at the link's path, the link is gone, and the linked-to
    // folder stays empty.
    EXPECT_EQ(drums.getParentDirectory(), folder);
    EXPECT_FALSE(folder.isSymbolicLink());
    EXPECT_TRUE(drums.existsAsFile());
    EXPECT_EQ(target.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    tmp.deleteRecursively();
}

TEST(ProjectMidi, ImportReportsPatternsAndTempoAndRejectsWhatIsNoMidi)
{
    FilesRig r;
    // one.mid has notes at quarters 0, 1 and 2 at 120 BPM. two.mid, whose notes reach quarter 5,
    // is at 100 BPM and imports as two patterns.
    const juce::File one = midiWith(r.dir, "one.mid", {0, 1, 2});
    const juce::File two = midiWith(r.dir, "two.mid", {0, 5}, 100);
    ASSERT_TRUE(r.files->importMidi(one));
    EXPECT_TRUE(r.files->status.startsWith("imported one.mid: 1 pattern, 120 BPM\n")) << r.files->status;
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "MIDI imported");
    // The import changes the work, so the title shows the asterisk.
    EXPECT_EQ(r.title(), "Tavrin 8 - Untitled *");
    ASSERT_TRUE(r.files->importMidi(two));
    EXPECT_TRUE(r.files->status.startsWith("imported two.mid: 2 patterns, 100 BPM\n")) << r.files->status;

    const std::string before = r.files->textNow();
    const juce::File junk = r.dir.getChildFile("junk.mid");
    junk.replaceWithText("no midi here");
    // Bytes that are not MIDI are refused with a warning box, and the live text is unchanged.
    EXPECT_FALSE(r.files->importMidi(junk));
    EXPECT_EQ(r.files->status, "MIDI not imported: not a MIDI file");
    EXPECT_EQ(r.boxes.back().title, "MIDI not imported");
    EXPECT_EQ(r.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(r.files->textNow(), before);

    // With quiet set, a missing file sets the status but adds no box.
    r.files->quiet = true;
    const size_t shown = r.boxes.size();
    const juce::File missing = r.dir.getChildFile("gone.mid");
    EXPECT_FALSE(r.files->importMidi(missing));
    EXPECT_EQ(r.files->status, "not found: " + missing.getFullPathName());
    EXPECT_EQ(r.boxes.size(), shown);
}

TEST(ProjectMidi, ImportDialogWarnsWhateverQuietSays)
{
    FilesRig r;
    r.files->quiet = true;
    r.files->importMidiDialog();
    ASSERT_EQ(r.choosers.size(), 1u);
    EXPECT_EQ(r.choosers[0].title, "Import MIDI");
    EXPECT_EQ(r.choosers[0].start, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    EXPECT_EQ(r.choosers[0].patterns, "*.mid;*.midi;*.smf;*.kar");
    EXPECT_EQ(r.choosers[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // Picking a file asks before importing even when quiet is set, because the import replaces the
    // music.
    r.choosers[0].done(midiWith(r.dir, "one.mid", {0}));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].title, "Import MIDI");
    EXPECT_TRUE(r.questions[0].message.startsWith("The file replaces the music: ORIGINAL, CAPTURED and BUILD"));
    EXPECT_EQ(r.questions[0].yes, "Import");
    EXPECT_EQ(r.questions[0].no, "Cancel");
    // A no leaves the status empty. Calling done on the same chooser again repeats the pick, and a
    // yes imports.
    r.answer(false);
    EXPECT_TRUE(r.files->status.isEmpty());
    r.choosers[0].done(r.dir.getChildFile("one.mid"));
    r.answer(true);
    EXPECT_TRUE(r.files->status.startsWith("imported one.mid")) << r.files->status;
}
