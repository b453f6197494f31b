// MIDI file write and read speed on a five-track file of 100,000 notes with some controls
// and bends, as a long song export gives. Bytes per second count the file's bytes.
#include "midi/MidiFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

tv8::midi::File songFile()
{
    std::uint32_t seed = 104;
    // Fixed-seed linear congruential generator; next(n) gives a value in [0, n).
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % n);
    };
    tv8::midi::File f;
    // The tempo change at 96000 falls inside the song, whose last note starts at up to 19,999 ×
    // 120 + 59 = 2,399,939.
    f.tempos = {{0, 120}, {96000, 128}};
    f.tracks.resize(5);
    for (std::size_t t = 0; t < f.tracks.size(); ++t) {
        auto& tr = f.tracks[t];
        tr.name = "Part " + std::to_string(t + 1);
        // The fifth track uses channel 9, the General MIDI drum channel; the others use channels 0
        // to 3.
        const int ch = t == 4 ? 9 : static_cast<int>(t);
        for (int i = 0; i < 20000; ++i) {
            // The jitter stays below 60, so starts still rise with i. The values pushed below fall
            // in 30–429, 30–89 and 1–127.
            const std::int64_t start = i * 120LL + next(60);
            tr.notes.push_back({start, 30 + next(400), ch, 30 + next(60), 1 + next(127)});
            if (i % 16 == 0)
                tr.ccs.push_back({start, ch, 1, next(128)});
            // Bend values cover the full 14-bit range 0 to 16383.
            if (i % 32 == 0)
                tr.bends.push_back({start, ch, next(16384)});
        }
    }
    return f;
}

void BM_MidiWrite(benchmark::State& state)
{
    const tv8::midi::File f = songFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = tv8::midi::write(f);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MidiWrite)->Unit(benchmark::kMillisecond);

void BM_MidiRead(benchmark::State& state)
{
    // The file is written once, outside the loop; each read starts from a fresh File and error
    // string.
    const std::string bytes = tv8::midi::write(songFile());
    for (auto _ : state) {
        tv8::midi::File f;
        std::string error;
        benchmark::DoNotOptimize(tv8::midi::read(bytes, f, error));
        benchmark::DoNotOptimize(f.tracks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MidiRead)->Unit(benchmark::kMillisecond);

} // namespace
