// Saves on a disk with no room or a few KB left, and into a read-only folder: the project, the
// recovery pair, a style and a preset. Each keeps the old file byte for byte, leaves no
// temporary behind and reports the failure as the command does, never as a success.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "FilesTestUtil.h"
#include "GuiRig.h"
#include "app/slots/SlotSounds.h"
#include "gui/sections/player/SoundBrowser.h"
#include "model/SafeWrite.h"
#include "support/SmallDisk.h"

using tv8test::FilesRig;
using tv8test::SmallDisk;

namespace {

// Reads the whole file through tv8test::bytesIn by its full path, so the tests compare old and new
// contents as complete strings and a single changed byte fails them.
std::string bytesOf(const juce::File& f)
{
    return tv8test::bytesIn(f.getFullPathName().toStdString());
}

// True when no temporary of ours is left in the folder.
bool noTemporaryIn(const juce::File& folder)
{
    // Stops at the first name isOurTemporaryName accepts; a folder with no entries, or only other
    // names, gives true.
    for (const std::string& name : tv8test::namesIn(folder.getFullPathName().toStdString()))
        if (tv8::model::isOurTemporaryName(name))
            return false;
    return true;
}

} // namespace

// Each case saves once on a healthy disk, dirties the project with a tempo change, then breaks the
// disk and saves again to the same path.
TEST(FullDisk, AProjectSaveKeepsTheOldFileTheStarAndSaysItWasNotSaved)
{
    // A fresh SmallDisk per case, so the trouble one case makes cannot carry into the next.
    for (const auto& c : tv8test::kDiskCases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        // GTEST_SKIP returns from the whole test body, so the first case that cannot mount skips
        // every case, not just this one.
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        // The rig keeps its own scratch folder off the small disk, so only the song's path meets
        // the trouble, and the recovery writes do not.
        FilesRig r;
        const juce::File folder(disk.dir);
        const juce::File song = folder.getChildFile("song.tavrin");
        // This first save must succeed: its bytes are what the failed save has to leave untouched.
        ASSERT_TRUE(r.files->writeTo(song));
        const std::string saved = bytesOf(song);
        r.setTempo(141);
        // The rig stopped the timer, so this hand tick is where the tempo change is picked up; the
        // title check right after depends on it.
        r.tick();
        ASSERT_TRUE(r.title().endsWith(" *")) << r.title();

        ASSERT_TRUE(tv8test::makeTrouble(disk, c.trouble));
        if (c.trouble != tv8test::DiskTrouble::ReadOnly) {
            // Without this the case could pass by the new text simply fitting; a read-only folder
            // fails for another reason, so it skips the size check.
            ASSERT_GT(r.files->textNow().size(), disk.freeBytes()); // the new text cannot fit
        }
        // The failed save must report false, set the status, show exactly one box, keep the old
        // bytes, the dirty flag and the star, and leave no temporary.
        EXPECT_FALSE(r.files->writeTo(song));
        EXPECT_EQ(r.files->status, "could not write " + song.getFullPathName());
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].title, "The project was not saved");
        EXPECT_EQ(r.boxes[0].message, "Could not write " + song.getFullPathName());
        EXPECT_EQ(bytesOf(song), saved);
        EXPECT_TRUE(r.files->isDirty());
        EXPECT_TRUE(r.title().endsWith(" *")) << r.title();
        EXPECT_TRUE(noTemporaryIn(folder));
    }
}

// The rig is built on the small disk itself, so the recovery folder (dir/rig.recovery) is where
// the trouble lands.
TEST(FullDisk, TheRecoveryPairStaysAsLastWrittenAndIsTriedAgain)
{
    for (const auto& c : tv8test::kDiskCases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        FilesRig r{juce::File(disk.dir)};
        r.setTempo(128);
        // Flushing before the trouble gives a written pair to compare against; both files must be
        // non-empty for the comparison to mean anything.
        r.files->flush();
        const juce::File current = r.recovery().getChildFile("current.tavrin");
        const juce::File state = r.recovery().getChildFile("state.json");
        const std::string currentBefore = bytesOf(current), stateBefore = bytesOf(state);
        // The text last written is kept, to show the failed tick does not replace it.
        const std::string kept = r.files->recoveryText;
        ASSERT_FALSE(currentBefore.empty());
        ASSERT_FALSE(stateBefore.empty());

        r.setTempo(77);
        ASSERT_TRUE(tv8test::makeTrouble(disk, c.trouble));
        // The tick with tempo 77 tries to rewrite the pair onto the broken disk.
        r.tick();
        EXPECT_EQ(bytesOf(current), currentBefore);
        EXPECT_EQ(bytesOf(state), stateBefore);
        EXPECT_EQ(r.files->recoveryText, kept); // so the next tick tries again
        // A failed recovery write shows no box, unlike a failed project save.
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_TRUE(noTemporaryIn(r.recovery()));
    }
}

