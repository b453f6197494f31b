#pragma once

// Writes named texts as a generated C++ table of chunked string literals (the
// layout of src/sounds/FactoryTables.h), and replaces a file only when its
// bytes change so that an unchanged table compiles no more.

#include <string>
#include <utility>
#include <vector>

namespace tv8gen {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kChunkBytes = 16000;

// The source of one table called symbol (e.g. "kPadMapTable").
std::string tableSource(const std::string& symbol, const NamedTexts& entries,
                        const std::string& origin);
// False with a message on stderr when the file cannot be written.
bool writeIfChanged(const std::string& path, const std::string& bytes);
// The whole file, or false.
bool readFile(const std::string& path, std::string& out);
// Lines with comments ('#' to the end) and surrounding blanks removed;
// empty lines are dropped.
std::vector<std::string> descriptionLines(const std::string& text);
std::vector<std::string> words(const std::string& line);

} // namespace tv8gen
