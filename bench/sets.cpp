// Sets steps and baking, both run under the hub lock (the timing monitor reports a hold of
// 50 ms or more as a problem; the aim is below 5 ms):
// - tv8SetsSnap of a slot whose 16 CAPTURED and 16 BUILD patterns each hold 64 notes and a
//   full lens history (64 steps of 64 notes): the time, the bytes the snapshot holds, and
//   the bytes a slot's sets undo holds at its most (16 such steps);
// - tv8Bake, per pass of a pattern of 64 notes, plain and through the whole lens (DIV 2
//   with step velocities, DENSITY 60, PROB 50, ratchets, the random direction).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "app/base/Bake.h"
#include "app/core/OfflineHarness.h"
#include "app/sets/Sets.h"
#include "model/LensUndo.h"

// Net bytes allocated while counting, so that what a snapshot keeps can be read off.
namespace {
std::atomic<bool> counting{false};
std::atomic<long long> netBytes{0};
} // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed))
        netBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void operator delete(void* p) noexcept
{
    if (p && counting.load(std::memory_order_relaxed))
        netBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using tv8::model::Note;
using tv8::model::Pattern;

std::vector<Note> noteValues(int count, int salt)
{
    std::vector<Note> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Note{static_cast<double>((i * 5 + salt) % 16) + (i % 4) * 0.25, 1.0 + i % 3,
                           static_cast<double>(40 + (i * 7 + salt) % 40), 0.5 + 0.005 * i, i % 5 == 0 ? 2.0 : 0.0,
                           false, false});
    return out;
}

void fill(Pattern& p, int salt, bool history)
{
    p.part.usesNotes = true;
    p.part.notes.clear();
    for (const Note& n : noteValues(64, salt))
        p.part.notes.push_back(std::make_shared<Note>(n));
    auto& lens = tv8::seq::xfOf(p);
    lens.div = 2;
    lens.divVel = {{3, 0.5}, {11, 0.75}};
    lens.density = 60;
    lens.prob = 50;
    lens.seed = 17 + salt;
    if (!history)
        return;
    lens.undo.clear();
    for (int k = 0; k < static_cast<int>(tv8::model::kXfUndoLimit); ++k) {
        tv8::model::XfSnap s;
        s.notes = noteValues(64, salt + k);
        s.divVel = lens.divVel;
        s.t = k + 1;
        lens.undo.push_back(std::move(s));
    }
}

// range(0): 1 with ORIGINAL. range(1): 0 frees each snapshot at once, so every step takes
// fresh pages from the system (the allocator hands freed memory back); 1 keeps the steps
// on the slot's sets undo list, as the sets steps do, so that the oldest step's memory is
// reused once 16 are kept.
void setsSnap(benchmark::State& state)
{
    const bool withOrig = state.range(0) != 0;
    const bool kept = state.range(1) != 0;
    tv8::app::OfflineHarness h;
    std::lock_guard lock(h.hub->mutex);
    tv8::app::TavrinSlot& slot = h.hub->slots[1];
    tv8::seq::Sets& sets = h.hub->sets().tv8Sets(slot);
    int salt = 0;
    for (auto* row : {&sets.captured, &sets.build})
        for (auto& p : *row)
            fill(*p, ++salt, true);
    for (auto& p : slot.song)
        fill(*p, ++salt, false);

    long long bytes = 0;
    for (auto _ : state) {
        counting = true;
        const long long before = netBytes;
        tv8::seq::SetsSnap snap = h.hub->sets().tv8SetsSnap(slot, withOrig);
        bytes = netBytes - before;
        counting = false;
        if (kept) {
            tv8::seq::pushSetsStep(sets, std::move(snap));
        } else {
            benchmark::DoNotOptimize(snap);
            state.PauseTiming();
            { tv8::seq::SetsSnap gone = std::move(snap); }
            state.ResumeTiming();
        }
    }
    state.counters["snapMB"] = static_cast<double>(bytes) / 1e6;
    state.counters["16stepsMB"] = 16.0 * static_cast<double>(bytes) / 1e6;
    state.SetLabel(std::string(withOrig ? "with ORIGINAL" : "CAPTURED and BUILD") +
                   (kept ? ", kept on the undo list" : ", fresh pages") + "; hub lock held per step, threshold 50 ms");
}

void bake(benchmark::State& state)
{
    const bool lensOn = state.range(0) != 0;
    tv8::app::OfflineHarness h;
    std::lock_guard lock(h.hub->mutex);
    Pattern p;
    fill(p, 3, false);
    if (lensOn)
        p.direction = 2;
    else
        p.xf.reset();
    tv8::app::BakeRun run;
    std::size_t notes = 0;
    for (auto _ : state) {
        auto out = tv8::app::tv8Bake(p, 0, &run);
        notes = out->part.notes.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bakedNotes"] = static_cast<double>(notes);
    state.SetLabel(std::string(lensOn ? "DIV 2, DENSITY 60, PROB 50, ratchets, random" : "no lens") +
                   "; hub lock held per pass, threshold 50 ms");
}

} // namespace

BENCHMARK(setsSnap)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(bake)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
