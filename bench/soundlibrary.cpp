// The sound library's two slow paths. First use of soundLibrary() parses the 768 factory
// texts and sorts them; it happens once per process, so that benchmark runs one iteration
// and must come first. KEEP writes a file and rebuilds the library under the hub lock: the
// time column of keepUserSound is that hold, with the file written into a temporary folder
// (the same sound each time, so the file is replaced and the library does not grow).

#include "app/core/OfflineHarness.h"
#include "app/slots/SlotSounds.h"
#include "sounds/SoundLibrary.h"
#include "synths/Vudid.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

void firstUseOfTheLibrary(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::synths::soundLibrary().size());
    state.SetLabel(std::to_string(tv8::synths::soundFactoryCount()) + " factory sounds");
}

void keepUserSound(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / "tv8-bench-soundlibrary";
    std::filesystem::remove_all(dir);
    tv8::app::OfflineHarness h;
    h.start();
    std::lock_guard lock(h.hub->mutex);
    h.hub->slotSounds().setUserSoundDir(dir.string());
    const tv8::synths::SoundPreset sound = tv8::synths::capture(*tv8::synths::makeVudid(), "Bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(h.hub->slotSounds().keepUserSound(sound).ok);
    h.hub->slotSounds().setUserSoundDir("");
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK(firstUseOfTheLibrary)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(keepUserSound)->Unit(benchmark::kMicrosecond);
