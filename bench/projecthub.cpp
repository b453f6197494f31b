// The project operations of a busy hub (four slots of 48 patterns with notes and lanes), all
// run under the hub lock: the capture (every recovery copy and title update), its
// serialization timed apart (done after the lock is released), the factory record (New and
// every Open) and opening the busy project's text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/automation/Automation.h"
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "app/sets/Sets.h"
#include "project/Project.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

namespace {

// The port, loop and store are declared before the hub, so they are built before it and destroyed
// after it. The random source always returns 0.5.
struct BusyHub {
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    tv8::app::Tavrin hub{port, loop, store, nullptr, [] { return 0.5; }};

    BusyHub()
    {
        // The first registered parameter names the lane; with none registered, no lanes are added.
        const std::string lane = hub.automation().paramOrder().empty() ? "" : hub.automation().paramOrder().front();
        for (int s = 0; s < 4; ++s) {
            tv8::app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(s)];
            tv8::seq::Sets& sets = hub.sets().tv8Sets(slot);
            // Each slot's live song, captured set and build set are indexed from 0 to 15
            // unchecked, so each must already hold 16 patterns.
            for (auto* song : {&slot.song, &sets.captured, &sets.build}) {
                for (int i = 0; i < 16; ++i) {
                    tv8::model::Pattern& p = *(*song)[static_cast<std::size_t>(i)];
                    p.part.usesNotes = true;
                    for (int n = 0; n < 12; ++n) {
                        auto note = std::make_shared<tv8::model::Note>();
                        note->s = n;
                        note->l = 0.25 * (1 + n % 4);
                        note->p = 36 + 12 * s + (n * 7) % 24;
                        note->v = 0.3 + 0.05 * (n % 10);
                        p.part.notes.push_back(std::move(note));
                    }
                    // Pattern i gets the point at its own index set to 0.5.
                    if (!lane.empty())
                        p.ensureAutoLane(lane).points[static_cast<std::size_t>(i)] = 0.5;
                }
            }
        }
        // Registers the lane with the hub's automation as well, not only inside the patterns.
        if (!lane.empty()) {
            tv8::model::AutoLane l;
            l.param = lane;
            l.color = "hsl(0, 72%, 62%)";
            hub.automation().putLane(l);
        }
    }
};

// Built on first use and shared by the capture, serialize and factory benchmarks; the open
// benchmark builds its own hubs.
BusyHub& busy()
{
    static BusyHub h;
    return h;
}

// The lock is held across the whole loop, so each iteration's time is a hold of the lock by one
// capture.
void BM_ProjectCapture(benchmark::State& state)
{
    tv8::app::Tavrin& hub = busy().hub;
    std::lock_guard lock(hub.mutex);
    for (auto _ : state)
        benchmark::DoNotOptimize(hub.files().projectCapture());
}
BENCHMARK(BM_ProjectCapture)->Unit(benchmark::kMillisecond);

// The capture is taken once under the lock; after that only serialization is timed, with no lock
// held. The bytes counter is the length of one text.
void BM_ProjectSerializeOutsideTheLock(benchmark::State& state)
{
    tv8::app::Tavrin& hub = busy().hub;
    tv8::project::Project record;
    {
        std::lock_guard lock(hub.mutex);
        record = hub.files().projectCapture();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::project::serialize(record));
    state.counters["bytes"] = static_cast<double>(tv8::project::serialize(record).size());
}
BENCHMARK(BM_ProjectSerializeOutsideTheLock)->Unit(benchmark::kMillisecond);

void BM_ProjectFactory(benchmark::State& state)
{
    tv8::app::Tavrin& hub = busy().hub;
    std::lock_guard lock(hub.mutex);
    for (auto _ : state)
        benchmark::DoNotOptimize(hub.files().projectFactory());
}
BENCHMARK(BM_ProjectFactory)->Unit(benchmark::kMillisecond);

// Separate source and target hubs keep the shared one untouched. The target starts as busy as the
// source, and each iteration opens the same text into it.
void BM_ProjectOpen(benchmark::State& state)
{
    BusyHub source;
    std::string text;
    {
        std::lock_guard lock(source.hub.mutex);
        text = tv8::project::serialize(source.hub.files().projectCapture());
    }
    BusyHub target;
    // The whole loop runs under the target's lock, so the measured time is the lock hold of an
    // open.
    std::lock_guard lock(target.hub.mutex);
    for (auto _ : state)
        benchmark::DoNotOptimize(target.hub.files().projectOpen(text).ok);
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond);

} // namespace
