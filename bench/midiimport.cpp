// MIDI import of a full song: 16 patterns of four busy melodic tracks and a drum track.
// The import runs under the hub lock, so its time is printed as a hold of that lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "midi/MidiFile.h"
#include "model/Store.h"

namespace {

// Four tracks of eight notes per pattern, chords and runs; one hit per step on the drums.
std::string songBytes()
{
    tv8::midi::File f;
    f.tempos = {{0, 126}};
    for (int t = 0; t < 5; ++t) {
        tv8::midi::Track tr;
        tr.name = t == 4 ? "Drums" : "Part " + std::to_string(t + 1);
        const int perPattern = t == 4 ? 16 : 8;
        for (int i = 0; i < 16 * perPattern; ++i) {
            const std::int64_t start = i * (1920 / perPattern) + (i % 3) * 40;
            const int pitch = t == 4 ? 35 + i % 25 : 36 + 12 * t + (i * 5) % 19;
            tr.notes.push_back({start, 60 + (i % 7) * 30, t == 4 ? 9 : t, pitch, 30 + (i * 13) % 97});
            if (i % 16 == 0)
                tr.ccs.push_back({start, t, 1, i % 128});
        }
        f.tracks.push_back(std::move(tr));
    }
    return tv8::midi::write(f);
}

void BM_MidiImport(benchmark::State& state)
{
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store("");
    tv8::app::Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
    const std::string bytes = songBytes();
    double worst = 0;
    for (auto _ : state) {
        std::lock_guard lock(hub.mutex);
        const auto t0 = std::chrono::steady_clock::now();
        const auto info = hub.files().midiImport(bytes);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = ms > worst ? ms : worst;
        benchmark::DoNotOptimize(info.patterns);
    }
    state.counters["lock_hold_worst_ms"] = worst;
    std::printf("midi import: %zu bytes, 16 patterns, five tracks; worst hub lock hold %.2f ms\n",
                bytes.size(), worst);
}
BENCHMARK(BM_MidiImport)->Unit(benchmark::kMillisecond);

} // namespace
