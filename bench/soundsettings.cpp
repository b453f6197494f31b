// Time of slotSoundApply, which runs under the hub lock on every sound, voice and CHIP
// change: for each engine, with the pads centred (no pad step) and moved with CHIP MODE on
// (every step). The time column is µs per apply, which is also the hold of the hub lock.

#include "app/core/OfflineHarness.h"
#include "app/slots/SlotSounds.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

void slotSoundApply(benchmark::State& state)
{
    const std::string& engine = tv8::synths::engineIds()[static_cast<std::size_t>(state.range(0))];
    const bool full = state.range(1) != 0;
    tv8::app::OfflineHarness h;
    h.start();
    tv8::synths::SoundPreset s = tv8::synths::capture(*tv8::synths::makeEngine(engine), "Bench");
    std::lock_guard lock(h.hub->mutex);
    if (full) {
        for (auto& p : s.pads)
            p = {0.4, -0.6};
        tv8::synths::SlotChip chip;
        chip.on = true;
        chip.wave = 3;
        h.hub->slotSounds().setSlotChip(0, chip);
        tv8::synths::SlotVoice voice;
        voice.delay = true;
        voice.sync = true;
        h.hub->slotSounds().setSlotVoice(0, voice);
    }
    h.hub->slotSounds().setSlotSound(0, s, false);
    for (auto _ : state)
        h.hub->slotSounds().slotSoundApply(0);
    state.SetLabel(engine + (full ? " pads moved, CHIP on" : " pads centred"));
}

} // namespace

BENCHMARK(slotSoundApply)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
