#pragma once

// The layout of the generated factory tables (written at build time into the
// build tree by tv8_factorygen). Each table ends with an entry whose name is
// null; an entry's text is its chunks joined, the list ending with null.

namespace tv8::factory {

struct Entry {
    const char* name;
    const char* const* chunks;
};

extern const Entry kDataTable[];
extern const Entry kPresetTable[];
extern const Entry kPadMapTable[];

} // namespace tv8::factory
