// The hub's sound library operations: the user sound folder and its scan, putting a
// library sound into a slot, finding and comparing a slot's sound with its library entry,
// KEEP, import, export and forgetting a user sound with its files.
// Every function here runs with the hub's lock held.
#include "app/slots/SlotSounds.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/base/Hub.h"
#include "sounds/Roles.h"
#include "sounds/SoundLibrary.h"
#include "sounds/UserSoundFolder.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

namespace fs = std::filesystem;
using synths::SoundPreset;

bool validSlot(int slot)
{
    return static_cast<unsigned>(slot) < 4u;
}

// Whether the path is a plain file (not a link) holding a sound of this engine and name:
// only such a file may be written over.
bool holdsSameSound(const fs::path& path, const SoundPreset& sound)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    SoundPreset there;
    return synths::readSoundFile(path, there) && there.engine == sound.engine &&
           there.name == sound.name;
}

// Through a file beside the target and a rename, so that a failed write never leaves a
// half-written file in place of an older sound.
bool writeWhole(const fs::path& path, const std::string& text)
{
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// "Bass 3" gives "Bass"; "Bass 3a", "Bass " and "Bass" stay.
std::string keepBase(const std::string& name)
{
    const auto space = name.rfind(' ');
    if (space == std::string::npos || space + 1 == name.size())
        return name;
    for (std::size_t i = space + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return name.substr(0, space);
}

} // namespace

// ------ The folder

void SlotSounds::setUserSoundDir(const std::string& folder)
{
    soundDir = folder;
    std::vector<SoundPreset> found;
    for (const fs::path& file : synths::soundFilesIn(folder, true)) {
        SoundPreset sound;
        if (!synths::readSoundFile(file, sound))
            continue;
        const fs::path rel = file.lexically_relative(folder);
        if (std::distance(rel.begin(), rel.end()) > 1)
            synths::addFolderTag(sound, rel.begin()->string());
        found.push_back(std::move(sound));
    }
    synths::library::replaceUserSounds(std::move(found));
}

int SlotSounds::userSoundCount() const
{
    return synths::library::userCount();
}

// ------ Slot and library

void SlotSounds::loadLibrarySound(int index)
{
    if (const auto sound = synths::library::at(index))
        setSlotSound(hub.activeSlot, *sound, true);
}

int SlotSounds::librarySoundOf(int slot) const
{
    if (!validSlot(slot))
        return -1;
    const SoundPreset& s = hub.slots[static_cast<std::size_t>(slot)].sound;
    return synths::library::indexOf(s.engine, s.name);
}

bool SlotSounds::soundEdited(int slot) const
{
    const auto entry = synths::library::at(librarySoundOf(slot));
    if (!entry)
        return false;
    SoundPreset reference = *entry;
    synths::applyVoice(reference.params, reference.engine, synths::voiceOf(reference));
    return synths::toJson(reference) != synths::toJson(soundPlayed(slot));
}

SoundPreset SlotSounds::soundPlayed(int slot) const
{
    if (!validSlot(slot))
        return {};
    const TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    SoundPreset copy = s.sound;
    synths::applyVoice(copy.params, copy.engine, s.voice);
    return copy;
}

// ------ Export, import, KEEP

std::string SlotSounds::soundExportText() const
{
    return synths::toJson(soundPlayed(hub.activeSlot));
}

SlotSounds::SoundImport SlotSounds::soundImportText(const std::string& text)
{
    SoundPreset sound;
    std::string error;
    if (!synths::fromJson(text, sound, &error))
        return {false, "", error.empty() ? "not a Tavrin 8 preset" : error};
    if (sound.name.empty())
        sound.name = "Imported";
    return keepUserSound(std::move(sound));
}

SlotSounds::SoundImport SlotSounds::keepUserSound(SoundPreset sound)
{
    if (!soundDir.empty()) {
        const fs::path folder(soundDir);
        std::error_code ec;
        fs::create_directories(folder, ec); // a failure shows in the write below
        SoundPreset copy = sound;
        if (synths::library::factoryHas(copy.engine, copy.name))
            copy.name += " (user)";
        const std::string fileName = synths::safeSoundFileName(copy);
        const std::string stem = fileName.substr(0, fileName.size() - 5);
        fs::path path = folder / fileName;
        // Only a file holding this very sound is written over: a file of another sound,
        // a name that maps to the same file name, or a file that does not read as a sound
        // (damaged, or from a newer version) is left alone and the next number tried.
        constexpr int kMaxTries = 10000;
        int n = 2;
        while (fs::exists(fs::symlink_status(path, ec)) && !holdsSameSound(path, copy) &&
               n < kMaxTries) {
            path = folder / (stem + " " + std::to_string(n) + ".json");
            ++n;
        }
        if (n >= kMaxTries || !writeWhole(path, synths::toJson(copy)))
            return {false, "", "could not write into " + soundDir};
    }
    const SoundPreset stored = synths::library::addUserSound(std::move(sound));
    setSlotSound(hub.activeSlot, stored, true);
    return {true, stored.name, ""};
}

SlotSounds::SoundImport SlotSounds::soundKeep()
{
    SoundPreset s = soundPlayed(hub.activeSlot);
    const std::string base = keepBase(s.name.empty() ? "Preset" : s.name);
    std::string name = base;
    for (int n = 2; synths::library::anyNamed(name); ++n)
        name = base + " " + std::to_string(n);
    s.name = name;
    return keepUserSound(std::move(s));
}

// ------ Forget

bool SlotSounds::forgetUserSound(int index)
{
    const auto victim = synths::library::userAt(index - synths::soundFactoryCount());
    if (!victim)
        return false;
    bool deleted = true;
    for (const fs::path& file : synths::soundFilesIn(soundDir, false)) {
        SoundPreset sound;
        if (!synths::readSoundFile(file, sound) || sound.engine != victim->engine)
            continue;
        if (sound.name != victim->name && sound.name + " (user)" != victim->name)
            continue;
        // remove deletes a link itself, never what it points to.
        std::error_code ec;
        if (!fs::remove(file, ec) || ec)
            deleted = false;
    }
    // A file left behind would bring the sound back at the next scan: keep the entry so
    // that the library keeps telling the truth.
    if (!deleted)
        return false;
    synths::library::removeUser(index - synths::soundFactoryCount());
    hub.hooks.soundChanged(hub.activeSlot);
    return true;
}

} // namespace tv8::app
