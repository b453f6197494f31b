// Any byte string as a sound file: the reader must neither crash nor throw, a
// refused text must leave the sound as it was, and an accepted sound must
// write out and read back equal, and play through the pads of its engine.
#include "sounds/PadMap.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::map<std::string, std::unique_ptr<tv8::synths::SynthEngine>> engines;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tv8::synths::SoundPreset sound;
    sound.name = "before";
    std::string error;
    if (!tv8::synths::fromJson(text, sound, &error)) {
        if (error.empty() || sound != tv8::synths::SoundPreset{.name = "before"})
            std::abort();
        return 0;
    }
    tv8::synths::SoundPreset back;
    if (!tv8::synths::fromJson(tv8::synths::toJson(sound), back, nullptr) || !(back == sound))
        std::abort();

    auto& engine = engines[sound.engine];
    if (!engine)
        engine = tv8::synths::makeEngine(sound.engine);
    tv8::synths::PadMap map;
    map.engine = sound.engine;
    tv8::synths::applyParams(*engine, sound);
    tv8::synths::applyPads(*engine, sound.params, map, sound.padOverrides, sound.pads);
    for (const auto& m : sound.macros)
        tv8::synths::applyMacro(*engine, m, m.value);
    (void)tv8::synths::fileNameFor(sound);
    return 0;
}
