// The command line's options and the self-test's fresh store.
#include "gui/shell/CommandLine.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace tv8::gui {

// Flags are found by exact token match. indexOf returns -1 for a missing flag, and after(-1) is
// empty, so a missing "--storage" or one given last falls through. "--storage" wins even together
// with "--selftest", and then the store is not marked fresh.
StartOptions readCommandLine(const juce::String& text, const juce::File& cwd,
                             const juce::File& appDataDir, const juce::File& selfTestDir)
{
    juce::StringArray tokens;
    tokens.addTokens(text, true);
    tokens.removeEmptyStrings(true);

    // The token after position i, unquoted; empty when there is none.
    const auto after = [&](int i) {
        return i >= 0 && i + 1 < tokens.size() ? tokens[i + 1].unquoted() : juce::String();
    };

    StartOptions o;
    o.store = appDataDir.getChildFile("Tavrin8").getChildFile("storage.json");
    const int selfTest = tokens.indexOf("--selftest");
    const juce::String storage = after(tokens.indexOf("--storage"));
    if (storage.isNotEmpty()) {
        o.store = cwd.getChildFile(storage);
    } else if (selfTest >= 0) {
        o.store = selfTestDir.getChildFile("selftest-storage.json");
        o.freshStore = true;
    }
    if (selfTest >= 0) {
        o.selfTest = true;
        const juce::String folder = after(selfTest);
        o.selfTestFolder = cwd.getChildFile(folder.isNotEmpty() ? folder : juce::String("selftest"));
    }
    return o;
}

// The process id in the name keeps the store folders of concurrent runs apart.
juce::File selfTestStoreFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("Tavrin8-selftest-" + juce::String(static_cast<int>(getpid())));
}

// Errors go into ec and are ignored, so a missing file or folder is not a failure. For
// storage.json, the folder removed is storage.recovery beside it.
void clearFreshStore(const juce::File& store)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(store.getFullPathName().toStdString());
    fs::remove(file, ec);
    // remove_all deletes a link itself, not what it points to.
    fs::remove_all(file.parent_path() / (file.stem().string() + ".recovery"), ec);
}

} // namespace tv8::gui
