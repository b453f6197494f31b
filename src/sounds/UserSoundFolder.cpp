// The user sound folder on disk: the walk that finds sound files, reading one file, and the
// file name a kept sound is written under.
#include "sounds/UserSoundFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tv8::synths {

namespace fs = std::filesystem;

std::vector<fs::path> soundFilesIn(const std::string& folder, bool sorted)
{
    std::vector<fs::path> found;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return found;
    // Links to folders are not entered: a link back up the tree would never end.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        if (it->is_regular_file(entryError) && !entryError &&
            it->path().extension().string() == ".json")
            found.push_back(it->path());
    }
    if (sorted)
        std::sort(found.begin(), found.end());
    return found;
}

bool readSoundFile(const fs::path& file, SoundPreset& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    SoundPreset sound;
    if (!fromJson(text, sound, nullptr))
        return false;
    out = std::move(sound);
    return true;
}

std::string safeSoundFileName(const SoundPreset& sound)
{
    // fileNameFor already turns "/", "\\" and control bytes into "_": the name is one
    // element, and with ".json" after it never "." or "..".
    std::string stem = fileNameFor(sound);
    stem.resize(stem.size() - 5);
    // 200 bytes leaves room for " 999.json" under the usual 255-byte limit; the cut keeps
    // UTF-8 sequences whole.
    constexpr std::size_t kMaxStem = 200;
    if (stem.size() > kMaxStem) {
        std::size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    if (stem.empty())
        stem = "Preset";
    return stem + ".json";
}

} // namespace tv8::synths
