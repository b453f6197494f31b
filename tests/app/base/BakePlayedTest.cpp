// Played equals baked: four passes of a pattern through the offline harness, heard through
// the played-event recorder, against four bakes of it in one run. The pattern carries every
// lens choice a bake makes (DIV with per-step velocities, DENSITY, PROB, ratchets, the random
// direction), with starts and ratchet pieces that three decimals hold exactly. Ratchets sit
// only on notes whose start and length stay whole through DIV: the player times a note with
// a fractional length as one note, where the bake splits it.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/base/Bake.h"
#include "app/core/OfflineHarness.h"
#include "app/transport/Tempo.h"
#include "model/LensUndo.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"
#include "model/SeqCore.h"

using tv8::app::BakeRun;
using tv8::app::OfflineHarness;
using tv8::app::Tavrin;
using tv8::app::tv8Bake;
using tv8::model::Note;

namespace {

struct Heard {
    int pitch;
    double velocity;
    double time;
};

} // namespace

TEST(BakePlayed, FourPassesPlayedAreFourBakesInOneRun)
{
    OfflineHarness h;
    h.start();
    std::vector<Heard> played;
    std::vector<double> passStart; // the tick that begins each pass
    constexpr int kPasses = 4;
    Tavrin& hub = *h.hub;
    {
        std::lock_guard lock(hub.mutex);
        // Slot 1's pattern 1 loops on itself, so no pattern is entered afresh and the step
        // counter, which slot 2 follows, runs on through every pass.
        hub.slots[0].song[0]->next = 1;
        tv8::model::Pattern& p = *hub.slots[1].song[0];
        p.part.usesNotes = true;
        p.part.scale = 1;
        p.part.noteOffset = 2;
        const Note notes[] = {
            {0, 1, 48, 0.8, 2, false, false},   {0, 1, 55, 0.6, 0, false, false},
            {3, 2, 50, 1, 4, false, false},     {2.5, 0.5, 61, 0.7, 0, false, false},
            {6.25, 1, 53, 0.55, 0, false, false}, {8, 1, 57, 0.9, 8, false, false},
            {9.75, 0.25, 66, 0.4, 0, false, false}, {11, 2, 43, 0.75, 2, false, false},
            {13.5, 1.5, 64, 0.65, 0, false, false}, {15, 1, 59, 0.85, 4, false, false},
        };
        for (const Note& n : notes)
            p.part.notes.push_back(std::make_shared<Note>(n));
        p.direction = 2; // random
        auto& lens = tv8::seq::xfOf(p);
        lens.div = 2;
        lens.divVel = {{0, 0.3}, {4, 0.95}, {9, 0.5}};
        lens.density = 60;
        lens.prob = 50;
        lens.seed = 11;

        hub.playedHook = [&](const Tavrin::PlayedEvent& e) {
            if (e.kind == 4 && static_cast<long>(e.b) % 16 == 0)
                passStart.push_back(e.time);
            else if (e.kind == 0 && e.slot == 1)
                played.push_back({e.note, e.value, e.time});
        };
        hub.startSequencer();
    }
    const double step = hub.tempo().clockDiv() * tv8::seq::tickIntervalSeconds(hub.tempo().bpm());
    std::vector<float> ignored;
    h.render(kPasses * 16 * step + 0.2, ignored);

    std::lock_guard lock(hub.mutex);
    ASSERT_GT(passStart.size(), static_cast<std::size_t>(kPasses));
    // Only what the first four passes started.
    std::erase_if(played, [&](const Heard& x) { return x.time >= passStart[kPasses] - 1e-9; });

    const tv8::model::Pattern& p = *hub.slots[1].song[0];
    BakeRun run;
    std::vector<Heard> baked;
    for (int pass = 0; pass < kPasses; ++pass) {
        const auto bake = tv8Bake(p, 0, &run);
        for (const auto& n : bake->part.notes)
            baked.push_back({static_cast<int>(tv8::model::soundPitch(p, n->p)), tv8::model::jsRound(n->v * 127),
                             passStart[static_cast<std::size_t>(pass)] + n->s * step});
    }

    ASSERT_EQ(played.size(), baked.size());
    EXPECT_GT(baked.size(), 20u);
    for (std::size_t i = 0; i < baked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].pitch, baked[i].pitch);
        EXPECT_EQ(played[i].velocity, baked[i].velocity);
        EXPECT_NEAR(played[i].time, baked[i].time, 1e-9);
    }
}
