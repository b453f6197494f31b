// The sound library: factory order and role defaults, KEEP and its names, keeping beside
// files of other sounds, import and export, the folder scan and forgetting with its files,
// and the edited test. Each test has its own temporary user sound folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/slots/SlotSounds.h"
#include "sounds/SoundLibrary.h"
#include "app/slots/SoundLibraryTestUtil.h"
#include "sounds/VoiceMapping.h"
#include "synths/Vudid.h"

using namespace tv8;
using tv8test::LibraryRig;
namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using Names = std::vector<std::string>;

// Checks the factory part of the library as a whole: 768 sounds sorted by name, then by engine
// where names match, and the sound each role starts with.
TEST(SoundLibrary, FactorySoundsComeInNameThenEngineOrderAndGiveEachRoleItsDefault)
{
    const auto& all = tv8::synths::soundLibrary();
    // ASSERT stops the test here, so the loop below only runs once the count is right.
    ASSERT_EQ(tv8::synths::soundFactoryCount(), 768);
    // Each neighbouring pair must be strictly ordered, so two factory sounds with the same name
    // and engine would fail here.
    for (std::size_t i = 1; i < 768; ++i) {
        const auto& a = all[i - 1];
        const auto& b = all[i];
        EXPECT_TRUE(a.name < b.name || (a.name == b.name && a.engine < b.engine)) << i;
    }
    const struct {
        const char* role;
        const char* name;
    } cases[] = {{"BASS", "Amber Bassline"}, {"CHORDS", "Airy Flute"},
                 {"LEAD", "Acid Hook"},      {"PAD", "Amber Drift"}};
    for (const auto& c : cases)
        EXPECT_EQ(tv8::synths::defaultSoundFor(c.role).name, c.name) << c.role;
    // Roles are matched exactly: DRUMS, an empty role and lower-case "bass" all fall back to a
    // fresh Vudid's sound captured under the name "Init".
    for (const char* role : {"DRUMS", "", "bass"}) {
        const synths::SoundPreset s = tv8::synths::defaultSoundFor(role);
        EXPECT_EQ(s, synths::capture(*synths::makeVudid(), "Init")) << role;
    }
}

