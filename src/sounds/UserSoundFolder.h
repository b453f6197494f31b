#pragma once
// The user sound folder on disk: finding its sound files, reading one, and the safe file
// name a kept sound gets. File-system errors are swallowed: an entry that cannot be
// examined is skipped, and an error of the walk ends it with what was found so far.
// No state; any thread.
#include <filesystem>
#include <string>
#include <vector>

#include "sounds/SoundPreset.h"

namespace tv8::synths {

// Regular files (links to files included) ending exactly in ".json" anywhere under the
// folder, without entering links to folders; in path order when sorted is set. Nothing for
// an empty string or a folder that does not exist.
std::vector<std::filesystem::path> soundFilesIn(const std::string& folder, bool sorted);
// Reads the file's sound over a default sound; false when it cannot be read or parsed.
bool readSoundFile(const std::filesystem::path& file, SoundPreset& out);
// A single file name element for the sound: fileNameFor's name, never empty and cut to a
// length every common file system takes, so a sound name can never leave the folder.
std::string safeSoundFileName(const SoundPreset& sound);

} // namespace tv8::synths
