#pragma once

// The generator's parts, one per factory store.

#include "FactoryWriter.h"

#include <string>

namespace tv8gen {

// The three engines' pad map texts, in store order, from padmaps.txt.
bool padMapTexts(const std::string& path, NamedTexts& out, std::string& error);

} // namespace tv8gen