TEST(SoundLibrary, KeepNamesTheSoundAfterItsBaseWithTheFirstFreeNumber)
{
    LibraryRig r;
    // keepAs loads the sound into the active slot as a loaded sound, then KEEPs what the slot
    // holds, so each case goes through the slot rather than through keepUserSound.
    auto keepAs = [&](const std::string& name) {
        r.hub->slotSounds().setSlotSound(r.hub->activeSlot, LibraryRig::sound("vudid", name), true);
        return r.hub->slotSounds().soundKeep();
    };
    // A library sound named Bass makes the next KEEP of Bass "Bass 2".
    EXPECT_EQ(r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Bass")).name, "Bass");
    // The rows run in order against one library, so each row sees the names kept before it. Bass
    // is taken, so Bass gives Bass 2. Lead 7 drops its number because plain Lead is free. Empty
    // names become Preset, then Preset 2. 3a is not a number, and the trailing space stays. Acid
    // Hook is already a factory name. Bass 9 takes 3 because Bass and Bass 2 are taken.
    const struct {
        const char* name;
        const char* kept;
    } cases[] = {
        {"Bass", "Bass 2"},        {"Lead 7", "Lead"},           {"", "Preset"},
        {"", "Preset 2"},          {"Bass 3a", "Bass 3a"},       {"Trail ", "Trail "},
        {"Acid Hook", "Acid Hook 2"}, {"Bass 9", "Bass 3"},
    };
    for (const auto& c : cases) {
        const auto result = keepAs(c.name);
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(result.name, c.kept) << "from \"" << c.name << "\"";
        // KEEP also renames the slot's own sound to the kept name.
        EXPECT_EQ(r.hub->slots[static_cast<std::size_t>(r.hub->activeSlot)].sound.name, c.kept);
    }
    // Each kept name gives one file, the name plus .json. The listing is sorted, so "Bass 2.json"
    // comes before "Bass.json".
    EXPECT_EQ(r.files(), (Files{"Acid Hook 2.json", "Bass 2.json", "Bass 3.json", "Bass 3a.json",
                                "Bass.json", "Lead.json", "Preset 2.json", "Preset.json",
                                "Trail .json"}));
}

TEST(SoundLibrary, KeepingNeverWritesOverAnotherSoundsFile)
{
    LibraryRig r;
    // A cut-off sound document that no keep may overwrite.
    const std::string damaged = "{\"format\":\"tavrin8.sound\",\"version\":99";
    r.write("Pad.json", LibraryRig::sound("ulvara", "Pad"));
    r.write("Damaged.json", damaged);
    // Rescans the folder so both hand-written files are known before any keep.
    r.hub->slotSounds().setUserSoundDir(r.dir.string());

    // Another engine's Pad.json, then Pad 2.json too: the next number.
    EXPECT_EQ(r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Pad")).name, "Pad");
    EXPECT_EQ(r.hub->slotSounds().keepUserSound(LibraryRig::sound("brown", "Pad")).name, "Pad");
    // "A:B" and "A_B" share a file name; a damaged file is left as it is.
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "A:B"));
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "A_B"));
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Damaged"));
    EXPECT_EQ(r.read("Damaged.json"), damaged);
    EXPECT_EQ(r.files(), (Files{"A_B 2.json", "A_B.json", "Damaged 2.json", "Damaged.json",
                                "Pad 2.json", "Pad 3.json", "Pad.json"}));

    // The same engine and name write over its own file and replace the entry.
    const int count = r.hub->slotSounds().userSoundCount();
    // A vudid Pad already owns Pad 2.json, so this keep rewrites that file with the new trim. The
    // entry count and the file total of 7 stay as they were.
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Pad", 0.25));
    EXPECT_EQ(r.hub->slotSounds().userSoundCount(), count);
    EXPECT_EQ(r.files().size(), 7u);
    synths::SoundPreset back;
    // fromJson returns false on failure, and ASSERT then stops before the trim is read.
    ASSERT_TRUE(synths::fromJson(r.read("Pad 2.json"), back, nullptr));
    EXPECT_EQ(back.params["trim"], 0.25);

    // A rescan finds every sound again, named as kept.
    r.hub->slotSounds().setUserSoundDir(r.dir.string());
    EXPECT_EQ(LibraryRig::userSounds(), (Names{"vudid/A:B", "vudid/A_B", "vudid/Damaged",
                                               "vudid/Pad", "brown/Pad", "ulvara/Pad"}));
}

