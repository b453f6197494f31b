#pragma once
// The process-wide sound library shared by every hub instance: the factory sounds in
// library order (name, then engine id, byte-wise) followed by the user's sounds (by name).
// A library index counts into that one list. The library is built on first use; it changes
// only in the hub's sound library operations, which run with the live hub's lock held, and
// every reader (views, the private hubs built inside locked calls, the factory styles) runs
// under that lock too. A mutex of its own still makes each change and each lookup here
// whole, so a reader outside the lock sees one state or the other, never half a change;
// a reference from soundLibrary() stays valid only while the caller holds the hub's lock.
#include <optional>
#include <string>
#include <vector>

#include "sounds/SoundPreset.h"

namespace tv8::synths {

const std::vector<tv8::synths::SoundPreset>& soundLibrary();
// Rises with every change of the user's sounds; views compare it to rebuild their lists.
int soundLibraryVersion();
int soundFactoryCount();
// The first sound carrying a tag of the role ("BASS", "CHORDS", "LEAD", "PAD"), tag by tag
// in the role table's order; the "Init" sound of a fresh "vudid" engine when none does.
tv8::synths::SoundPreset defaultSoundFor(const std::string& role);

// The changes and lookups behind the hub's operations (src/app/slots/SlotSoundsLibrary.cpp).
namespace library {

bool factoryHas(const std::string& engine, const std::string& name);
// Whether any sound of the library, of any engine, has exactly this name.
bool anyNamed(const std::string& name);
int userCount();
std::optional<tv8::synths::SoundPreset> userAt(int u);
// The first library index with this engine id and name; -1 when none.
int indexOf(const std::string& engine, const std::string& name);
std::optional<tv8::synths::SoundPreset> at(int index);
// Sanitises the sound, names it " (user)" when it is a factory sound, replaces the user
// entry of the same engine and name or adds it; gives the stored copy.
tv8::synths::SoundPreset addUserSound(tv8::synths::SoundPreset sound);
// Empties the user's sounds and enters these in order (a later one of the same engine and
// name replaces an earlier one); the version rises even for an empty list.
void replaceUserSounds(std::vector<tv8::synths::SoundPreset> sounds);
void removeUser(int u);

} // namespace library

} // namespace tv8::synths
