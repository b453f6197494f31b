// Role tags: which sounds fit which slot role and which folder they sort into.

#include "sounds/Roles.h"

#include <gtest/gtest.h>

using namespace tv8::synths;

namespace {

// A preset with nothing set but its tags.
SoundPreset tagged(std::vector<std::string> tags)
{
    SoundPreset s;
    s.tags = std::move(tags);
    return s;
}

} // namespace

TEST(Roles, WhichSoundsFitWhichRoles)
{
    const char* roles[] = {"BASS", "CHORDS", "LEAD", "PAD"};
    // A sound with no role tag fits every role. Role tags match in any case but otherwise only
    // exactly, so " bass" counts as none. With two role tags the sound fits every role that either
    // tag allows, and in these cases the first of them gives the folder.
    const struct {
        std::vector<std::string> tags;
        std::vector<bool> fits; // BASS, CHORDS, LEAD, PAD
        const char* folder;
    } cases[] = {
        {{}, {true, true, true, true}, ""},
        {{"warm", "dark"}, {true, true, true, true}, ""},
        {{"Lead"}, {false, false, true, false}, "Lead"},
        {{"brass"}, {false, true, true, false}, "Keys"},
        {{"strings"}, {false, true, false, true}, "Pad"},
        {{"SUB"}, {true, false, false, false}, "Bass"},
        {{"pluck", "lead"}, {false, true, true, false}, "Keys"},
        {{"warm", "pad", "bass"}, {true, false, false, true}, "Pad"},
        {{" bass"}, {true, true, true, true}, ""},
    };
    for (const auto& c : cases) {
        const SoundPreset s = tagged(c.tags);
        const std::string label = ::testing::PrintToString(c.tags);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(fitsRole(s, roles[r]), c.fits[r]) << label << " " << roles[r];
        EXPECT_EQ(roleFolderOf(s), c.folder) << label;
        // hasRoleTag is true just when a folder was found.
        EXPECT_EQ(hasRoleTag(s), *c.folder != '\0') << label;
    }
    // Roles match in upper case only.
    EXPECT_TRUE(roleTags("bass").empty());
    // Lowercase "bass" has no role tags, so a bass-tagged sound fits it nowhere, while a sound
    // without role tags fits any role name.
    EXPECT_FALSE(fitsRole(tagged({"bass"}), "bass"));
    EXPECT_TRUE(fitsRole(tagged({"warm"}), "bass"));
    EXPECT_EQ(roleTags("CHORDS"),
              (std::vector<std::string>{"keys", "chords", "strings", "brass", "pluck"}));
    // Unknown roles all share one empty list.
    EXPECT_EQ(&roleTags("x"), &roleTags("y"));
}

TEST(Roles, FolderTags)
{
    // Folder names match the four folders in any case but otherwise exactly; Sub and Strings have
    // no folder tag even though they are role tags.
    const struct {
        const char* folder;
        const char* tag;
    } cases[] = {{"Bass", "bass"}, {"BASS", "bass"}, {"pAd", "pad"}, {"Keys", "keys"},
                 {"Lead", "lead"}, {"Sub", ""},      {"Strings", ""}, {"Drums", ""},
                 {"", ""},         {"Keys ", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(roleFolderTag(c.folder), c.tag) << c.folder;

    SoundPreset s = tagged({"KEYS"});
    // A tag already present in any case is not added again; otherwise the folder's lowercase tag
    // is appended, and folders without a tag add nothing.
    addFolderTag(s, "Keys");
    EXPECT_EQ(s.tags, std::vector<std::string>{"KEYS"});
    s = tagged({"lead"});
    addFolderTag(s, "Keys");
    EXPECT_EQ(s.tags, (std::vector<std::string>{"lead", "keys"}));
    addFolderTag(s, "Drums");
    addFolderTag(s, "Strings");
    EXPECT_EQ(s.tags, (std::vector<std::string>{"lead", "keys"}));
}
