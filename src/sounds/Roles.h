#pragma once

// Role tags: which tag words say that a sound suits a slot role ("BASS",
// "CHORDS", "LEAD", "PAD"), and the folder a role tag sorts a sound into.
// The tables are built once on first use and only read afterwards. Tags are
// compared after ASCII lower-casing of the sound's tags only.

#include "sounds/SoundPreset.h"

#include <string>
#include <vector>

namespace tv8::synths {

// The role's tags in table order; a shared empty list for any other text.
const std::vector<std::string>& roleTags(const std::string& role);
bool hasRoleTag(const SoundPreset& sound);
// A sound without any role tag fits every role.
bool fitsRole(const SoundPreset& sound, const std::string& role);
// "bass", "keys", "lead" or "pad" for those folder names in any case, else "".
std::string roleFolderTag(const std::string& folder);
void addFolderTag(SoundPreset& sound, const std::string& folder);
// The folder of the first tag that names one, in tag order; "" when none does.
std::string roleFolderOf(const SoundPreset& sound);

} // namespace tv8::synths
