#pragma once

// The generator's parts, one per factory store.

#include "FactoryWriter.h"

#include <string>

namespace tv8gen {

// The three engines' pad map texts, in store order, from padmaps.txt.
bool padMapTexts(const std::string& path, NamedTexts& out, std::string& error);

// "drum_beats" and "drum_kits" from beats.txt and kits.txt in dir.
bool drumTexts(const std::string& dir, NamedTexts& out, std::string& error);

// The factory sounds from sounds.txt, sorted by "Folder/Name".
bool soundTexts(const std::string& path, NamedTexts& out, std::string& error);

} // namespace tv8gen
