// The session document of a full hub: four slots of 48 patterns with notes, lanes and drum
// lanes. The 5 s save builds the document on the run thread under the hub lock (the writer
// thread stringifies it), and a restore, a reset or an opened project reads one under the
// same lock, so both times are printed as holds of that lock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/automation/Automation.h"
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "app/sets/Sets.h"
#include "model/Json.h"

namespace {

// Builds one hub with three automation params and lanes, then fills ORIGINAL, CAPTURED and BUILD
// of each of the four slots with 16 patterns of 12 notes, so every benchmark below serialises the
// same, fairly large document.
struct FullHub {
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    tv8::app::Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};

    FullHub()
    {
        for (const char* id : {"knobLaneA", "knobLaneB", "knobLaneC"}) {
            tv8::model::AutoParam p;
            p.id = id;
            hub.automation().addParam(p);
            tv8::model::AutoLane l;
            l.param = id;
            l.hue = 120;
            l.color = "hsl(120, 72%, 62%)";
            hub.automation().putLane(l);
        }
        for (int s = 0; s < 4; ++s) {
            // Each slot gets its own sets, CAPTURED and BUILD, from tv8Sets, and those are filled
            // here along with the slot's song.
            tv8::app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(s)];
            tv8::seq::Sets& sets = hub.sets().tv8Sets(slot);
            int row = 0;
            for (auto* song : {&slot.song, &sets.captured, &sets.build}) {
                for (int i = 0; i < 16; ++i) {
                    tv8::model::Pattern& p = *(*song)[static_cast<std::size_t>(i)];
                    p.part.usesNotes = true;
                    for (int n = 0; n < 12; ++n) {
                        auto note = std::make_shared<tv8::model::Note>();
                        note->s = n;
                        note->l = 0.25 * (1 + n % 4);
                        // Each slot sits an octave above the last, and row shifts the pitch cycle:
                        // slot 1, row 2, note 3 gives 36 + 12 + (21 + 2) % 24 = 71.
                        note->p = 36 + 12 * s + (n * 7 + row) % 24;
                        note->v = 0.3 + 0.05 * (n % 10);
                        p.part.notes.push_back(std::move(note));
                    }
                    // One point per pattern on the first lane, so each pattern carries an
                    // automation lane in the document.
                    p.ensureAutoLane("knobLaneA").points[static_cast<std::size_t>(i)] = 0.5;
                    // Drum lanes only on slot 0's ORIGINAL row: 11 lanes, each with one step set,
                    // at (i + d) % 16.
                    if (s == 0 && row == 0)
                        for (int d = 0; d < 11; ++d)
                            tv8::model::ensureDrumLane(p.drums, d).pattern[static_cast<std::size_t>((i + d) % 16)] = true;
                }
                ++row;
            }
            tv8::seq::Segment a;
            a.at = 1;
            sets.segments.push_back(a);
        }
    }
};

FullHub& full()
{
    // Built on the first call and then shared by every benchmark in the file, so the fill is not
    // timed and not repeated.
    static FullHub h;
    return h;
}

void printHold(const char* what, double ms)
{
    std::printf("%s: %.2f ms hub lock hold (problem above 50 ms on 2 cores; aim below 5 ms)\n", what, ms);
}

void BM_SessionToJson(benchmark::State& state)
{
    tv8::app::Tavrin& hub = full().hub;
    // The lock is held for the whole run, as the run thread holds it for the save; the document
    // size is taken once, after the timed loop.
    std::lock_guard lock(hub.mutex);
    std::size_t bytes = 0;
    for (auto _ : state) {
        tv8::json::Value doc = hub.files().sessionToJson();
        benchmark::DoNotOptimize(doc);
    }
    bytes = tv8::json::stringify(hub.files().sessionToJson(), 0).size();
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionToJson)->Unit(benchmark::kMicrosecond);

void BM_SessionStringify(benchmark::State& state)
{
    tv8::app::Tavrin& hub = full().hub;
    std::lock_guard lock(hub.mutex);
    // The document is built once outside the loop, so only stringify, the writer thread's share,
    // is timed.
    const tv8::json::Value doc = hub.files().sessionToJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::json::stringify(doc, 0));
}
BENCHMARK(BM_SessionStringify)->Unit(benchmark::kMicrosecond);

void BM_SessionFromJson(benchmark::State& state)
{
    tv8::app::Tavrin& hub = full().hub;
    std::lock_guard lock(hub.mutex);
    const tv8::json::Value doc = hub.files().sessionToJson();
    // Every pass restores the same document, the one the hub produced itself.
    for (auto _ : state)
        benchmark::DoNotOptimize(hub.files().sessionFromJson(doc));
}
BENCHMARK(BM_SessionFromJson)->Unit(benchmark::kMicrosecond);

// The wall-clock holds as the run thread and a restore see them, median of 21.
void BM_PrintLockHolds(benchmark::State& state)
{
    // This loop is empty; the framework needs it, and Iterations(1) below makes the whole body run
    // once.
    for (auto _ : state) {
    }
    tv8::app::Tavrin& hub = full().hub;
    std::lock_guard lock(hub.mutex);
    const tv8::json::Value doc = hub.files().sessionToJson();
    auto median = [](auto f) {
        std::vector<double> t;
        for (int i = 0; i < 21; ++i) {
            const auto a = std::chrono::steady_clock::now();
            f();
            t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
        }
        std::sort(t.begin(), t.end());
        // With 21 sorted samples, index 10 has ten below it and ten above it, so it is the median.
        return t[10];
    };
    // DoNotOptimize keeps the built document from being dropped as unused.
    printHold("sessionToJson (the 5 s save)", median([&] { benchmark::DoNotOptimize(hub.files().sessionToJson()); }));
    printHold("sessionFromJson (restore, reset, open)", median([&] { hub.files().sessionFromJson(doc); }));
    std::printf("document: %zu bytes compact\n", tv8::json::stringify(doc, 0).size());
}
BENCHMARK(BM_PrintLockHolds)->Iterations(1);

} // namespace
