#pragma once
// A hub on a recording port with its own temporary user sound folder. The library is
// process-wide, so the rig empties the user's sounds when it starts and again when it ends.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/TavrinTestUtil.h"
#include "app/slots/SlotSounds.h"
#include "sounds/SoundLibrary.h"
#include "synths/EngineFactory.h"

namespace tv8test {

struct LibraryRig {
    HubRig rig;
    tv8::app::Tavrin* hub = nullptr;
    std::filesystem::path dir;

    LibraryRig()
    {
        static std::atomic<int> count{0};
        dir = std::filesystem::path(testing::TempDir()) /
              ("tv8-library-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        hub = &rig.make();
        hub->slotSounds().setUserSoundDir(dir.string());
    }
    ~LibraryRig()
    {
        hub->slotSounds().setUserSoundDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A fresh engine's sound with the given name and an optional changed parameter.
    static tv8::synths::SoundPreset sound(const std::string& engine, const std::string& name,
                                          double trim = -1)
    {
        tv8::synths::SoundPreset s = tv8::synths::capture(*tv8::synths::makeEngine(engine), name);
        if (trim >= 0)
            s.params["trim"] = trim;
        return s;
    }
    void write(const std::filesystem::path& rel, const std::string& text) const
    {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    void write(const std::filesystem::path& rel, const tv8::synths::SoundPreset& s) const
    {
        write(rel, tv8::synths::toJson(s));
    }
    std::string read(const std::filesystem::path& rel) const
    {
        std::ifstream in(dir / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // File names in the folder's tree, relative, in path order.
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (!e.is_directory())
                out.push_back(e.path().lexically_relative(dir).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The user sounds as "engine/name".
    static std::vector<std::string> userSounds()
    {
        const auto& all = tv8::synths::soundLibrary();
        std::vector<std::string> out;
        for (std::size_t i = static_cast<std::size_t>(tv8::synths::soundFactoryCount()); i < all.size(); ++i)
            out.push_back(all[i].engine + "/" + all[i].name);
        return out;
    }
};

} // namespace tv8test
