// Role tags and the folders they sort sounds into.

#include "sounds/Roles.h"

#include <utility>

namespace tv8::synths {

namespace {

// Only the bytes 'A' to 'Z' change; every other byte, including those of multi-byte UTF-8 text,
// passes through as it is, so "BASS" becomes "bass" but accented capitals keep their case.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The given tag is not lower-cased: callers pass table words.
bool hasTag(const SoundPreset& sound, const std::string& tag)
{
    // Only the sound's side is lower-cased: a sound tag "Bass" matches the given "bass", but a
    // given "Bass" could never match anything.
    for (const std::string& t : sound.tags)
        if (lowerAscii(t) == tag)
            return true;
    return false;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& roleTable()
{
    // Some tags belong to several roles ("brass" and "pluck" to CHORDS and LEAD, "strings" to
    // CHORDS and PAD), so one sound can fit more than one role.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"BASS", {"bass", "sub"}},
        {"CHORDS", {"keys", "chords", "strings", "brass", "pluck"}},
        {"LEAD", {"lead", "brass", "pluck"}},
        {"PAD", {"pad", "strings"}},
    };
    return table;
}

const std::vector<std::pair<std::string, std::string>>& folderTable()
{
    // Each tag sorts into exactly one folder, even where it serves several roles: "brass" goes to
    // "Keys" though LEAD lists it too.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"bass", "Bass"},  {"sub", "Bass"},   {"keys", "Keys"},
        {"chords", "Keys"}, {"brass", "Keys"}, {"pluck", "Keys"},
        {"lead", "Lead"},  {"pad", "Pad"},    {"strings", "Pad"},
    };
    return table;
}

} // namespace

const std::vector<std::string>& roleTags(const std::string& role)
{
    // A function-local static, so the reference returned for an unknown role stays valid after the
    // call.
    static const std::vector<std::string> none;
    for (const auto& [name, tags] : roleTable())
        if (name == role)
            return tags;
    return none;
}

bool hasRoleTag(const SoundPreset& sound)
{
    for (const auto& entry : roleTable())
        for (const std::string& tag : entry.second)
            if (hasTag(sound, tag))
                return true;
    return false;
}

bool fitsRole(const SoundPreset& sound, const std::string& role)
{
    // The role tags of every role are tried first, so a sound tagged only "ambient" fits "BASS"
    // and every other role.
    if (!hasRoleTag(sound))
        return true;
    for (const std::string& tag : roleTags(role))
        if (hasTag(sound, tag))
            return true;
    return false;
}

std::string roleFolderTag(const std::string& folder)
{
    const std::string lower = lowerAscii(folder);
    // "Bass" and "PAD" give "bass" and "pad"; "Chords" or "Strings" give "" because only these
    // four folder names count.
    if (lower == "bass" || lower == "keys" || lower == "lead" || lower == "pad")
        return lower;
    return {};
}

void addFolderTag(SoundPreset& sound, const std::string& folder)
{
    const std::string tag = roleFolderTag(folder);
    // The lower-cased check means a sound already tagged "BASS" gets no second "bass".
    if (!tag.empty() && !hasTag(sound, tag))
        sound.tags.push_back(tag);
}

std::string roleFolderOf(const SoundPreset& sound)
{
    // Tag order decides, not table order: tags {"pad", "bass"} give "Pad".
    for (const std::string& t : sound.tags) {
        const std::string lower = lowerAscii(t);
        for (const auto& [tag, folder] : folderTable())
            if (lower == tag)
                return folder;
    }
    return {};
}

} // namespace tv8::synths
