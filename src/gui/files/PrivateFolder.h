#pragma once
// A folder of this user's alone, for files written under a known name in a shared place.
#include <juce_core/juce_core.h>

namespace tv8::gui {

// Makes folder a directory of this user that only this user may enter (mode 0700). A link
// or a file found under its name is removed, never followed; a directory of another user is
// left alone and gives false, as does any failure to make it.
bool makePrivateFolder(const juce::File& folder);

} // namespace tv8::gui