TEST(SoundLibrary, KeptFileNamesStayInsideTheFolder)
{
    LibraryRig r;
    // 300 characters, longer than a file name may be.
    const std::string longName(300, 'x');
    // Each name tries to leave the folder or spell a path, and every keep must still succeed.
    for (const std::string& name : std::vector<std::string>{"../../escape", "/etc/passwd", "a\\b", "..", longName})
        EXPECT_TRUE(r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", name)).ok) << name;
    // No file may sit in a subfolder, and each name is at most 205 characters, so the long name is
    // shortened.
    for (const std::string& f : r.files()) {
        EXPECT_EQ(fs::path(f).parent_path(), fs::path()) << f;
        EXPECT_LE(f.size(), 205u) << f;
    }
    // Five names give five files, so none of them collided with or overwrote another.
    EXPECT_EQ(r.files().size(), 5u);
    // Both slashes in ../../escape become underscores, so the file stays at the top of the folder.
    EXPECT_TRUE(fs::exists(r.dir / ".._.._escape.json"));
}

TEST(SoundLibrary, FactoryNamesOfTheSameEngineAreKeptAsUser)
{
    LibraryRig r;
    // The same name is kept as Acid Hook (user) for brown but stays plain for vudid, so the suffix
    // depends on the engine as well as the name.
    EXPECT_EQ(r.hub->slotSounds().keepUserSound(LibraryRig::sound("brown", "Acid Hook")).name,
              "Acid Hook (user)");
    EXPECT_EQ(r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Acid Hook")).name, "Acid Hook");
    EXPECT_EQ(r.files(), (Files{"Acid Hook (user).json", "Acid Hook.json"}));
}

TEST(SoundLibrary, AKeepThatCannotWriteChangesNothing)
{
    LibraryRig r;
    // A plain file named blocker makes blocker/presets impossible to create.
    r.write("blocker", "a file where the folder should be");
    r.hub->slotSounds().setUserSoundDir((r.dir / "blocker" / "presets").string());
    const int version = tv8::synths::soundLibraryVersion();
    const auto before = r.hub->slots[0].sound;
    const auto result = r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Lost"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.name, "");
    // The message names the folder that could not be written.
    EXPECT_EQ(result.message, "could not write into " + (r.dir / "blocker" / "presets").string());
    // A failed keep leaves the library version and slot 0's sound as they were.
    EXPECT_EQ(tv8::synths::soundLibraryVersion(), version);
    EXPECT_EQ(r.hub->slots[0].sound, before);
}

TEST(SoundLibrary, ImportKeepsTheSoundAndExportGivesItBack)
{
    LibraryRig r;
    synths::SoundPreset unnamed = LibraryRig::sound("ulvara", "", 0.7);
    // A sound with no name is imported as Imported and written to Imported.json.
    EXPECT_EQ(r.hub->slotSounds().soundImportText(synths::toJson(unnamed)).name, "Imported");

    const int version = tv8::synths::soundLibraryVersion();
    const auto bad = r.hub->slotSounds().soundImportText("this is not json");
    EXPECT_FALSE(bad.ok);
    // Text that does not parse is refused with a message starting "not JSON: ". rfind at position
    // 0 checks only that prefix.
    EXPECT_EQ(bad.message.rfind("not JSON: ", 0), 0u) << bad.message;
    EXPECT_EQ(tv8::synths::soundLibraryVersion(), version);
    EXPECT_EQ(r.files(), (Files{"Imported.json"}));

    // A sound with moved pads and a voice of its own goes out and comes back the same.
    synths::SoundPreset s = LibraryRig::sound("brown", "Round Trip", 0.4);
    // Moves pad 1 off centre, so the pad state has to survive the round trip.
    s.pads[1] = {0.5, -0.25};
    r.hub->slotSounds().setSlotSound(r.hub->activeSlot, s, true);
    synths::SlotVoice v = r.hub->slots[static_cast<std::size_t>(r.hub->activeSlot)].voice;
    v.delay = true;
    v.mix = 0.6;
    r.hub->slotSounds().setSlotVoice(r.hub->activeSlot, v);
    // soundPlayed is the slot's sound with its pads and voice as they now stand. The export below
    // should carry exactly this.
    const synths::SoundPreset played = r.hub->slotSounds().soundPlayed(r.hub->activeSlot);
    const std::string text = r.hub->slotSounds().soundExportText();
    // Loading another sound first makes the import below a real change of the slot.
    r.hub->slotSounds().setSlotSound(r.hub->activeSlot, LibraryRig::sound("vudid", "Other"), true);
    EXPECT_TRUE(r.hub->slotSounds().soundImportText(text).ok);
    // The import puts the slot on a user entry, at or past the factory count, that equals what was
    // played, and the slot counts as unedited.
    const int i = r.hub->slotSounds().librarySoundOf(r.hub->activeSlot);
    ASSERT_GE(i, tv8::synths::soundFactoryCount());
    EXPECT_EQ(tv8::synths::soundLibrary()[static_cast<std::size_t>(i)], played);
    EXPECT_FALSE(r.hub->slotSounds().soundEdited(r.hub->activeSlot));
}

TEST(SoundLibrary, TheScanReadsJsonFilesInPathOrderAndTagsByTopFolder)
{
    LibraryRig r;
    r.write("Bass/Deep/Low.json", LibraryRig::sound("vudid", "Low"));
    r.write("Top.json", LibraryRig::sound("vudid", "Top"));
    // An upper-case extension is not read: Upper is missing from the list below.
    r.write("Upper.JSON", LibraryRig::sound("vudid", "Upper"));
    r.write("Broken.json", "{");
    // Two files give the same engine and name. The one in b, later in path order, wins, as its
    // trim of 0.2 shows below.
    r.write("a/Same.json", LibraryRig::sound("vudid", "Same", 0.1));
    r.write("b/Same.json", LibraryRig::sound("vudid", "Same", 0.2));
    // A folder beside the user folder, reached only through the two links below.
    fs::create_directories(r.dir / ".." / (r.dir.filename().string() + "-outside"));
    const fs::path outside = r.dir.parent_path() / (r.dir.filename().string() + "-outside");
    std::ofstream(outside / "Far.json") << synths::toJson(LibraryRig::sound("vudid", "Far"));
    // Far can be reached through both a folder link and a file link, yet it is listed once. Loop
    // points back at the folder itself, and the scan still finishes.
    fs::create_directory_symlink(outside, r.dir / "LinkedFolder");
    fs::create_symlink(outside / "Far.json", r.dir / "Linked.json");
    fs::create_directory_symlink(r.dir, r.dir / "Loop");

    r.hub->slotSounds().setUserSoundDir(r.dir.string());
    EXPECT_EQ(LibraryRig::userSounds(), (Names{"vudid/Far", "vudid/Low", "vudid/Same", "vudid/Top"}));
    const auto& all = tv8::synths::soundLibrary();
    // Finds the vudid entry of that name, or an empty preset if there is none.
    const auto entry = [&](const std::string& name) {
        for (const auto& s : all)
            if (s.name == name && s.engine == "vudid")
                return s;
        return synths::SoundPreset{};
    };
    // Low sits under Bass/Deep and is tagged only with its top folder, lower-cased. Top, at the
    // top of the folder, gets no tags.
    EXPECT_EQ(entry("Low").tags, (std::vector<std::string>{"bass"}));
    EXPECT_TRUE(entry("Top").tags.empty());
    EXPECT_EQ(entry("Same").params.at("trim"), 0.2);
    // A file that does not parse is skipped but stays on disk.
    EXPECT_TRUE(fs::exists(r.dir / "Broken.json"));
    // The outside folder is not under the rig's folder, so the test removes it itself.
    fs::remove_all(outside);
}

TEST(SoundLibrary, AnEmptyOrMissingFolderLeavesNoUserSoundsAndRaisesTheVersion)
{
    LibraryRig r;
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Mine"));
    // Each pass keeps Mine again, so the folder change always has a user sound to drop.
    for (const std::string& folder : {std::string(), (r.dir / "missing").string()}) {
        r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Mine"));
        const int version = tv8::synths::soundLibraryVersion();
        r.hub->slotSounds().setUserSoundDir(folder);
        EXPECT_EQ(r.hub->slotSounds().userSoundCount(), 0) << folder;
        EXPECT_GT(tv8::synths::soundLibraryVersion(), version) << folder;
    }
    // Without a folder a kept sound lives in the library only.
    const Files files = r.files();
    r.hub->slotSounds().setUserSoundDir("");
    // With no folder set, the keep still succeeds, adds only a library entry and leaves the files
    // as they were.
    EXPECT_TRUE(r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Kept")).ok);
    EXPECT_EQ(LibraryRig::userSounds(), (Names{"vudid/Kept"}));
    EXPECT_EQ(r.files(), files);
}

TEST(SoundLibrary, ForgetDeletesEveryFileOfTheSoundAndNoOther)
{
    LibraryRig r;
    // A sound file outside the user folder, reached from inside it only through Link.json.
    const fs::path target = r.dir.parent_path() / (r.dir.filename().string() + "-target.json");
    std::ofstream(target) << synths::toJson(LibraryRig::sound("vudid", "Bass"));
    r.write("Bass.json", LibraryRig::sound("vudid", "Bass"));
    r.write("Bass/Deep/Copy.json", LibraryRig::sound("vudid", "Bass (user)"));
    r.write("Other.json", LibraryRig::sound("ulvara", "Bass"));
    r.write("Keep.json", LibraryRig::sound("vudid", "Bass 2"));
    fs::create_symlink(target, r.dir / "Link.json");
    r.hub->slotSounds().setUserSoundDir(r.dir.string());
    // A library entry named Bass (user) of "vudid" exists only through the factory rename,
    // so make one by keeping a sound of that exact name.
    r.hub->slotSounds().keepUserSound(LibraryRig::sound("vudid", "Bass (user)"));
    // The kept entry's index is past the factory part, so it is a user sound. Slot 0 is then
    // loaded with it.
    const int index = tv8::synths::library::indexOf("vudid", "Bass (user)");
    ASSERT_GE(index, tv8::synths::soundFactoryCount());
    r.hub->slotSounds().setSlotSound(0, tv8::synths::soundLibrary()[static_cast<std::size_t>(index)], true);

    // Index 0 is a factory sound, and one past the last user sound is out of range, so both are
    // refused.
    EXPECT_FALSE(r.hub->slotSounds().forgetUserSound(0));
    EXPECT_FALSE(r.hub->slotSounds().forgetUserSound(tv8::synths::soundFactoryCount() + r.hub->slotSounds().userSoundCount()));
    const int changed = r.rig.hooks.count["soundChanged"];
    // One successful forget sends soundChanged exactly once.
    EXPECT_TRUE(r.hub->slotSounds().forgetUserSound(index));
    EXPECT_EQ(r.rig.hooks.count["soundChanged"], changed + 1);
    // Every vudid file that reads as Bass or as Bass (user) is gone, including the link and the
    // deeper copy. The ulvara Bass and Bass 2 stay.
    EXPECT_EQ(r.files(), (Files{"Keep.json", "Other.json"}));
    // Removing the link leaves the file it points to.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(tv8::synths::library::indexOf("vudid", "Bass (user)"), -1);
    // Slot 0 keeps playing its sound, now tied to no library entry.
    EXPECT_EQ(r.hub->slotSounds().librarySoundOf(0), -1);
    EXPECT_EQ(r.hub->slots[0].sound.name, "Bass (user)");
    fs::remove(target);
}

TEST(SoundLibrary, AForgetThatCannotDeleteKeepsTheEntry)
{
    // Root can delete from a read-only folder, so the check would mean nothing there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only folder";
    LibraryRig r;
    r.write("Locked/Gone.json", LibraryRig::sound("vudid", "Gone"));
    r.hub->slotSounds().setUserSoundDir(r.dir.string());
    // Read and enter only: files in Locked can be read but not removed.
    fs::permissions(r.dir / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
    const int index = tv8::synths::library::indexOf("vudid", "Gone");
    EXPECT_FALSE(r.hub->slotSounds().forgetUserSound(index));
    // The refused forget keeps the entry at the same index.
    EXPECT_EQ(tv8::synths::library::indexOf("vudid", "Gone"), index);
    // Restores write access so the rig's clean-up can delete the folder.
    fs::permissions(r.dir / "Locked", fs::perms::owner_all);
}

TEST(SoundLibrary, EditedCountsSoundAndVoiceButNotChipOrReverb)
{
    LibraryRig r;
    const int first = 0;
    const struct {
        const char* name;
        bool edited;
        std::function<void(app::Tavrin&)> change;
    } cases[] = {
        {"as loaded", false, [](app::Tavrin&) {}},
        {"a parameter", true,
         [](app::Tavrin& h) {
             auto s = h.slots[0].sound;
             s.params["trim"] = 0.01;
             h.slotSounds().setSlotSound(0, s, false);
         }},
        {"a voice setting", true,
         [](app::Tavrin& h) {
             auto v = h.slots[0].voice;
             v.delay = !v.delay;
             h.slotSounds().setSlotVoice(0, v);
         }},
        {"a pad", true, [](app::Tavrin& h) { h.slotSounds().padMovedIn(0, 2, true, 0.5); }},
        {"a pad override", true,
         [](app::Tavrin& h) {
             auto s = h.slots[0].sound;
             s.padOverrides[{0, 1}] = synths::PadDirection{};
             h.slotSounds().setSlotSound(0, s, false);
         }},
        {"CHIP MODE", false,
         [](app::Tavrin& h) {
             auto c = h.slots[0].chip;
             c.on = true;
             h.slotSounds().setSlotChip(0, c);
         }},
        {"reverb", false,
         [](app::Tavrin& h) {
             auto v = h.slots[0].reverb;
             v.on = true;
             v.mix = 0.9;
             h.slotSounds().setSlotReverb(0, v);
         }},
    };
    for (const auto& c : cases) {
        // Each case starts over from factory sound 0 loaded into slot 0, so no change carries into
        // the next case.
        r.hub->selectSlot(0);
        r.hub->slotSounds().loadLibrarySound(first);
        ASSERT_EQ(r.hub->slotSounds().librarySoundOf(0), first);
        c.change(*r.hub);
        EXPECT_EQ(r.hub->slotSounds().soundEdited(0), c.edited) << c.name;
    }
    // Outside the library: nothing happens.
    const auto before = r.hub->slots[0].sound;
    // Both -1 and the library's size are out of range, and neither load changes slot 0's sound.
    r.hub->slotSounds().loadLibrarySound(-1);
    r.hub->slotSounds().loadLibrarySound(static_cast<int>(tv8::synths::soundLibrary().size()));
    EXPECT_EQ(r.hub->slots[0].sound, before);
}
