#pragma once
// What the command line chooses at start-up: the store file and whether, and into which
// folder, the self-test runs. A pure reading of the text, apart from the folders it is
// given; clearing the self-test's fresh store is a separate step.
#include <juce_core/juce_core.h>

namespace tv8::gui {

struct StartOptions {
    juce::File store;          // the key-value store file
    bool freshStore = false;   // the self-test's own store, to be cleared before use
    bool selfTest = false;
    juce::File selfTestFolder; // where the self-test writes; set only with selfTest
};

// "--storage <file>" (relative to cwd) wins; else "--selftest" takes the fixed-name store
// in selfTestDir; else "storage.json" in appDataDir. Tokens are split on spaces with quoted
// strings kept whole and unquoted.
StartOptions readCommandLine(const juce::String& text, const juce::File& cwd,
                             const juce::File& appDataDir, const juce::File& selfTestDir);

// The folder for the self-test's store: one per process, so that two self-test runs side
// by side never clear each other's store.
juce::File selfTestStoreFolder();
// Deletes the store file and its ".recovery" sibling folder; links inside are removed,
// never followed.
void clearFreshStore(const juce::File& store);

} // namespace tv8::gui
