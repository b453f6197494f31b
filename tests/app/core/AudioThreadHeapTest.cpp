// The audio side never touches the heap, also while drum hits come and go: a finished
// analog hit's nodes leave the graph on the hub side and are freed there, never in the
// render of a quantum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>

#include "app/core/OfflineHarness.h"
#include "app/drums/Drums.h"
#include "app/transport/Tempo.h"
#include "audio/HelperThreads.h"
#include "model/Pattern.h"
#include "support/AllocCounter.h"

using tv8::app::OfflineHarness;

namespace {

// A minute of the hub's sequencer playing every drum voice, all analog (each hit a handful of
// graph nodes), on every step at 180 BPM, through
// the live port, with three helpers sharing every quantum. Heap calls are counted in the
// render of each quantum only (the caller and the helpers, the audio device's side), not
// in the hub's pass after it, which makes the hits and frees the finished ones.
TEST(AudioThreadHeap, ABusyMinuteOfDrumHitsNeitherAllocatesNorFrees)
{
    tv8::mix::ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    tv8test::HelperThreads helpers(workers, 3);
    ASSERT_TRUE(helpers.waitUntilIn());
    OfflineHarness::Options o;
    o.workers = &workers;
    OfflineHarness h(o);
    h.start();
    {
        std::lock_guard lock(h.hub->mutex);
        h.hub->tempo().setTempo(180);
        auto& drums = h.hub->slots[0].song[0]->drums;
        for (int voice = 0; voice < tv8::mix::kDrumCount; ++voice) {
            // As an analog kit loads: the drum section itself offers FM only.
            auto fm = h.hub->drums().fm()[static_cast<std::size_t>(voice)];
            fm.engine = tv8::mix::kDrumAnalog;
            h.hub->drums().putFm(voice, fm);
            h.hub->drums().drumPushVoice(voice);
            for (bool& on : tv8::model::ensureDrumLane(drums, voice).pattern)
                on = true;
        }
        h.hub->startSequencer();
    }

    constexpr int kQ = OfflineHarness::kQuantum;
    float l[kQ], r[kQ];
    // The first second lets the slot hosts and the graph reach their working sizes.
    const long warmUp = static_cast<long>(1.0 * 48000 / kQ);
    const long minute = static_cast<long>(60.0 * 48000 / kQ);
    std::size_t allocations = 0, frees = 0, mostHits = 0, mostRemoved = 0;
    float peak = 0;
    for (long q = 0; q < warmUp + minute; ++q) {
        const bool counted = q >= warmUp;
        if (counted)
            tv8test::startCountingAllocations();
        h.renderQuantum(l, r);
        if (counted) {
            allocations += tv8test::stopCountingAllocations();
            frees += tv8test::countedFrees();
        }
        h.runPass();
        mostHits = std::max(mostHits, h.engine->kit->hits.size());
        mostRemoved = std::max(mostRemoved, h.engine->graph.removedCount());
        for (float x : l)
            peak = std::max(peak, std::abs(x));
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    // The minute was busy, and finished hits were taken out and freed all along: what waits
    // for the next housekeeping stays a few hits' worth, not a minute's.
    EXPECT_GT(peak, 0.1f);
    EXPECT_GE(mostHits, 30u);
    EXPECT_GT(mostRemoved, 0u);
    EXPECT_LT(mostRemoved, 2000u);
    EXPECT_GT(workers.sharedQuanta(), 0u);
}

} // namespace
