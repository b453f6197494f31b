// MIDI export of one busy pattern and of a 16-pattern chain at 120 BPM: four busy slots,
// drums and automation lanes. The capture is the only part that holds the live hub's lock,
// so it is printed as that hold; the render's time is printed beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/transport/Selection.h"
#include "model/Store.h"
#include "project/Project.h"

namespace {

struct World {
    tv8::app::NullIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    std::unique_ptr<tv8::app::Tavrin> hub;

    // Fills patterns 1 to 16, each with 16 notes on every one of the four slots, 88 drum hits and
    // a knobModWheel lane per slot. With chain set, the selection then spans all 16 for the
    // export.
    explicit World(bool chain)
    {
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, nullptr, [] { return 0.5; });
        tv8::app::Tavrin& h = *hub;
        for (int k = 1; k <= 16; ++k) {
            for (int s = 0; s < 4; ++s)
                for (int n = 0; n < 16; ++n)
                    h.edit().putNote(s, k, {static_cast<double>(n), 0.5 + (n % 3) * 0.5, 36.0 + 12 * s + (n * 5 + k) % 12,
                                     0.4 + 0.03 * n, 0, false, false});
            for (int v = 0; v < 11; ++v)
                for (int st = v % 2; st < 16; st += 2)
                    h.drums().drumSetStep(k, v, st, true);
            for (auto& slot : h.slots) {
                // k counts from 1, while song indexes from 0.
                auto& data = slot.song[static_cast<std::size_t>(k) - 1]->ensureAutoLane("knobModWheel");
                for (std::size_t st = 0; st < 16; ++st)
                    data.points[st] = static_cast<double>(st) / 15;
            }
        }
        if (chain) {
            h.selection().toggleChain();
            h.selection().setLoopRange(1, 16);
        }
    }
};

void exportBench(benchmark::State& state, bool chain, const char* what)
{
    World w(chain);
    double captureWorst = 0;
    double renderSum = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Declared outside the locked block so the capture outlives the lock. The block ends
        // before rendering, so the render runs without the hub lock.
        tv8::project::Project p;
        {
            std::lock_guard lock(w.hub->mutex);
            p = w.hub->files().projectCapture();
        }
        // t1 - t0 includes waiting for the lock as well as the capture itself.
        const auto t1 = std::chrono::steady_clock::now();
        tv8::app::Files::MidiExportInfo info;
        const std::string out = tv8::app::Files::midiRender(p, &info);
        const auto t2 = std::chrono::steady_clock::now();
        const double capture = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // The capture keeps its worst case and the render a sum for its mean; bytes comes from the
        // last iteration.
        captureWorst = capture > captureWorst ? capture : captureWorst;
        renderSum += std::chrono::duration<double, std::milli>(t2 - t1).count();
        bytes = out.size();
    }
    // state.iterations() is read after the loop, when it holds the count the loop ran.
    const double render = renderSum / static_cast<double>(state.iterations());
    state.counters["capture_lock_hold_worst_ms"] = captureWorst;
    state.counters["render_ms"] = render;
    std::printf("midi export, %s: %zu bytes; capture (hub lock hold) worst %.2f ms; render %.1f ms\n", what, bytes,
                captureWorst, render);
}

void BM_ExportOnePattern(benchmark::State& state)
{
    // false leaves chain mode off, so only one busy pattern is exported.
    exportBench(state, false, "one busy pattern");
}
BENCHMARK(BM_ExportOnePattern)->Unit(benchmark::kMillisecond);

void BM_ExportChainOf16(benchmark::State& state)
{
    exportBench(state, true, "16-pattern chain");
}
BENCHMARK(BM_ExportChainOf16)->Unit(benchmark::kMillisecond);

} // namespace
