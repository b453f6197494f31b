// Writing and reading a busy project file: four slots of 48 patterns with notes,
// lenses, drum lanes and automation. Opening a project reads the file under the
// hub lock, so the read time is also printed as a hold of that lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "model/Pattern.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

namespace {

using tv8::project::Project;

// Twelve notes on steps 0..11. The pitch register rises 12 per slot: in slot 0, n = 5 gives 36 +
// 35 % 24 = 47. Velocities run 0.3..0.75.
std::shared_ptr<tv8::model::Pattern> busyPattern(int slot, int i)
{
    auto p = tv8::model::makeDefaultSequence(i);
    p->part.usesNotes = true;
    for (int n = 0; n < 12; ++n) {
        auto note = std::make_shared<tv8::model::Note>();
        note->s = n;
        note->l = 0.25 * (1 + n % 4);
        note->p = 36 + 12 * slot + (n * 7) % 24;
        note->v = 0.3 + 0.05 * (n % 10);
        p->part.notes.push_back(std::move(note));
    }
    // Only slot 0 gets drums, four lanes each with the step at the pattern's own index set, so i
    // must stay inside the lane's pattern.
    if (slot == 0)
        for (int d = 0; d < 4; ++d)
            tv8::model::ensureDrumLane(p->drums, d).pattern[static_cast<std::size_t>(i)] = true;
    // Patterns 0, 4, 8 and 12 get a cutoff lane named after the slot, 1 to 4, with its first point
    // at 0.25.
    if (i % 4 == 0) {
        auto& lane = p->ensureAutoLane("knobCutoff" + std::to_string(slot + 1));
        lane.points[0] = 0.25;
    }
    // Patterns 0, 3, 6, 9, 12 and 15 carry four undo snapshots of eight default notes, with t from
    // 0 to 3.
    if (i % 3 == 0) {
        tv8::model::Xf& xf = p->xf.emplace();
        for (int u = 0; u < 4; ++u) {
            tv8::model::XfSnap s;
            s.notes.resize(8);
            s.t = u;
            xf.undo.push_back(std::move(s));
        }
    }
    return p;
}

// Built once on first use and shared by both benchmarks: four slots, each with three songs of 16
// patterns.
const Project& busy()
{
    static const Project project = [] {
        Project p;
        for (int s = 0; s < 4; ++s) {
            auto& sets = p.music.slots[static_cast<std::size_t>(s)].sets;
            for (auto* song : {&sets.original, &sets.captured, &sets.build})
                for (int i = 0; i < 16; ++i)
                    song->push_back(busyPattern(s, i));
        }
        p.music.drums.echo = {{"knobDrumEchoDiv", 3}, {"knobDrumEchoFb", 0.35}, {"knobDrumEchoOn", 1},
                              {"knobDrumEchoTone", 0.5}, {"knobDrumEchoWet", 0.2}, {"knobDrumEchoWow", 0.1}};
        return p;
    }();
    return project;
}

const std::string& busyText()
{
    // Serialized once; it is the input of every load and the size used for the byte rate.
    static const std::string text = tv8::project::serialize(busy());
    return text;
}

void BM_Serialize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::project::serialize(busy()));
    // Every iteration handles the whole text, so the bytes are the iteration count times its
    // length.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * busyText().size()));
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        Project out;
        const auto t0 = std::chrono::steady_clock::now();
        // Only the load call falls inside the span; worst keeps the longest single read, printed
        // as the lock hold.
        const tv8::project::Report r = tv8::project::load(busyText(), busy(), out);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = ms > worst ? ms : worst;
        benchmark::DoNotOptimize(r);
        state.PauseTiming(); // destroying the record is not part of the read
        // Assigning an empty project frees the loaded contents while the timing is paused.
        out = Project{};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * busyText().size()));
    state.counters["lock_hold_worst_ms"] = worst;
    // Printed each time the function runs, and the library may run it more than once while it
    // settles the iteration count.
    std::printf("project load: %.2f MB file, worst hub lock hold %.2f ms\n", busyText().size() / 1e6, worst);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

} // namespace