TEST(FullDisk, AStyleSaveKeepsTheOldStyleAndSaysItWasNotSaved)
{
    for (const auto& c : tv8test::kDiskCases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        // The rig on the small disk, built with quiet set.
        FilesRig r{juce::File(disk.dir), true};
        // The first style save names its own file, so the test finds it by listing the styles
        // folder and expects exactly one.
        ASSERT_TRUE(r.files->saveStyle("Mine"));
        const juce::File styles = r.files->stylesDir();
        const juce::StringArray names = [&] {
            juce::StringArray n;
            for (const auto& f : styles.findChildFiles(juce::File::findFiles, false))
                n.add(f.getFileName());
            return n;
        }();
        ASSERT_EQ(names.size(), 1);
        const juce::File file = styles.getChildFile(names[0]);
        const std::string before = bytesOf(file);

        r.setTempo(133);
        ASSERT_TRUE(tv8test::makeTrouble(disk, c.trouble));
        if (c.trouble != tv8test::DiskTrouble::ReadOnly) {
            // The old style's size stands for the new one's: if it is over the free bytes, so is
            // the rewrite after a tempo change.
            ASSERT_GT(before.size(), disk.freeBytes());
        }
        EXPECT_FALSE(r.files->saveStyle("Mine"));
        // The status names the styles folder, not the file.
        EXPECT_EQ(r.files->status, "style not saved: " + styles.getFullPathName());
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_TRUE(noTemporaryIn(styles));
    }
}

TEST(FullDisk, APresetExportKeepsTheOldFileAndWarns)
{
    for (const auto& c : tv8test::kDiskCases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        // No FilesRig here: the export goes through a SoundBrowser on a plain GuiRig, and its warn
        // seam records instead of showing.
        tv8test::GuiRig rig;
        tv8::gui::SoundBrowser browser(rig.ctx);
        std::vector<std::pair<juce::String, juce::String>> warnings;
        browser.warn = [&](const juce::String& t, const juce::String& m) { warnings.push_back({t, m}); };
        const juce::File folder(disk.dir);
        const juce::File preset = folder.getChildFile("lead.json");
        // 5000 bytes already on disk, so a write in place would visibly change them.
        const std::string old(5000, 'o'); // an older preset of that name
        std::ofstream(preset.getFullPathName().toStdString(), std::ios::binary) << old;
        std::size_t size = 0;
        {
            // A preset bigger than the few KB left: the sound's name is long.
            std::lock_guard lock(rig.hub().mutex);
            tv8::app::Tavrin& hub = rig.hub();
            // A 6000-character sound name forces the export text past the few KB left; it is set
            // and measured under one lock so the size is that of the text exportTo will write.
            hub.slots[static_cast<std::size_t>(hub.activeSlot)].sound.name = std::string(6000, 'n');
            size = hub.slotSounds().soundExportText().size();
        }

        ASSERT_TRUE(tv8test::makeTrouble(disk, c.trouble));
        if (c.trouble != tv8test::DiskTrouble::ReadOnly) {
            ASSERT_GT(size, disk.freeBytes());
        }
        // Exactly one warning, with this title and message, and the old 5000 bytes still there.
        browser.exportTo(preset);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], std::make_pair(juce::String("Export"), juce::String("The preset could not be written.")));
        EXPECT_EQ(bytesOf(preset), old);
        EXPECT_TRUE(noTemporaryIn(folder));
    }
}

// A MIDI export is written in place, so only a write that cannot start is tried here (the
// file is smaller than one page of free space); the model's tests cut one short.
TEST(FullDisk, AMidiExportThatCannotBeWrittenSaysSo)
{
    // Only troubles that stop the write from starting; the cast gives the trace a number for each
    // case.
    for (const auto trouble : {tv8test::DiskTrouble::NothingFree, tv8test::DiskTrouble::ReadOnly}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        SmallDisk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        FilesRig r;
        // The rig's folder is elsewhere; only the MIDI file's path is on the small disk.
        const juce::File song = juce::File(disk.dir).getChildFile("song.mid");
        ASSERT_TRUE(tv8test::makeTrouble(disk, trouble));
        // The failed export returns false and reports through status and one box, as a failed
        // project save does.
        EXPECT_FALSE(r.files->exportMidi(song));
        EXPECT_EQ(r.files->status, "could not write " + song.getFullPathName());
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].title, "MIDI not exported");
        EXPECT_EQ(r.boxes[0].message, "Could not write " + song.getFullPathName());
    }
}
