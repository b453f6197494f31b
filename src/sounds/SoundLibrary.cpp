// The process-wide sound library: loading and ordering the factory sounds, entering the
// user's sounds, and the lookups the hub and the slots' defaults use. Every function takes
// the library's own mutex; the slow parse of the factory texts happens once, in the
// function-local static's construction.
#include "sounds/SoundLibrary.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sounds/FactoryData.h"
#include "sounds/Roles.h"
#include "synths/Vudid.h"

namespace tv8::synths {

namespace {

using synths::SoundPreset;

struct Library {
    std::mutex mutex;
    std::vector<SoundPreset> factory; // library order; never changes after loading
    std::vector<SoundPreset> user;    // by name; no two of the same engine and name
    std::vector<SoundPreset> all;     // factory then user, rebuilt whole on every change
    int version = 0;

    Library() { loadFactory(); }

    void loadFactory()
    {
        for (const std::string& name : presets::names()) {
            SoundPreset sound;
            if (!synths::fromJson(presets::get(name.c_str()), sound, nullptr))
                continue;
            if (const auto slash = name.find('/'); slash != std::string::npos)
                synths::addFolderTag(sound, name.substr(0, slash));
            factory.push_back(std::move(sound));
        }
        // std::string compares bytes as unsigned, a shorter prefix first.
        std::stable_sort(factory.begin(), factory.end(), [](const auto& a, const auto& b) {
            return a.name != b.name ? a.name < b.name : a.engine < b.engine;
        });
        all = factory;
    }

    bool factoryHas(const std::string& engine, const std::string& name) const
    {
        return std::any_of(factory.begin(), factory.end(), [&](const SoundPreset& s) {
            return s.engine == engine && s.name == name;
        });
    }

    // Enters without rebuilding `all`, so that a scan of many files rebuilds it once.
    SoundPreset enter(SoundPreset sound)
    {
        // Values that are not finite would reach the session as null and the engine as
        // garbage.
        std::erase_if(sound.params, [](const auto& p) { return !std::isfinite(p.second); });
        for (synths::PadPos& p : sound.pads) {
            p.x = std::isfinite(p.x) ? std::clamp(p.x, -1.0, 1.0) : 0.0;
            p.y = std::isfinite(p.y) ? std::clamp(p.y, -1.0, 1.0) : 0.0;
        }
        if (factoryHas(sound.engine, sound.name))
            sound.name += " (user)";
        const auto same = std::find_if(user.begin(), user.end(), [&](const SoundPreset& s) {
            return s.engine == sound.engine && s.name == sound.name;
        });
        if (same != user.end())
            *same = sound;
        else
            user.push_back(sound);
        std::stable_sort(user.begin(), user.end(),
                         [](const auto& a, const auto& b) { return a.name < b.name; });
        return sound;
    }

    // The factory head of `all` never changes, so only the user tail is copied again: a
    // KEEP under the hub lock then costs the user's sounds, not all 768 factory ones.
    void rebuild()
    {
        all.resize(factory.size());
        all.insert(all.end(), user.begin(), user.end());
        ++version;
    }
};

Library& theLibrary()
{
    static Library lib;
    return lib;
}

} // namespace

const std::vector<SoundPreset>& soundLibrary()
{
    return theLibrary().all;
}

int soundLibraryVersion()
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    return lib.version;
}

int soundFactoryCount()
{
    return static_cast<int>(theLibrary().factory.size());
}

SoundPreset defaultSoundFor(const std::string& role)
{
    Library& lib = theLibrary();
    {
        std::lock_guard lock(lib.mutex);
        for (const std::string& tag : synths::roleTags(role))
            for (const SoundPreset& s : lib.all)
                if (std::find(s.tags.begin(), s.tags.end(), tag) != s.tags.end())
                    return s;
    }
    return synths::capture(*synths::makeVudid(), "Init");
}

namespace library {

bool factoryHas(const std::string& engine, const std::string& name)
{
    // The factory list never changes after loading: no lock needed.
    return theLibrary().factoryHas(engine, name);
}

bool anyNamed(const std::string& name)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    return std::any_of(lib.all.begin(), lib.all.end(),
                       [&](const SoundPreset& s) { return s.name == name; });
}

int userCount()
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    return static_cast<int>(lib.user.size());
}

std::optional<SoundPreset> userAt(int u)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    if (u < 0 || u >= static_cast<int>(lib.user.size()))
        return std::nullopt;
    return lib.user[static_cast<std::size_t>(u)];
}

int indexOf(const std::string& engine, const std::string& name)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    for (std::size_t i = 0; i < lib.all.size(); ++i)
        if (lib.all[i].engine == engine && lib.all[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::optional<SoundPreset> at(int index)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    if (index < 0 || index >= static_cast<int>(lib.all.size()))
        return std::nullopt;
    return lib.all[static_cast<std::size_t>(index)];
}

SoundPreset addUserSound(SoundPreset sound)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    SoundPreset stored = lib.enter(std::move(sound));
    lib.rebuild();
    return stored;
}

void replaceUserSounds(std::vector<SoundPreset> sounds)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    lib.user.clear();
    for (SoundPreset& s : sounds)
        lib.enter(std::move(s));
    lib.rebuild();
}

void removeUser(int u)
{
    Library& lib = theLibrary();
    std::lock_guard lock(lib.mutex);
    if (u < 0 || u >= static_cast<int>(lib.user.size()))
        return;
    lib.user.erase(lib.user.begin() + u);
    lib.rebuild();
}

} // namespace library

} // namespace tv8::synths
